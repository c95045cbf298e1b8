/*
 * Paints the building blocks of the pictures: skies, mountains, snow, trees, houses, people,
 * vehicles and the effects on computer screens. Each function draws over what the canvas already
 * holds, so a scene is built from back to front, with Sky first because it shades the full canvas.
 * Most are made of shapes placed in picture coordinates, while Mountains and SnowGround write the
 * finer supersamples directly. Variation comes from a random_c passed in, whose draws advance it
 * for the next caller, or from a seed for position-based noise. Finish is the last step and works
 * on the finished pixels instead of the canvas.
 */
#include "scenery.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fmath.h"

namespace scenery {

void Sky(canvas_c& c, double horizonY, rgb_t top, rgb_t horizon) {
    c.Shade(0, 0, c.Width(), c.Height(), [&](double, double y, rgb_t& out) {
        // Below the horizon t stays at 1, so the rest of the canvas gets the plain horizon colour.
        double t = std::clamp(y / horizonY, 0.0, 1.0);
        // Part smoothstep, part linear, so that the gradient does not go flat at either end: t =
        // 0.25 gives 0.6 * 0.156 + 0.4 * 0.25, about 0.19.
        out = MixRgb(top, horizon, t * t * (3 - 2 * t) * 0.6 + t * 0.4);
    });
}

void Stars(canvas_c& c, random_c& rng, int count, double maxY, double brightness) {
    for (int i = 0; i < count; ++i) {
        double x = rng.Range(0, c.Width()), y = rng.Range(0, maxY);
        double b = rng.Unit();
        // Cubing makes most stars faint: a draw of 0.5 becomes 0.125, and only draws above about
        // 0.84, one star in six, pass the 0.6 needed for a glow.
        b = b * b * b;
        // Stars dim towards maxY, down to 30 percent, as they do in the haze near a horizon. maxY
        // must be above 0.
        double fade = 1.0 - std::clamp(y / maxY, 0.0, 1.0) * 0.7;
        rgb_t tint = MixRgb(Rgb(255, 255, 255), Rgb(200, 215, 255), rng.Unit());
        double r = 0.35 + 0.6 * b;
        c.Ellipse(x, y, r, r, tint, std::min(1.0, (0.35 + 0.65 * b) * fade * brightness));
        if (b > 0.6) c.Glow(x, y, 4 + 4 * b, tint, 0.25 * fade * brightness);
    }
}

void Moon(canvas_c& c, double x, double y, double r) {
    // The wide, weak halo goes down first, then the tight one, and the disc covers the middle of
    // both.
    c.Glow(x, y, r * 7, Rgb(150, 170, 220), 0.35);
    c.Glow(x, y, r * 2.5, Rgb(220, 230, 255), 0.5);
    c.Ellipse(x, y, r, r, Rgb(242, 240, 225));
    // A few darker seas so it reads as the moon and not a lamp.
    c.Ellipse(x - r * 0.3, y - r * 0.2, r * 0.32, r * 0.25, Rgb(205, 203, 192), 0.8);
    c.Ellipse(x + r * 0.25, y + r * 0.3, r * 0.25, r * 0.2, Rgb(210, 208, 196), 0.8);
    c.Ellipse(x + r * 0.35, y - r * 0.35, r * 0.15, r * 0.13, Rgb(212, 210, 198), 0.7);
}

void Sun(canvas_c& c, double x, double y, double r, rgb_t colour, double glow) {
    // Only the two halos follow the glow factor and only the outer one takes the colour; the disc
    // itself stays nearly white.
    c.Glow(x, y, r * 14, colour, 0.35 * glow);
    c.Glow(x, y, r * 4, Rgb(255, 250, 235), 0.6 * glow);
    c.Ellipse(x, y, r, r, Rgb(255, 252, 240));
}

// Height of the range above its foot, 0 to about 1.1, at world position x.
static double RidgeHeight(const range_t& r, double x) {
    // From here on one unit is one cell, and each cell holds one peak.
    double u = x / r.scale;
    double cell = std::floor(u);
    double best = 0;
    // Five cells are just enough. A peak sits up to 0.8 into its cell and reaches at most 1.25 to
    // its right and 1.25 * 1.3 = 1.625 to its left. One from three cells to the left ends at -2.2
    // + 1.25, short of this cell, and one from three cells to the right starts more than 2 away.
    for (int k = -2; k <= 2; ++k) {
        double i = cell + k;
        int64_t ii = static_cast<int64_t>(i);
        // The second coordinate picks the property (1 position, 2 height, 3 width, 4 left side),
        // so a peak looks the same from whichever x it is reached.
        double pos = i + Hash2(r.seed, ii, 1) * 0.8;
        double h = 0.35 + 0.65 * Hash2(r.seed, ii, 2);
        double w = 0.55 + 0.7 * Hash2(r.seed, ii, 3);
        // Steeper on one side than the other, as real peaks are.
        double d = u - pos;
        double side = d < 0 ? w * (0.7 + 0.6 * Hash2(r.seed, ii, 4)) : w;
        double t = 1.0 - std::fabs(d) / side;
        // Taking the highest peak instead of the sum leaves sharp notches where two flanks cross.
        // The factor makes the flanks hollow: halfway down, t = 0.5 gives 0.4 of the height, not
        // 0.5.
        if (t > 0) best = std::max(best, h * t * (0.6 + 0.4 * t));
    }
    // Centred on zero so the roughness both adds and cuts. The 0.05 below lifts the range a
    // little, so gaps between peaks seldom drop to the foot.
    double rough = Fractal1(r.seed + 17, u * 4.0, 4) - 0.5;
    return std::max(0.0, best + rough * 0.12 + 0.05);
}

void Mountains(canvas_c& c, const range_t& r) {
    const int ss = c.Ss();
    // The faces are shaded by the slope over a few pixels, so small bumps of the ridge do
    // not streak the whole face below them.
    const double dx = 5.0;
    // Works in columns, because the ridge height, the slope and the sunlit side depend on x alone
    // and are needed once per column.
    for (int sx = 0; sx < c.Sw(); ++sx) {
        double x = (sx + 0.5) / ss;
        // The offset slides the view along the same range; the noise below uses wx too, so the
        // rock moves with the peaks.
        double wx = x + r.offset;
        double h = RidgeHeight(r, wx);
        // Rise in pixels per pixel, taken across ten pixels; positive where the ridge climbs to
        // the right.
        double slope = (RidgeHeight(r, wx + dx) - RidgeHeight(r, wx - dx)) / (2 * dx) * r.height;
        double top = r.baseY - h * r.height;
        double steep = std::min(1.0, std::fabs(slope) * 0.8);
        // The first sample whose centre is not above the ridge. With two samples per pixel and top
        // = 10.2, ceil(19.9) gives 20, whose centre is at 10.25.
        int first = std::max(0, static_cast<int>(std::ceil(top * ss - 0.5)));
        for (int sy = first; sy < c.Sh(); ++sy) {
            double y = (sy + 0.5) / ss;
            // 0 at the ridge and about 1 at the foot. It is measured against this column's own
            // height, and the lower limit of 1 avoids dividing by almost nothing.
            double depth = (y - top) / std::max(1.0, r.height * (h + 0.05));
            // Sunlit faces: rising towards the light's far side.
            double face = std::clamp(0.5 + slope * 0.9 * r.light, 0.0, 1.0);
            double light = fm::Mix(face, 0.45, fm::Smooth(0.0, 0.8, depth));
            // Rock shows in gullies that run down the steep faces, never as round patches,
            // and it fades into the snow instead of standing out of it.
            double gully = Fractal2(r.seed + 5, wx / 9.0, y / 48.0, 3);
            // Rock shows where this is above 0: steep slopes and greater depth help it, a higher
            // snowCover holds it back.
            double bare = gully + steep * 0.3 - (r.snowCover - depth * 0.35) + 0.05;
            double rockShare = fm::Smooth(0.0, 0.22, bare) * 0.75;
            rgb_t snow = ScaleRgb(r.snow, 0.72 + 0.38 * light);
            rgb_t rock = MixRgb(ScaleRgb(r.rock, 0.7 + 0.55 * light), snow, 0.3);
            rgb_t base = MixRgb(snow, rock, rockShare);
            // Valley mist hides the foot of the range, where rock and snow would only be clutter.
            double mist = std::clamp(r.hazeAmount + fm::Smooth(0.25, 1.1, depth) * 0.75, 0.0, 1.0);
            rgb_t col = MixRgb(base, r.haze, mist);
            canvas_c::sample_t& s = c.S(sx, sy);
            // Replaces the sample with an opaque colour all the way to the canvas bottom, so far
            // ranges must be drawn before near ones and the ground after them.
            s = {col.r, col.g, col.b, 1.0};
        }
    }
}

void SnowGround(canvas_c& c, uint64_t seed, double y0, rgb_t far, rgb_t near, double offset) {
    const int ss = c.Ss();
    for (int sx = 0; sx < c.Sw(); ++sx) {
        double x = (sx + 0.5) / ss;
        double wx = x + offset;
        // The edge of the snow wanders up to 5 pixels above or below y0.
        double top = y0 + (Fractal1(seed, wx / 90.0, 3) - 0.5) * 10.0;
        int first = std::max(0, static_cast<int>(std::ceil(top * ss - 0.5)));
        for (int sy = first; sy < c.Sh(); ++sy) {
            double y = (sy + 0.5) / ss;
            double t = std::clamp((y - top) / std::max(1.0, c.Height() - top), 0.0, 1.0);
            // Drifts: the perspective squeezes them flat near the horizon.
            double drift = Fractal2(seed + 3, wx / (40.0 + 200 * t), (y - top) / (4.0 + 30 * t), 3);
            rgb_t col = ScaleRgb(MixRgb(far, near, t), 0.86 + 0.2 * drift);
            canvas_c::sample_t& s = c.S(sx, sy);
            s = {col.r, col.g, col.b, 1.0};
        }
    }
}

void Fir(canvas_c& c, double x, double baseY, double h, rgb_t green, rgb_t snow) {
    c.Rect(x - h * 0.03, baseY - h * 0.15, x + h * 0.03, baseY, ScaleRgb(green, 0.6));
    const int layers = 4;
    // Goes from the bottom up, each layer over the one before. A layer is 0.42 h tall but starts
    // only 0.22 h above the last, so they overlap by nearly half, while the half width shrinks
    // from 0.34 h to 0.13 h.
    for (int i = 0; i < layers; ++i) {
        double yb = baseY - h * (0.1 + 0.22 * i);
        double yt = yb - h * 0.42;
        double hw = h * (0.34 - 0.07 * i);
        c.Polygon({{x, yt}, {x + hw, yb}, {x - hw, yb}}, ScaleRgb(green, 0.9 + 0.05 * i));
        c.Polygon({{x - hw, yb},
                   {x - hw * 0.15, yb - h * 0.05},
                   {x + hw * 0.2, yb - h * 0.03},
                   {x + hw, yb},
                   {x + hw * 0.55, yb - h * 0.09},
                   {x - hw * 0.5, yb - h * 0.1}},
                  snow, 0.85);
    }
    c.Polygon(
        {{x, baseY - h * 1.02}, {x + h * 0.06, baseY - h * 0.9}, {x - h * 0.06, baseY - h * 0.9}},
        snow, 0.9);
}

void House(canvas_c& c, random_c& rng, double x, double baseY, double w, double h, rgb_t wall,
           rgb_t roof, rgb_t snow, double windowLight) {
    double top = baseY - h;
    double roofH = h * 0.65;
    c.Rect(x, top, x + w, baseY, wall);
    // The wooden upper storey of the mountain houses.
    c.Rect(x, top, x + w, top + h * 0.45, ScaleRgb(wall, 0.72));
    // The chimney goes before the roof, so the roof covers its foot wherever along the slope it
    // lands.
    double chimX = x + w * rng.Range(0.2, 0.75);
    c.Rect(chimX, top - roofH * 0.8, chimX + w * 0.08, top - roofH * 0.2, ScaleRgb(roof, 0.8));
    c.Polygon({{x - w * 0.1, top}, {x + w * 0.5, top - roofH}, {x + w * 1.1, top}}, roof);
    c.Polygon({{x - w * 0.12, top - 1},
               {x + w * 0.5, top - roofH - 2},
               {x + w * 1.12, top - 1},
               {x + w * 1.02, top + 1.5},
               {x + w * 0.5, top - roofH + 3},
               {x - w * 0.02, top + 1.5}},
              snow);
    c.Rect(chimX - 1, top - roofH * 0.8 - 2, chimX + w * 0.08 + 1, top - roofH * 0.8, snow);
    // About one column per 14 pixels, at least two. Windows and gaps are equally wide, with a gap
    // at both ends: a width of 60 gives 4 columns and 9 parts of 6.7 pixels.
    int cols = std::max(2, static_cast<int>(w / 14));
    double ww = w / (cols * 2.0 + 1);
    rgb_t lit = MixRgb(ScaleRgb(wall, 0.4), Rgb(255, 196, 110), windowLight);
    for (int row = 0; row < 2; ++row) {
        double wy = top + h * (row == 0 ? 0.12 : 0.58);
        for (int i = 0; i < cols; ++i) {
            double wx = x + ww * (1 + i * 2);
            // The door takes the middle column of the lower row. It draws no random number, but
            // each window does, so a change of width also alters what rng gives to later objects.
            if (row == 1 && i == cols / 2) {
                c.Rect(wx, baseY - h * 0.38, wx + ww, baseY, ScaleRgb(wall, 0.35));
                continue;
            }
            bool on = rng.Chance(0.7);
            rgb_t col = on ? lit : ScaleRgb(wall, 0.3);
            c.Rect(wx, wy, wx + ww, wy + h * 0.22, col);
            c.Rect(wx - 0.5, wy + h * 0.22, wx + ww + 0.5, wy + h * 0.25, snow, 0.8);
            if (on && windowLight > 0.3)
                c.Glow(wx + ww / 2, wy + h * 0.11, ww * 2.5, Rgb(255, 170, 80), 0.25 * windowLight);
        }
    }
}

void Person(canvas_c& c, random_c& rng, double x, double baseY, double h, rgb_t coat,
            double lantern) {
    double headR = h * 0.085;
    double top = baseY - h;
    rgb_t dark = ScaleRgb(coat, 0.55);
    // Lean moves only the shoulders and the head; the hips and the coat's hem stay above the feet.
    double lean = rng.Range(-0.04, 0.04) * h;
    double stride = rng.Range(0.0, 0.09) * h;
    // Legs, one a little forward.
    c.Polygon({{x - h * 0.09, top + h * 0.6},
               {x - 0.01 * h, top + h * 0.6},
               {x - h * 0.03 - stride, baseY},
               {x - h * 0.1 - stride, baseY}},
              dark);
    c.Polygon({{x + 0.01 * h, top + h * 0.6},
               {x + h * 0.09, top + h * 0.6},
               {x + h * 0.1 + stride, baseY},
               {x + h * 0.03 + stride, baseY}},
              dark);
    // Coat.
    c.Polygon({{x - h * 0.13 + lean, top + h * 0.2},
               {x + h * 0.13 + lean, top + h * 0.2},
               {x + h * 0.16, top + h * 0.68},
               {x - h * 0.16, top + h * 0.68}},
              coat);
    // Arms.
    double armSwing = rng.Range(-0.06, 0.06) * h;
    c.Line(x - h * 0.13 + lean, top + h * 0.23, x - h * 0.19 - armSwing, top + h * 0.52, h * 0.07,
           coat);
    // The right hand is kept in variables because the lantern hangs from it.
    double handX = x + h * 0.2 + armSwing, handY = top + h * 0.52;
    c.Line(x + h * 0.13 + lean, top + h * 0.23, handX, handY, h * 0.07, coat);
    // Head with a woollen cap and its bobble.
    c.Ellipse(x + lean, top + headR * 1.3, headR, headR * 1.1, Rgb(226, 180, 150));
    rgb_t cap = MixRgb(coat, Rgb(rng.Int(80, 240), rng.Int(40, 200), rng.Int(40, 200)), 0.6);
    // Cap, bobble and brim go over the head in this order, so the brim covers the cap's lower
    // edge.
    c.Ellipse(x + lean, top + headR * 0.85, headR * 1.08, headR * 0.75, cap);
    c.Ellipse(x + lean, top + headR * 0.05, headR * 0.38, headR * 0.38, ScaleRgb(cap, 1.2));
    c.Rect(x + lean - headR * 1.1, top + headR * 1.1, x + lean + headR * 1.1, top + headR * 1.5,
           ScaleRgb(cap, 0.8));
    if (lantern > 0) {
        double ly = handY + h * 0.12;
        c.Line(handX, handY, handX, ly - h * 0.05, h * 0.015, Rgb(40, 30, 20));
        // The wide glow lies behind the lantern, and the small one after it spills over the bright
        // pane. With a lantern value of 0 the hand stays empty.
        c.Glow(handX, ly, h * 1.2, Rgb(255, 170, 70), 0.4 * lantern);
        c.Rect(handX - h * 0.035, ly - h * 0.05, handX + h * 0.035, ly + h * 0.05,
               Rgb(255, 215, 140));
        c.Glow(handX, ly, h * 0.25, Rgb(255, 230, 170), 0.8 * lantern);
    }
}

void SeatedBack(canvas_c& c, random_c& rng, double x, double shoulderY, double size, rgb_t shirt,
                rgb_t rim) {
    double headR = size * 0.23;
    c.Polygon({{x - size * 0.5, shoulderY + size * 1.2},
               {x - size * 0.45, shoulderY + size * 0.1},
               {x - size * 0.2, shoulderY - size * 0.05},
               {x + size * 0.2, shoulderY - size * 0.05},
               {x + size * 0.45, shoulderY + size * 0.1},
               {x + size * 0.5, shoulderY + size * 1.2}},
              shirt);
    rgb_t hair = Rgb(rng.Int(15, 70), rng.Int(12, 50), rng.Int(8, 35));
    // The head reaches 1.15 headR below its centre but is raised by only 1.05, so it dips into the
    // shoulders and leaves no gap at the neck.
    double hy = shoulderY - headR * 1.05;
    c.Ellipse(x, hy, headR, headR * 1.15, hair);
    // Monitor light catches the edge of the head.
    c.Ellipse(x, hy - headR * 0.35, headR * 0.7, headR * 0.6, rim, 0.12);
}

// All measures follow from the length, and baseY is the road. The front is on the right, where the
// sloped corner and the headlight are.
void Bus(canvas_c& c, double x, double baseY, double len, rgb_t body, double lights) {
    double h = len * 0.32;
    double top = baseY - h;
    c.Ellipse(x + len * 0.5, baseY + 1, len * 0.55, h * 0.08, Rgb(60, 70, 90), 0.35);
    c.Polygon({{x, baseY - h * 0.12},
               {x, top + h * 0.12},
               {x + len * 0.04, top},
               {x + len * 0.94, top},
               {x + len, top + h * 0.2},
               {x + len, baseY - h * 0.12}},
              body);
    c.Rect(x + len * 0.02, top + h * 0.12, x + len * 0.97, top + h * 0.5, Rgb(40, 50, 65));
    for (int i = 0; i < 7; ++i) {
        // Seven windows fit the dark band: the last runs from 0.85 to 0.965 of the length, and the
        // band ends at 0.97.
        double wx = x + len * (0.04 + i * 0.135);
        c.Rect(wx, top + h * 0.15, wx + len * 0.115, top + h * 0.47,
               MixRgb(Rgb(110, 140, 170), Rgb(255, 210, 140), lights * 0.7));
    }
    c.Rect(x, top + h * 0.58, x + len, top + h * 0.66, ScaleRgb(body, 0.7));
    c.Rect(x, top - h * 0.06, x + len * 0.95, top + 0.5, Rgb(240, 245, 255));  // snow on the roof
    for (double wx : {0.18, 0.8}) {
        c.Ellipse(x + len * wx, baseY - h * 0.05, h * 0.17, h * 0.17, Rgb(25, 25, 30));
        c.Ellipse(x + len * wx, baseY - h * 0.05, h * 0.08, h * 0.08, Rgb(130, 130, 135));
    }
    c.Rect(x + len * 0.975, baseY - h * 0.35, x + len, baseY - h * 0.25, Rgb(255, 250, 220));
    if (lights > 0) c.Glow(x + len, baseY - h * 0.3, len * 0.5, Rgb(255, 240, 190), 0.45 * lights);
}

void Train(canvas_c& c, double x, double baseY, int cars, double carLen, rgb_t body,
           double windowLight) {
    double h = carLen * 0.26;
    c.Rect(x - carLen * 0.2, baseY, x + cars * carLen * 1.03 + carLen * 0.2, baseY + h * 0.08,
           Rgb(70, 60, 55));
    for (int i = 0; i < cars; ++i) {
        // Cars repeat every 1.03 lengths, which leaves a narrow gap between them; at length 100
        // they start at 0, 103 and 206.
        double cx = x + i * carLen * 1.03;
        double top = baseY - h;
        c.Rect(cx, top, cx + carLen, baseY - h * 0.12, body);
        c.Rect(cx, top - h * 0.1, cx + carLen, top + h * 0.05, ScaleRgb(body, 0.75));
        c.Rect(cx, top - h * 0.16, cx + carLen, top - h * 0.08, Rgb(235, 240, 250));
        int windows = 6;
        for (int k = 0; k < windows; ++k) {
            // Six windows from 0.06 to 0.945 of the car leave a margin at both ends.
            double wx = cx + carLen * (0.06 + k * 0.155);
            c.Rect(wx, top + h * 0.18, wx + carLen * 0.11, top + h * 0.5,
                   MixRgb(Rgb(60, 70, 90), Rgb(255, 214, 150), windowLight));
        }
        c.Rect(cx, top + h * 0.62, cx + carLen, top + h * 0.7, Rgb(235, 235, 230));
        c.Rect(cx + carLen * 0.08, baseY - h * 0.14, cx + carLen * 0.3, baseY, Rgb(35, 35, 40));
        c.Rect(cx + carLen * 0.7, baseY - h * 0.14, cx + carLen * 0.92, baseY, Rgb(35, 35, 40));
    }
    // Overhead line.
    c.Line(x - carLen, baseY - h * 1.6, x + cars * carLen * 1.2, baseY - h * 1.62, 0.6,
           Rgb(40, 40, 45), 0.8);
}

// Flakes spread over the whole canvas, each with a radius of 0.4 to 1.4 times size and its own
// opacity. They fall in front of whatever is already drawn.
void Snowfall(canvas_c& c, random_c& rng, int count, double size, double alpha) {
    for (int i = 0; i < count; ++i) {
        double x = rng.Range(0, c.Width()), y = rng.Range(0, c.Height());
        double s = size * (0.4 + rng.Unit());
        c.Ellipse(x, y, s, s, Rgb(250, 252, 255), alpha * (0.4 + 0.6 * rng.Unit()));
    }
}

// Three sine waves about a third of a turn apart give a colour wheel that repeats each time t
// grows by 1. The variant shifts each channel by a different amount, which changes the set of
// colours and not just the starting point.
static rgb_t Palette(double t, int variant) {
    double r = 0.5 + 0.5 * fm::Sin(fm::TAU * t + variant * 0.7);
    double g = 0.5 + 0.5 * fm::Sin(fm::TAU * t + 2.1 + variant * 1.3);
    double b = 0.5 + 0.5 * fm::Sin(fm::TAU * t + 4.2 + variant * 0.4);
    return {r, g, b};
}

void Effect(canvas_c& c, double x0, double y0, double x1, double y1, int kind, double phase,
            double brightness) {
    double w = x1 - x0, h = y1 - y0;
    c.Shade(x0, y0, x1, y1, [&](double x, double y, rgb_t& out) {
        // Position within the area, 0 to 1 on both axes, so an effect looks the same at any screen
        // size.
        double u = (x - x0) / w, v = (y - y0) / h;
        rgb_t col{};
        switch (kind) {
            case 0: {
                double s =
                    fm::Sin(u * 9 + phase) + fm::Sin(v * 7 - phase * 1.3) +
                    fm::Sin((u + v) * 6 + phase * 0.7) +
                    fm::Sin(std::sqrt((u - 0.5) * (u - 0.5) * 90 + (v - 0.5) * (v - 0.5) * 60) +
                            phase);
                // The four sines add up to between -4 and 4, so the factor 0.125 spans exactly one
                // turn of the palette. The variant changes when phase passes a whole number.
                col = Palette(s * 0.125 + phase * 0.05, static_cast<int>(phase) % 3);
                break;
            }
            case 1: {
                // Scaling by w / h measures both axes in screen heights, so the rings are round on
                // a wide screen.
                double dx = (u - 0.5) * w / h, dy = v - 0.5;
                double d = std::sqrt(dx * dx + dy * dy) + 1e-3;
                // The diamond angle: no arctangent needed for a tunnel's stripes.
                double a = dy >= 0 ? (dx >= 0 ? dy / (dx + dy) : 1 - dx / (-dx + dy))
                                   : (dx < 0 ? 2 - dy / (-dx - dy) : 3 + dx / (dx - dy));
                // Depth grows as the distance shrinks: about 1 at d = 0.25 and 5 at d = 0.05.
                // Adding phase moves the rings.
                double depth = 0.25 / d + phase;
                // The parity of ring number plus sector number makes the checkerboard. The angle
                // runs from 0 to 4, so there are 16 sectors, an even number, and the pattern
                // closes without a seam.
                bool check = (static_cast<int>(std::floor(depth * 4)) +
                              static_cast<int>(std::floor(a * 4))) &
                             1;
                col = check ? Palette(0.1 + phase * 0.1, 1) : Palette(0.6, 2);
                // Darkens the centre, where the rings get too fine to draw; full brightness starts
                // at about d = 0.45.
                col = ScaleRgb(col, std::clamp(d * 2.2, 0.0, 1.0));
                break;
            }
            case 2: {
                // Only the background; the stars are lines and are drawn after the shading.
                col = Rgb(2, 2, 10);
                break;
            }
            case 3: {
                col = Rgb(8, 0, 20);
                for (int b = 0; b < 6; ++b) {
                    double cy = 0.5 + 0.38 * fm::Sin(phase + b * 0.55);
                    double d = std::fabs(v - cy) / 0.06;
                    // The weight falls from 1 at a bar's middle to 0 at its edge, which makes it
                    // look round. Later bars lie over earlier ones.
                    if (d < 1) col = MixRgb(col, Palette(b / 6.0, 0), 1 - d * d);
                }
                break;
            }
            default: {
                double ca = fm::Cos(phase), sa = fm::Sin(phase);
                // Between 2 and 8 squares across the screen, while the pattern turns about its
                // centre by phase.
                double zoom = 5 + 3 * fm::Sin(phase * 0.7);
                double ru = ((u - 0.5) * ca - (v - 0.5) * sa) * zoom,
                       rv = ((u - 0.5) * sa + (v - 0.5) * ca) * zoom;
                bool check =
                    (static_cast<int>(std::floor(ru)) + static_cast<int>(std::floor(rv))) & 1;
                col = check ? Rgb(240, 200, 60) : Rgb(40, 20, 120);
                break;
            }
        }
        out = ScaleRgb(col, brightness);
    });
    if (kind == 2) {
        // Seeded from the phase, so the same phase gives the same star field without touching the
        // caller's generator.
        random_c rng(static_cast<uint64_t>(phase * 1000));
        for (int i = 0; i < 160; ++i) {
            double a = rng.Range(0, fm::TAU), d = rng.Unit();
            // Streaks lengthen towards the edge, as in a flight forwards: 0.085 at d = 1 but about
            // 0.006 at d = 0.1.
            double len = d * d * 0.08 + 0.005;
            double cx = x0 + w * 0.5, cy = y0 + h * 0.5;
            double ax = fm::Cos(a) * w * 0.6, ay = fm::Sin(a) * h * 0.6;
            double px = cx + ax * d, py = cy + ay * d;
            // Directions reach 0.6 of the size, past the edge at 0.5, so some stars start outside
            // the area. Both draws are already made, so skipping one does not change the others.
            if (px < x0 || px > x1 || py < y0 || py > y1) continue;
            c.Line(px, py, px + ax * len, py + ay * len, 0.4 + d,
                   ScaleRgb(Rgb(230, 235, 255), brightness));
        }
    }
}

// Changes the picture in place: colour cast, darker corners and film grain. Alpha is left alone.
// The grain is drawn pixel by pixel in row order, so its pattern depends on the seed and on the
// picture's width.
void Finish(pixels_c& p, uint64_t seed, double noise, double vignette, rgb_t cast) {
    random_c rng(seed * 31 + 7);
    double cx = p.width / 2.0, cy = p.height / 2.0;
    // Scales the squared distance to 0 at the centre and 1 in the corners.
    double norm = 1.0 / (cx * cx + cy * cy);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            rgba8_t& px = p.At(x, y);
            double d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) * norm;
            // The fourth-power term keeps the middle bright and lets the corners drop: with
            // vignette 0.2 a corner keeps 1 - 0.28 - 0.06 = 0.66.
            double v = 1.0 - vignette * d2 * d2 * 1.4 - vignette * d2 * 0.3;
            // One draw shared by the three channels gives grey grain; the weaker draw for each
            // channel below, about a quarter as strong, adds a little colour.
            double grain = rng.Gauss() * noise;
            double ch[3] = {px.r * cast.r, px.g * cast.g, px.b * cast.b};
            uint8_t* outs[3] = {&px.r, &px.g, &px.b};
            for (int k = 0; k < 3; ++k) {
                // Grain is added after the vignette, so it does not fade in the dark corners. The
                // sum can leave the byte range and is rounded and clamped before it is stored.
                double val = ch[k] * v + grain * 255.0 + rng.Gauss() * noise * 60.0;
                *outs[k] = static_cast<uint8_t>(std::clamp(std::floor(val + 0.5), 0.0, 255.0));
            }
        }
}

}  // namespace scenery
