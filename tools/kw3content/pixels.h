// A finished picture: 8-bit straight (not premultiplied) RGBA, rows top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct rgba8_t {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

class pixels_c {
  public:
    pixels_c() = default;
    pixels_c(int w, int h) : width(w), height(h), data(static_cast<size_t>(w) * h) {}
    rgba8_t& At(int x, int y) { return data[static_cast<size_t>(y) * width + x]; }
    const rgba8_t& At(int x, int y) const { return data[static_cast<size_t>(y) * width + x]; }

    int width = 0;
    int height = 0;
    std::vector<rgba8_t> data;
};
