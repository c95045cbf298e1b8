#include "icon.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "canvas.h"

pixels_c AppIcon(int size) {
    canvas_c c(size, size, 4);
    // Everything is laid out on a 64-unit square; k turns units into pixels.
    const double k = size / 64.0;
    // The screen: the background's night blue, lighter at the top, in a rounded tile.
    c.RoundRect(2 * k, 2 * k, 62 * k, 62 * k, 10 * k, Rgb(12, 14, 24));
    c.Recolour([&](double, double y, rgb_t& out) {
        out = MixRgb(Rgb(38, 52, 86), Rgb(12, 14, 24), y / size);
    });
    // The photograph: its light frame, then a dawn sky over a snowy ridge.
    const double x0 = 9 * k, y0 = 11 * k, x1 = 55 * k, y1 = 43 * k;
    const double line = std::max(1.0, 1.5 * k);
    c.Rect(x0 - line, y0 - line, x1 + line, y1 + line, Rgb(120, 140, 180));
    c.Shade(x0, y0, x1, y1, [&](double, double y, rgb_t& out) {
        out = MixRgb(Rgb(70, 96, 160), Rgb(236, 170, 120), (y - y0) / (y1 - y0));
    });
    c.Polygon({{x0, y1},
               {x0, 34 * k},
               {20 * k, 24 * k},
               {27 * k, 30 * k},
               {38 * k, 18 * k},
               {x1, 33 * k},
               {x1, y1}},
              Rgb(30, 38, 64));
    c.Polygon({{33.5 * k, 23 * k},
               {38 * k, 18 * k},
               {43 * k, 23.5 * k},
               {39.5 * k, 22 * k},
               {37 * k, 24.5 * k}},
              Rgb(226, 234, 250));
    c.Polygon({{17 * k, 27 * k}, {20 * k, 24 * k}, {23 * k, 27.5 * k}, {20.5 * k, 26.5 * k}},
              Rgb(226, 234, 250));
    // The caption's band and the next button's gold arrow below the photograph.
    c.Rect(9 * k, 48 * k, 38 * k, 50 * k, Rgb(150, 170, 210), 0.8);
    c.Rect(9 * k, 53 * k, 30 * k, 55 * k, Rgb(150, 170, 210), 0.5);
    c.Polygon({{44 * k, 46 * k}, {55 * k, 51.5 * k}, {44 * k, 57 * k}}, Rgb(255, 204, 70));
    return c.Resolve();
}

void WritePNG(const std::string& path, const pixels_c& p) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    image.format = PNG_FORMAT_RGBA;
    static_assert(sizeof(rgba8_t) == 4);
    if (!png_image_write_to_file(&image, path.c_str(), 0, p.data.data(), 0, nullptr)) {
        throw std::runtime_error(path + ": cannot be written (" + image.message + ")");
    }
}
