/*
 * Paints shapes into an array of premultiplied samples and averages that array down to pixels.
 * Most drawing calls turn output coordinates into sample ranges through SampleRange, which also
 * clips, and mix the covered samples in through Blend; the gradient, the glow and Punch change
 * samples directly. Later calls work on what earlier ones left, so their order shapes the picture.
 * Resolve only reads the samples, so painting can go on after it. Grown stands apart and works on
 * a coverage mask alone.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

#include "fmath.h"
#include "mask.h"

// samples is sized from sw and sh, so these must stay declared before it in the class. The samples
// start out transparent black.
canvas_c::canvas_c(int w, int h, int s)
    : width(w), height(h), ss(s), sw(w * s), sh(h * s), samples(static_cast<size_t>(sw) * sh) {}

// Source-over mixing on premultiplied values: painting with a = 0.5 on an empty sample stores half
// the colour and alpha 0.5. There is no bounds check here, so callers must pass clipped
// coordinates.
void canvas_c::Blend(int sx, int sy, rgb_t c, double a) {
    sample_t& s = S(sx, sy);
    double k = 1.0 - a;
    s.r = c.r * a + s.r * k;
    s.g = c.g * a + s.g * k;
    s.b = c.b * a + s.b * k;
    s.a = a + s.a * k;
}

// Samples whose centres lie in [lo, hi) (output units), clamped to the surface.
void canvas_c::SampleRange(double lo, double hi, int limit, int& first, int& last) const {
    // Sample i has its centre at (i + 0.5) / ss. With ss = 4, the range 0 to 1 gives samples 0 to
    // 3 and the range 1 to 2 gives 4 to 7, so shapes sharing an edge neither overlap nor leave a
    // gap. An empty or wholly outside range ends with last below first, and the callers' loops
    // then do nothing.
    first = static_cast<int>(std::ceil(lo * ss - 0.5));
    last = static_cast<int>(std::ceil(hi * ss - 0.5)) - 1;
    first = std::max(first, 0);
    last = std::min(last, limit - 1);
}

void canvas_c::Fill(rgb_t c, double a) {
    Rect(0, 0, width, height, c, a);
}

void canvas_c::VerticalGradient(double y0, double y1, rgb_t top, rgb_t bottom) {
    for (int sy = 0; sy < sh; ++sy) {
        double y = (sy + 0.5) / ss;
        // Without a positive height the whole surface takes the top colour, which also avoids
        // dividing by zero.
        double t = y1 > y0 ? std::clamp((y - y0) / (y1 - y0), 0.0, 1.0) : 0.0;
        rgb_t c = MixRgb(top, bottom, t);
        // Overwrites instead of blending, so whatever was painted before is lost.
        for (int sx = 0; sx < sw; ++sx) S(sx, sy) = {c.r, c.g, c.b, 1.0};
    }
}

void canvas_c::Rect(double x0, double y0, double x1, double y1, rgb_t c, double a) {
    int fx, lx, fy, ly;
    SampleRange(x0, x1, sw, fx, lx);
    SampleRange(y0, y1, sh, fy, ly);
    for (int sy = fy; sy <= ly; ++sy)
        for (int sx = fx; sx <= lx; ++sx) Blend(sx, sy, c, a);
}

void canvas_c::Polygon(const std::vector<pt_t>& pts, rgb_t c, double a) {
    if (pts.size() < 3) return;
    double minY = pts[0].y, maxY = pts[0].y;
    for (const pt_t& p : pts) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    int fy, ly;
    SampleRange(minY, maxY, sh, fy, ly);
    std::vector<double> xs;
    for (int sy = fy; sy <= ly; ++sy) {
        double y = (sy + 0.5) / ss;
        xs.clear();
        for (size_t i = 0; i < pts.size(); ++i) {
            const pt_t& p = pts[i];
            const pt_t& q = pts[(i + 1) % pts.size()];
            // An edge counts from its upper end inclusive to its lower end exclusive. A vertex
            // shared by two edges going the same way is thus crossed once, and a horizontal edge
            // never qualifies, which keeps the division free of zero.
            if ((p.y <= y && q.y > y) || (q.y <= y && p.y > y))
                xs.push_back(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y));
        }
        std::sort(xs.begin(), xs.end());
        // Crossings are taken in sorted pairs, the even-odd rule: where an outline overlaps
        // itself, the doubly enclosed part stays unpainted.
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            int fx, lx;
            SampleRange(xs[i], xs[i + 1], sw, fx, lx);
            for (int sx = fx; sx <= lx; ++sx) Blend(sx, sy, c, a);
        }
    }
}

void canvas_c::Ellipse(double cx, double cy, double rx, double ry, rgb_t c, double a) {
    if (rx <= 0 || ry <= 0) return;
    int fy, ly;
    SampleRange(cy - ry, cy + ry, sh, fy, ly);
    for (int sy = fy; sy <= ly; ++sy) {
        double dy = ((sy + 0.5) / ss - cy) / ry;
        double q = 1.0 - dy * dy;
        if (q <= 0) continue;
        double half = rx * std::sqrt(q);
        int fx, lx;
        SampleRange(cx - half, cx + half, sw, fx, lx);
        for (int sx = fx; sx <= lx; ++sx) Blend(sx, sy, c, a);
    }
}

void canvas_c::RoundRect(double x0, double y0, double x1, double y1, double r, rgb_t c, double a) {
    std::vector<pt_t> pts;
    const pt_t centres[4] = {
        {x1 - r, y0 + r}, {x1 - r, y1 - r}, {x0 + r, y1 - r}, {x0 + r, y0 + r}};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= 6; ++i) {
            // Each corner is a quarter turn in steps of 15 degrees. With y pointing down, k = 0
            // runs from -90 to 0 degrees around the top right centre, and the following corners
            // continue clockwise, so the points form one outline in order.
            double ang = (k - 1 + i / 6.0) * fm::PI / 2;
            pts.push_back({centres[k].x + r * fm::Cos(ang), centres[k].y + r * fm::Sin(ang)});
        }
    Polygon(pts, c, a);
}

void canvas_c::Line(double x0, double y0, double x1, double y1, double w, rgb_t c, double a) {
    double dx = x1 - x0, dy = y1 - y0;
    double len = std::sqrt(dx * dx + dy * dy);
    if (len <= 0) return;
    // The normal scaled to half the width, so the band lies evenly on both sides of the line. The
    // ends are cut square at the end points.
    double nx = -dy / len * w / 2, ny = dx / len * w / 2;
    Polygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, c, a);
}

void canvas_c::Glow(double cx, double cy, double radius, rgb_t c, double strength) {
    int fx, lx, fy, ly;
    SampleRange(cx - radius, cx + radius, sw, fx, lx);
    SampleRange(cy - radius, cy + radius, sh, fy, ly);
    for (int sy = fy; sy <= ly; ++sy) {
        double dy = ((sy + 0.5) / ss - cy) / radius;
        for (int sx = fx; sx <= lx; ++sx) {
            double dx = ((sx + 0.5) / ss - cx) / radius;
            double d2 = dx * dx + dy * dy;
            if (d2 >= 1) continue;
            // A smooth falloff without a square root: at half the radius d2 is 0.25, which leaves
            // 0.5625 of strength.
            double k = (1 - d2) * (1 - d2) * strength;
            sample_t& s = S(sx, sy);
            // Light is scaled by the sample's alpha and capped at it, because a premultiplied
            // colour may not exceed its alpha. Transparent samples therefore stay empty, and
            // coverage does not change.
            s.r = std::min(s.a, s.r + c.r * k * s.a);
            s.g = std::min(s.a, s.g + c.g * k * s.a);
            s.b = std::min(s.a, s.b + c.b * k * s.a);
        }
    }
}

void canvas_c::Stamp(const mask_c& m, double x, double y, rgb_t c, double a) {
    m.Place(SampleAt(x), SampleAt(y), sw, sh, [&](int sx, int sy, double k) {
        if (k > 0) Blend(sx, sy, c, a * k);
    });
}

void canvas_c::Punch(const mask_c& m, double x, double y) {
    m.Place(SampleAt(x), SampleAt(y), sw, sh, [&](int sx, int sy, double cover) {
        double k = 1.0 - cover;
        sample_t& s = S(sx, sy);
        // Colour and alpha shrink by the same factor, so a partly erased sample keeps its hue.
        s = {s.r * k, s.g * k, s.b * k, s.a * k};
    });
}

// The sample nearest to an output position, for placing masks.
int canvas_c::SampleAt(double v) const {
    // Uses floor rather than a cast so that negative positions round the same way as positive
    // ones.
    return static_cast<int>(std::floor(v * ss + 0.5));
}

static uint8_t ToByte(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return static_cast<uint8_t>(std::floor(v * 255.0 + 0.5));
}

pixels_c canvas_c::Resolve() const {
    pixels_c out(width, height);
    double n = static_cast<double>(ss) * ss;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < ss; ++j)
                for (int i = 0; i < ss; ++i) {
                    const sample_t& s = samples[static_cast<size_t>(y * ss + j) * sw + x * ss + i];
                    r += s.r;
                    g += s.g;
                    b += s.b;
                    a += s.a;
                }
            rgba8_t& p = out.At(x, y);
            p.a = ToByte(a / n);
            if (a > 0) {
                // Colour is divided by the summed alpha, not by the sample count, so edges don't
                // darken. With two of four samples opaque red, r and a both sum to 2: the pixel
                // gets red 255 and alpha 128.
                p.r = ToByte(r / a);
                p.g = ToByte(g / a);
                p.b = ToByte(b / a);
            }
        }
    return out;
}

// Takes the highest coverage within a disc of r samples. The result is r samples larger on every
// side, so it must be placed r samples further left and up to line up with the source mask.
mask_c mask_c::Grown(int r) const {
    mask_c out(width + 2 * r, height + 2 * r);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            double best = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    // The extra r rounds the disc out: for r = 2 the limit is 6, so offset (2, 1)
                    // with 5 is inside and (2, 2) with 8 is not.
                    if (dx * dx + dy * dy > r * r + r) continue;
                    int mx = x - r + dx, my = y - r + dy;
                    if (mx < 0 || my < 0 || mx >= width || my >= height) continue;
                    best = std::max(best, At(mx, my));
                }
            out.At(x, y) = best;
        }
    return out;
}
