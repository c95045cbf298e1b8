/*
 * Keeps a rectangle's far edges and size in step: moving holds w and h and recomputes x2 and y2,
 * resizing holds the top-left corner, and an intersection takes its size from the clipped edges.
 */
#include "gfx/rect.h"

#include <algorithm>

void rect_c::MoveTo(int x, int y) {
    x1 = x;
    y1 = y;
    x2 = x + w;
    y2 = y + h;
}

void rect_c::MoveTo(point_c p) {
    MoveTo(p.x, p.y);
}

void rect_c::Resize(int width, int height) {
    w = width;
    h = height;
    x2 = x1 + w;
    y2 = y1 + h;
}

void rect_c::Resize(point_c p) {
    Resize(p.x, p.y);
}

point_c rect_c::TopLeft() {
    return point_c(x1, y1);
}

point_c rect_c::BottomRight() {
    return point_c(x2, y2);
}

rect_c rect_c::Intersect(rect_c other) {
    rect_c r;
    r.x1 = std::max(x1, other.x1);
    r.y1 = std::max(y1, other.y1);
    r.x2 = std::min(x2, other.x2);
    r.y2 = std::min(y2, other.y2);
    // Disjoint rectangles collapse to an empty one at the larger left and top edges.
    if (r.x2 < r.x1) r.x2 = r.x1;
    if (r.y2 < r.y1) r.y2 = r.y1;
    // Taken after the clamp, so never negative: spans 0-10 and 20-30 give x1 = x2 = 20 and w = 0.
    r.w = r.x2 - r.x1;
    r.h = r.y2 - r.y1;
    return r;
}
