// Coverage, 0 to 1 per sample: the shape of rendered text before it gets a colour.
#pragma once

#include <cstddef>
#include <vector>

class mask_c {
  public:
    mask_c() = default;
    mask_c(int w, int h) : width(w), height(h), cover(static_cast<size_t>(w) * h, 0.0) {}
    double& At(int x, int y) { return cover[static_cast<size_t>(y) * width + x]; }
    double At(int x, int y) const { return cover[static_cast<size_t>(y) * width + x]; }
    // The same shape grown by r samples in every direction (for outlines and halos).
    mask_c Grown(int r) const;

    int width = 0;
    int height = 0;
    std::vector<double> cover;
};
