// The elements the procedural photographs are made of. Each paints into a canvas in the
// picture's own pixel coordinates; sizes are in pixels too, so the same element serves a
// wide view and a close one.
#pragma once

#include <cstdint>

#include "canvas.h"
#include "random.h"

namespace scenery {

struct range_t {
    uint64_t seed = 0;
    double baseY = 200;   // where the foot of the range meets the ground
    double height = 100;  // of the highest peaks above baseY
    double scale = 120;   // typical width of one mountain
    double offset = 0;    // horizontal camera shift
    rgb_t rock{}, snow{}, haze{};
    double hazeAmount = 0;  // 0 clear, 1 the range melts into the haze colour
    double snowCover = 0.7;
    double light = 1;  // +1 lit from the left, -1 from the right
};

void Sky(canvas_c& c, double horizonY, rgb_t top, rgb_t horizon);
void Stars(canvas_c& c, random_c& rng, int count, double maxY, double brightness);
void Moon(canvas_c& c, double x, double y, double r);
void Sun(canvas_c& c, double x, double y, double r, rgb_t colour, double glow);
void Mountains(canvas_c& c, const range_t& r);
// Gently rolling snow from y0 down to the bottom edge.
void SnowGround(canvas_c& c, uint64_t seed, double y0, rgb_t far, rgb_t near, double offset);
void Fir(canvas_c& c, double x, double baseY, double h, rgb_t green, rgb_t snow);
void House(canvas_c& c, random_c& rng, double x, double baseY, double w, double h, rgb_t wall,
           rgb_t roof, rgb_t snow, double windowLight);
// A standing figure in winter clothes; lantern > 0 adds a lit lantern in one hand.
void Person(canvas_c& c, random_c& rng, double x, double baseY, double h, rgb_t coat,
            double lantern);
// Head and shoulders from behind, as seen over the back of a chair.
void SeatedBack(canvas_c& c, random_c& rng, double x, double shoulderY, double size, rgb_t shirt,
                rgb_t rim);
void Bus(canvas_c& c, double x, double baseY, double len, rgb_t body, double lights);
void Train(canvas_c& c, double x, double baseY, int cars, double carLen, rgb_t body,
           double windowLight);
void Snowfall(canvas_c& c, random_c& rng, int count, double size, double alpha);

// Demo effects for the screens in the hall: kind 0 plasma, 1 tunnel, 2 starfield,
// 3 copper bars, 4 checker zoom; phase moves the effect along.
void Effect(canvas_c& c, double x0, double y0, double x1, double y1, int kind, double phase,
            double brightness);

// The camera's look: sensor noise, darker corners and a slight colour cast.
void Finish(pixels_c& p, uint64_t seed, double noise, double vignette, rgb_t cast);

}  // namespace scenery
