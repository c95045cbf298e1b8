// A supersampled painting surface. Every coordinate is in pixels of the finished picture;
// the canvas works at ss x ss samples per pixel and averages them in Resolve, which gives
// the soft edges of a photograph or of an anti-aliased button without any edge logic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixels.h"

struct rgb_t {
    double r = 0, g = 0, b = 0;
};

inline rgb_t Rgb(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0};
}
inline rgb_t MixRgb(rgb_t a, rgb_t b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline rgb_t ScaleRgb(rgb_t a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}

struct pt_t {
    double x = 0, y = 0;
};

class mask_c;

class canvas_c {
  public:
    canvas_c(int width, int height, int ss);

    int Width() const { return width; }
    int Height() const { return height; }
    int Ss() const { return ss; }

    void Fill(rgb_t c, double a = 1.0);
    // Rows y0..y1 blend from top to bottom; rows outside take the nearer colour.
    void VerticalGradient(double y0, double y1, rgb_t top, rgb_t bottom);
    void Rect(double x0, double y0, double x1, double y1, rgb_t c, double a = 1.0);
    void Polygon(const std::vector<pt_t>& pts, rgb_t c, double a = 1.0);
    void Ellipse(double cx, double cy, double rx, double ry, rgb_t c, double a = 1.0);
    void RoundRect(double x0, double y0, double x1, double y1, double r, rgb_t c, double a = 1.0);
    void Line(double x0, double y0, double x1, double y1, double w, rgb_t c, double a = 1.0);
    // Adds light falling off with the distance: strength at the centre, nothing at radius.
    void Glow(double cx, double cy, double radius, rgb_t c, double strength);
    // A coverage mask placed with its top-left sample at output position (x, y); the mask
    // is in samples, so text is rendered at ss times its final size.
    void Stamp(const mask_c& m, double x, double y, rgb_t c, double a = 1.0);
    // Erases to transparent where the mask covers.
    void Punch(const mask_c& m, double x, double y);

    // Calls f(x, y, colour&) for every sample of the area, x and y in output pixels; the
    // colour is straight RGB and the sample becomes opaque.
    template <typename F>
    void Shade(double x0, double y0, double x1, double y1, F f);

    // Like Shade, but only where something is painted, keeping its coverage: gradients
    // inside shapes that stay transparent around.
    template <typename F>
    void Recolour(F f);

    // Sample access for effects that work on the whole surface.
    struct sample_t {
        double r = 0, g = 0, b = 0, a = 0;  // premultiplied
    };
    sample_t& S(int sx, int sy) { return samples[static_cast<size_t>(sy) * sw + sx]; }
    int Sw() const { return sw; }
    int Sh() const { return sh; }

    pixels_c Resolve() const;

  private:
    void Blend(int sx, int sy, rgb_t c, double a);
    void SampleRange(double lo, double hi, int limit, int& first, int& last) const;
    int SampleAt(double v) const;

    int width, height, ss, sw, sh;
    std::vector<sample_t> samples;
};

template <typename F>
void canvas_c::Shade(double x0, double y0, double x1, double y1, F f) {
    int fx, lx, fy, ly;
    SampleRange(x0, x1, sw, fx, lx);
    SampleRange(y0, y1, sh, fy, ly);
    for (int sy = fy; sy <= ly; ++sy) {
        double y = (sy + 0.5) / ss;
        for (int sx = fx; sx <= lx; ++sx) {
            sample_t& s = S(sx, sy);
            rgb_t c = s.a > 0 ? rgb_t{s.r / s.a, s.g / s.a, s.b / s.a} : rgb_t{};
            f((sx + 0.5) / ss, y, c);
            s = {c.r, c.g, c.b, 1.0};
        }
    }
}

template <typename F>
void canvas_c::Recolour(F f) {
    for (int sy = 0; sy < sh; ++sy)
        for (int sx = 0; sx < sw; ++sx) {
            sample_t& s = S(sx, sy);
            if (s.a <= 0) continue;
            rgb_t c{s.r / s.a, s.g / s.a, s.b / s.a};
            f((sx + 0.5) / ss, (sy + 0.5) / ss, c);
            s = {c.r * s.a, c.g * s.a, c.b * s.a, s.a};
        }
}
