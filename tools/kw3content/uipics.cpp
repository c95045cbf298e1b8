/*
 * Draws the show screen's small pictures from shapes and lettering in code. Most are painted on a
 * canvas_c in final-pixel coordinates, back to front, and resolved to pixels_c at the end; the
 * mouse cursor is set pixel by pixel instead. The arrow, exit and chapter buttons start from Plate
 * and add their symbol or label afterwards. Their lit and plain versions differ only in the look_t
 * colours, so the shape stays put when one replaces the other.
 */
#include "uipics.h"

#include <algorithm>
#include <cstring>

#include "canvas.h"
#include "fontface.h"
#include "lettering.h"

// The extern declaration in uipics.h gives this const array external linkage; without that include
// it would be private to this source file.
const char32_t* const chapterNames[6] = {U"Arrival",    U"The Hall", U"Competitions",
                                         U"Night Walk", U"Morning",  U"Homeward"};

namespace {

constexpr int SS = 4;

// The border colour must differ from bottom: Plate recognises the rim by its colour, and would
// leave an equal body flat.
struct look_t {
    rgb_t top, bottom, border, ink;
};

const look_t PLAIN{Rgb(74, 96, 146), Rgb(26, 36, 66), Rgb(150, 170, 210), Rgb(226, 234, 250)};
const look_t LIT{Rgb(110, 160, 236), Rgb(44, 78, 150), Rgb(255, 226, 140), Rgb(255, 244, 190)};

// The common plate of every button: a rounded, lit-from-above slab with a light rim.
void Plate(canvas_c& c, double x0, double y0, double x1, double y1, double r, const look_t& l) {
    c.RoundRect(x0, y0, x1, y1, r, l.border);
    c.RoundRect(x0 + 1.2, y0 + 1.2, x1 - 1.2, y1 - 1.2, r - 1, l.bottom);
    double h = y1 - y0;
    // Repaints by colour alone, not by area, so symbols and letters must be drawn after Plate or
    // they would turn into gradient. The added white is about 16% at the top edge and fades out at
    // 45% of the height.
    c.Recolour([&](double, double y, rgb_t& col) {
        if (col.r == l.border.r && col.g == l.border.g && col.b == l.border.b) return;
        double t = (y - y0) / h;
        col = MixRgb(l.top, l.bottom, t);
        if (t < 0.45) col = MixRgb(col, Rgb(255, 255, 255), (0.45 - t) * 0.35);
    });
}

}  // namespace

pixels_c ArrowButton(arrow_t dir, bool lit) {
    const look_t& l = lit ? LIT : PLAIN;
    canvas_c c(60, 40, SS);
    Plate(c, 1, 2, 59, 38, 12, l);
    double s = dir == ARROW_NEXT ? 1 : -1;
    // Mirrors the arrow about the centre at x = 30: the tip X(14) is at 44 for next and at 16 for
    // previous.
    auto X = [&](double x) { return 30 + s * x; };
    // The dark copy goes first so that the arrow covers it. It sits one unit lower and, being
    // mirrored too, one unit towards the tip.
    c.Polygon(
        {{X(-14), 15}, {X(2), 15}, {X(2), 9}, {X(15), 20}, {X(2), 31}, {X(2), 25}, {X(-14), 25}},
        Rgb(10, 14, 30), 0.5);
    c.Polygon(
        {{X(-15), 14}, {X(1), 14}, {X(1), 8}, {X(14), 19}, {X(1), 30}, {X(1), 24}, {X(-15), 24}},
        l.ink);
    return c.Resolve();
}

pixels_c ExitButton(fontface_c& bold, bool lit) {
    look_t l =
        lit ? look_t{Rgb(236, 110, 90), Rgb(150, 40, 30), Rgb(255, 226, 140), Rgb(255, 248, 220)}
            : PLAIN;
    canvas_c c(64, 32, SS);
    Plate(c, 1, 1, 63, 31, 10, l);
    Letter(c, bold, 14, U"EXIT", 32, 16 - 8.5, l.ink, true, 1.0, Rgb(10, 14, 30), 0.5);
    return c.Resolve();
}

pixels_c ChapterButton(fontface_c& bold, const std::u32string& name, bool lit) {
    const look_t& l = lit ? LIT : PLAIN;
    canvas_c c(130, 26, SS);
    Plate(c, 0.5, 0.5, 129.5, 25.5, 9, l);
    // The label keeps clear of the plate's rounded ends.
    fitline_t fit = FitLine(c, bold, 13, 8, name, 118, 1.0);
    // fit carries the size chosen for this name and a vertical shift to go with it, so both must
    // come from the same FitLine call.
    Letter(c, bold, fit.sizePx, name, 65, 13 - 8 + fit.drop, l.ink, true, 1.0, Rgb(10, 14, 30),
           0.5);
    return c.Resolve();
}

// The dark triangle fills the canvas and the smaller amber one leaves it showing as an outline.
// The branches mirror each other by x to 8 - x, as in 6.2 and 1.8; change them together.
pixels_c Marker(arrow_t dir) {
    canvas_c c(8, 12, SS);
    if (dir == ARROW_NEXT) {
        c.Polygon({{0, 0}, {8, 6}, {0, 12}}, Rgb(20, 16, 10));
        c.Polygon({{1, 2}, {6.2, 6}, {1, 10}}, Rgb(255, 204, 70));
    } else {
        c.Polygon({{8, 0}, {0, 6}, {8, 12}}, Rgb(20, 16, 10));
        c.Polygon({{7, 2}, {1.8, 6}, {7, 10}}, Rgb(255, 204, 70));
    }
    return c.Resolve();
}

pixels_c ChipButton(fontface_c& bold) {
    canvas_c c(48, 40, SS);
    rgb_t pin = Rgb(206, 200, 170);
    // Pins are drawn before the body, which hides their inner ends: the top ones run from 1 to 7
    // but show only down to 5.
    for (int i = 0; i < 6; ++i) {
        double p = 11 + i * 5;
        c.Rect(p - 1, 1, p + 1.5, 7, pin);
        c.Rect(p - 1, 33, p + 1.5, 39, pin);
    }
    for (int i = 0; i < 5; ++i) {
        double p = 10 + i * 5;
        c.Rect(4, p - 1, 10, p + 1.5, pin);
        c.Rect(38, p - 1, 44, p + 1.5, pin);
    }
    c.RoundRect(8, 5, 40, 35, 3, Rgb(18, 18, 22));
    c.RoundRect(9, 6, 39, 34, 2.5, Rgb(52, 54, 62));
    c.RoundRect(15, 12, 33, 28, 1.5, Rgb(150, 120, 60));
    c.Ellipse(12.5, 9.5, 1.6, 1.6, Rgb(30, 30, 36));
    Letter(c, bold, 8, U"CPU", 24, 20 - 5, Rgb(250, 240, 200), true);
    return c.Resolve();
}

pixels_c MouseCursor() {
    // Drawn on the pixel grid: a cursor must be crisp, and its tip is the hot spot.
    static const char* const rows[] = {
        "X",           "XX",           "X.X",        "X..X",      "X...X",
        "X....X",      "X.....X",      "X......X",   "X.......X", "X........X",
        "X.........X", "X......XXXXX", "X...X..X",   "X..XX..X",  "X.X  X..X",
        "XX   X..X",   "X     X..X",   "      X..X", "       XX",
    };
    const int height = sizeof rows / sizeof rows[0];
    int width = 0;
    // Rows differ in length, so the longest sets the width, here 12. Spaces and everything past a
    // row's end are never written and rely on pixels_c starting out transparent.
    for (const char* r : rows) width = std::max(width, static_cast<int>(std::strlen(r)));
    pixels_c p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; rows[y][x] != 0; ++x) {
            rgba8_t& px = p.At(x, y);
            // The shade limit uses integer division: in row 10 it is 10 / 2 + 3 = 8, so the dot at
            // x = 9 takes the bluer tone.
            if (rows[y][x] == 'X') px = {12, 12, 24, 255};
            if (rows[y][x] == '.')
                px = x > y / 2 + 3 ? rgba8_t{220, 226, 240, 255} : rgba8_t{252, 252, 255, 255};
        }
    return p;
}
