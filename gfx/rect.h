// Pixel positions, sizes and axis-aligned rectangles of the screen side. Both are small
// enough to pass by value.
#pragma once

#include <cstdint>

class point_c {
  public:
    point_c() = default;
    point_c(int32_t px, int32_t py) : x(px), y(py) {}

    int32_t x = 0;
    int32_t y = 0;
};

// x2 and y2 lie just outside the rectangle: x2 = x1 + w, y2 = y1 + h.
class rect_c {
  public:
    rect_c() = default;
    rect_c(int32_t rx1, int32_t ry1, int32_t rx2, int32_t ry2, int32_t rw, int32_t rh)
        : x1(rx1), y1(ry1), x2(rx2), y2(ry2), w(rw), h(rh) {}
    rect_c(const rect_c&) = default;
    rect_c& operator=(const rect_c&) = default;
    // Leaves nothing behind that could pass for a live rectangle.
    ~rect_c() { x1 = y1 = x2 = y2 = w = h = 0; }

    // The virtual slots keep this order; widgets and pictures rely on it.
    virtual void MoveTo(int x, int y);
    virtual void MoveTo(point_c p);
    virtual void Resize(int width, int height);
    virtual void Resize(point_c p);
    virtual point_c TopLeft();
    virtual point_c BottomRight();
    virtual rect_c Intersect(rect_c other);

    // Inclusive at the top-left edge, exclusive at the bottom-right one.
    bool Contains(int32_t px, int32_t py) const {
        return px - x1 >= 0 && px - x1 < w && py - y1 >= 0 && py - y1 < h;
    }

    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    int32_t w = 0;
    int32_t h = 0;
};

// Special rectangles: x1 = -1 asks a widget for its whole area (and marks a dirty
// rectangle empty); x1 = -2 asks a text box to keep its current box.
inline rect_c RectWhole() {
    return rect_c(-1, -1, -1, -1, 0, 0);
}
inline rect_c RectKeep() {
    return rect_c(-2, -2, -2, -2, 0, 0);
}
