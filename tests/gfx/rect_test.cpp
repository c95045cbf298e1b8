/*
 * Checks the rectangle arithmetic of rect_c: intersection, moving, resizing and point tests. The
 * width and height are stored beside the corners, so ExpectRect compares all six fields to catch
 * one set drifting from the other.
 */
#include "gfx/rect.h"

#include <gtest/gtest.h>

namespace {

void ExpectRect(const rect_c& r, int x1, int y1, int x2, int y2, int w, int h) {
    EXPECT_EQ(r.x1, x1);
    EXPECT_EQ(r.y1, y1);
    EXPECT_EQ(r.x2, x2);
    EXPECT_EQ(r.y2, y2);
    EXPECT_EQ(r.w, w);
    EXPECT_EQ(r.h, h);
}

TEST(Rect, IntersectOverlapDisjointAndContained) {
    struct Case {
        rect_c a, b;
        int x1, y1, x2, y2, w, h;
    } cases[] = {
        {{0, 0, 10, 10, 10, 10}, {5, 5, 30, 30, 25, 25}, 5, 5, 10, 10, 5, 5},
        // Disjoint: empty, at the larger left and top edges.
        {{0, 0, 10, 10, 10, 10}, {20, 20, 30, 30, 10, 10}, 20, 20, 20, 20, 0, 0},
        // Disjoint in x only keeps the overlap in y.
        {{0, 0, 10, 10, 10, 10}, {15, 2, 25, 8, 10, 6}, 15, 2, 15, 8, 0, 6},
        {{0, 0, 100, 100, 100, 100}, {10, 20, 30, 40, 20, 20}, 10, 20, 30, 40, 20, 20},
        {{-5, -5, 5, 5, 10, 10}, {0, 0, 10, 10, 10, 10}, 0, 0, 5, 5, 5, 5},
    };
    for (auto& c : cases) {
        // The second rectangle's left edge differs in every row, so it identifies the failing
        // case.
        SCOPED_TRACE(c.b.x1);
        ExpectRect(c.a.Intersect(c.b), c.x1, c.y1, c.x2, c.y2, c.w, c.h);
        // Swapping the operands must give the same result, including the position of an empty one.
        ExpectRect(c.b.Intersect(c.a), c.x1, c.y1, c.x2, c.y2, c.w, c.h);
    }
}

// Each step starts from the previous result. Moving the 10 x 10 square to (3, 4) puts its far
// corner at (13, 14); resizing to 1 x 2 then leaves the origin and gives (4, 6).
TEST(Rect, MoveToAndResizeKeepTheFarEdgesInStep) {
    rect_c r(0, 0, 10, 10, 10, 10);
    r.MoveTo(3, 4);
    ExpectRect(r, 3, 4, 13, 14, 10, 10);
    r.Resize(1, 2);
    ExpectRect(r, 3, 4, 4, 6, 1, 2);
    r.MoveTo(point_c(-2, 7));
    ExpectRect(r, -2, 7, -1, 9, 1, 2);
    r.Resize(point_c(5, 0));
    ExpectRect(r, -2, 7, 3, 7, 5, 0);
    EXPECT_EQ(r.TopLeft().x, -2);
    EXPECT_EQ(r.TopLeft().y, 7);
    EXPECT_EQ(r.BottomRight().x, 3);
    EXPECT_EQ(r.BottomRight().y, 7);
}

TEST(Rect, ContainsIsInclusiveTopLeftExclusiveBottomRight) {
    const rect_c r(0, 0, 10, 10, 10, 10);
    EXPECT_TRUE(r.Contains(0, 0));
    EXPECT_TRUE(r.Contains(9, 9));
    EXPECT_FALSE(r.Contains(10, 5));
    EXPECT_FALSE(r.Contains(5, 10));
    EXPECT_FALSE(r.Contains(-1, 5));
}

}  // namespace
