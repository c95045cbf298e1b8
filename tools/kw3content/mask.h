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
    // The mask laid with its top-left cell at (x, y) on a surface of w x h: f(sx, sy, cover)
    // for every cell that lands on the surface, row by row.
    template <typename F>
    void Place(int x, int y, int w, int h, F f) const {
        for (int my = 0; my < height; ++my) {
            int sy = y + my;
            if (sy < 0 || sy >= h) continue;
            for (int mx = 0; mx < width; ++mx) {
                int sx = x + mx;
                if (sx < 0 || sx >= w) continue;
                f(sx, sy, At(mx, my));
            }
        }
    }

    int width = 0;
    int height = 0;
    std::vector<double> cover;
};
