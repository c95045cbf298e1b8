/*
 * Paints the full-screen pictures on 640 by 480 canvases and returns them as pixels. Each picture
 * function builds its own canvas and works from back to front, so a step moved earlier or later
 * changes what hides what. Words arrive in a screenwords_t and are measured with FitLine before
 * Letter sets them, so a replaced word needs no new coordinates. Random scatter starts from seeds
 * fixed in the code. Resolve ends the painting, and anything done to the whole picture, such as
 * scenery::Finish, works on the pixels it returns.
 */
#include "screens.h"

#include <algorithm>
#include <cmath>

#include "canvas.h"
#include "fmath.h"
#include "fontface.h"
#include "lettering.h"
#include "random.h"
#include "scenery.h"

// A const at namespace scope is private to its source file by default; the extern declarations in
// screens.h are what let other files link to these three, so that include must stay.
const char32_t* const eventTitle = U"KW3";
const char32_t* const eventPlace = U"winter gathering \u00B7 Oberfirn";
const char32_t* const eventAuthor = U"VORN";

const screenwords_t& DefaultScreenWords() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The values are matched to the struct's fields by position, and as all are strings,
    // two swapped entries would still compile.
    static const screenwords_t words{
        eventTitle,
        eventAuthor,
        U"presents a report",
        eventPlace,
        {U"Oberfirn", U"three days"},
        U"a winter gathering, reported in pictures by " + std::u32string(eventAuthor),
    };
    return words;
}

namespace {

constexpr int W = 640;
constexpr int H = 480;

// One line centred on x with room for maxWidth pixels, set smaller when it needs to be.
void CentredLine(canvas_c& c, fontface_c& f, int sizePx, int minPx, const std::u32string& text,
                 double x, double y, double maxWidth, rgb_t colour, double halo = 0,
                 rgb_t haloColour = {}, double haloAlpha = 1.0) {
    if (text.empty()) return;
    fitline_t fit = FitLine(c, f, sizePx, minPx, text, maxWidth, halo);
    Letter(c, f, fit.sizePx, text, x, y + fit.drop, colour, true, halo, haloColour, haloAlpha);
}

// The four strips lie inside the given rectangle, so the outer size stays the same whatever the
// width. They overlap at the corners, which doesn't show because they are painted without
// transparency.
void Frame(canvas_c& c, double x0, double y0, double x1, double y1, rgb_t colour, double width) {
    c.Rect(x0, y0, x1, y0 + width, colour);
    c.Rect(x0, y1 - width, x1, y1, colour);
    c.Rect(x0, y0, x0 + width, y1, colour);
    c.Rect(x1 - width, y0, x1, y1, colour);
}

}  // namespace

pixels_c Background(fontface_c& bold, fontface_c& regular, const screenwords_t& words) {
    canvas_c c(W, H, 2);
    c.Shade(0, 0, W, H, [](double x, double y, rgb_t& out) {
        double t = y / H;
        // The mix runs from 0 at the top left to 1 at the bottom right, four fifths of it from the
        // height. The picture's centre gets 0.4 + 0.1 = 0.5.
        out = MixRgb(Rgb(30, 40, 66), Rgb(12, 14, 24), t * 0.8 + x / W * 0.2);
        double grain = Fractal2(5, x / 120, y / 120, 3);
        // A grain of 0.5 leaves the colour as it is, since 0.9 + 0.2 * 0.5 is 1.
        out = ScaleRgb(out, 0.9 + 0.2 * grain);
    });
    // A faint ridge line low behind the caption, the show's one picture of itself.
    scenery::range_t ridge;
    ridge.seed = 77;
    // The foot lies 20 pixels below the bottom edge, out of sight. With a height of 70 the highest
    // peaks come to about y 430, just under the caption's line at 423.
    ridge.baseY = 500;
    ridge.height = 70;
    ridge.scale = 110;
    ridge.rock = Rgb(16, 20, 34);
    ridge.snow = Rgb(24, 30, 50);
    ridge.haze = Rgb(14, 16, 28);
    ridge.hazeAmount = 0.5;
    scenery::Mountains(c, ridge);
    // The column of headings and chapter buttons.
    c.RoundRect(6, 96, 188, 404, 8, Rgb(60, 80, 120), 0.16);
    Frame(c, 6, 96, 188, 404, Rgb(80, 100, 140), 0.7);
    // The photograph's place: a shadow, then a thin light frame just outside it.
    c.Rect(196, 109, 640, 421, Rgb(0, 0, 0), 0.45);
    Frame(c, 190, 101, 638, 419, Rgb(120, 140, 180), 1.2);
    // This must follow the shadow, which it covers except to the right and below, where the shadow
    // reaches 6 pixels further. The frame stands 4 pixels outside this 440 by 310 area on each
    // side.
    c.Rect(194, 105, 634, 415, Rgb(8, 10, 16));
    // The caption's band.
    c.Rect(10, 422.5, 630, 423.5, Rgb(90, 110, 150), 0.6);
    // The title in the free space at the top, between the previous button (200 to 260 on
    // the show screen, level with the title) and the gag button's place at (450, 0). A long
    // title moves left, up to the previous button, before it is set smaller.
    constexpr double TOP_RIGHT = 444, PREV_BUTTON_RIGHT = 264;
    if (!words.title.empty()) {
        fitline_t fit = FitLine(c, bold, 30, 14, words.title, TOP_RIGHT - PREV_BUTTON_RIGHT, 3);
        // The 3 pixels keep the halo's right edge within TOP_RIGHT. Titles up to 171 wide start at
        // 270; one 174 wide starts at 444 - 3 - 174 = 267.
        double x = std::min(270.0, TOP_RIGHT - 3 - fit.width);
        Letter(c, bold, fit.sizePx, words.title, x, 15 + fit.drop, Rgb(226, 236, 255), false, 3,
               Rgb(80, 120, 220), 0.35);
    }
    const rgb_t sideColours[2] = {Rgb(190, 205, 235), Rgb(150, 170, 210)};
    for (int i = 0; i < 2; ++i) {
        // An empty first line leaves its row blank; the second keeps its place 16 pixels lower and
        // doesn't move up.
        if (words.sideLines[i].empty()) continue;
        fitline_t fit = FitLine(c, regular, 13, 9, words.sideLines[i], TOP_RIGHT - 356);
        Letter(c, regular, fit.sizePx, words.sideLines[i], 356, 19 + 16 * i + fit.drop,
               sideColours[i]);
    }
    // The byline spans the photograph's frame.
    CentredLine(c, regular, 13, 9, words.byline, 414, 72, 436, Rgb(170, 185, 220));
    // A snow crystal above the headings.
    for (int k = 0; k < 6; ++k) {
        double a = k * fm::PI / 3;
        double ex = 97 + 30 * fm::Cos(a), ey = 50 + 30 * fm::Sin(a);
        c.Line(97, 50, ex, ey, 2, Rgb(140, 170, 230), 0.6);
        for (double t : {0.5, 0.75}) {
            double bx = 97 + 30 * t * fm::Cos(a), by = 50 + 30 * t * fm::Sin(a);
            for (double side : {-1.0, 1.0}) {
                // Side branches lean 45 degrees outwards from their arm and shorten towards its
                // tip: 9 * 0.5 * 1.6 = 7.2 pixels at the halfway point, 3.6 at three quarters.
                double b = a + side * fm::PI / 4;
                c.Line(bx, by, bx + 9 * (1 - t) * 1.6 * fm::Cos(b),
                       by + 9 * (1 - t) * 1.6 * fm::Sin(b), 1.5, Rgb(140, 170, 230), 0.6);
            }
        }
    }
    pixels_c p = c.Resolve();
    // Running after Resolve, this lays the noise and the darker corners over the lettering and
    // panels as well as the backdrop.
    scenery::Finish(p, 900, 0.006, 0.2, {1, 1, 1});
    return p;
}

pixels_c IntroTitle(fontface_c& bold, fontface_c& regular, const screenwords_t& words) {
    canvas_c c(W, H, 2);
    c.Shade(0, 0, W, H, [](double x, double y, rgb_t& out) {
        double dx = (x - W / 2.0) / W, dy = (y - H / 2.0) / H;
        // The grey falls from 0.16 at the centre to 0.16 - 0.5 * 0.22 = 0.05 in the corners, so it
        // never drops below zero.
        double v = 0.16 - (dx * dx + dy * dy) * 0.22;
        out = {v, v, v};
    });
    random_c rng(4711);
    scenery::Stars(c, rng, 160, H, 0.8);
    Frame(c, 40, 40, 600, 440, Rgb(120, 120, 120), 1.5);
    // Inside the frame, with a margin.
    constexpr double ROOM = 530;
    CentredLine(c, bold, 150, 24, words.presenter, 320, 70, ROOM, Rgb(245, 245, 245), 6,
                Rgb(0, 0, 0), 0.8);
    c.Rect(150, 258, 490, 262, Rgb(200, 200, 200));
    CentredLine(c, bold, 110, 24, words.title, 320, 275, ROOM, Rgb(235, 235, 235), 5, Rgb(0, 0, 0),
                0.8);
    CentredLine(c, regular, 18, 10, words.tagline, 320, 405, ROOM, Rgb(190, 190, 190));
    pixels_c p = c.Resolve();
    // Copies blue into the other two channels, which makes every pixel an exact grey whatever tint
    // the painting left. A step that colours pixels has to come before this one.
    for (rgba8_t& px : p.data) px.r = px.g = px.b;
    return p;
}

pixels_c IntroPanorama(fontface_c& bold, fontface_c& regular, const screenwords_t& words) {
    canvas_c c(W, H, 2);
    scenery::Sky(c, 330, Rgb(22, 28, 76), Rgb(236, 140, 106));
    // Stars, lights and firs draw from this one generator in turn, so changing how many numbers an
    // earlier step takes moves everything scattered after it.
    random_c rng(815);
    scenery::Stars(c, rng, 120, 160, 0.7);
    scenery::range_t far;
    far.seed = 61;
    far.baseY = 330;
    far.height = 190;
    far.scale = 190;
    far.rock = Rgb(58, 50, 76);
    far.snow = Rgb(214, 176, 196);
    far.haze = Rgb(150, 110, 146);
    far.hazeAmount = 0.35;
    far.snowCover = 0.9;
    scenery::Mountains(c, far);
    // Starts as a copy, so rock, haze colour and snow cover follow any change made to the far
    // range. The nearer range gets less haze and peaks near y 250, well below the far one's 140,
    // so both stay visible.
    scenery::range_t mid = far;
    mid.seed = 62;
    mid.baseY = 350;
    mid.height = 100;
    mid.scale = 120;
    mid.hazeAmount = 0.1;
    mid.snow = Rgb(160, 150, 190);
    scenery::Mountains(c, mid);
    scenery::SnowGround(c, 63, 352, Rgb(110, 112, 160), Rgb(140, 144, 190), 0);
    for (int i = 0; i < 70; ++i) {
        // The spread is about eleven times wider than high, 90 against 8, which makes the lights a
        // flat cluster on the snow around (320, 372).
        double x = 320 + rng.Gauss() * 90, y = 372 + rng.Gauss() * 8;
        c.Ellipse(x, y, 1, 1, Rgb(255, 214, 150));
        c.Glow(x, y, 8, Rgb(255, 170, 80), 0.35);
    }
    for (int i = 0; i < 9; ++i) {
        double x = rng.Range(0, W);
        // Painted after the lights, so the trees stand in front of them. Feet between 470 and 490
        // and heights of 80 to 140 put the tops between y 330 and 410.
        scenery::Fir(c, x, 470 + rng.Range(0, 20), rng.Range(80, 140), Rgb(14, 22, 34),
                     Rgb(150, 150, 196));
    }
    constexpr double ROOM = 600;
    CentredLine(c, bold, 120, 24, words.title, 320, 40, ROOM, Rgb(255, 250, 240), 4,
                Rgb(20, 20, 60), 0.6);
    CentredLine(c, regular, 26, 12, words.place, 320, 185, ROOM, Rgb(255, 236, 220), 2,
                Rgb(20, 20, 60), 0.6);
    pixels_c p = c.Resolve();
    scenery::Finish(p, 901, 0.008, 0.3, {1, 1, 1});
    return p;
}

namespace {

// One worker at the bench; swing 0 (hammer up) to 2 (hammer down on the chip).
void Worker(canvas_c& c, double x, double benchY, int swing, rgb_t overall, bool facingLeft) {
    // Offsets multiplied by s are mirrored, so one set of numbers serves both directions.
    double s = facingLeft ? -1 : 1;
    rgb_t skin = Rgb(236, 190, 150), dark = Rgb(20, 16, 24);
    // Body and head: round cartoon shapes with a dark rim.
    c.Ellipse(x, benchY - 60, 44, 70, dark);
    // Dark rims come from painting a shape in dark first and then again 3 pixels smaller in its
    // own colour. The body reaches 10 pixels below benchY, so the bench has to be painted after
    // the worker.
    c.Ellipse(x, benchY - 60, 41, 67, overall);
    c.Rect(x - 30, benchY - 110, x + 30, benchY - 70, ScaleRgb(overall, 0.85));
    c.Ellipse(x, benchY - 150, 34, 34, dark);
    c.Ellipse(x, benchY - 150, 31, 31, skin);
    c.Ellipse(x + s * 10, benchY - 158, 5, 7, Rgb(255, 255, 255));
    c.Ellipse(x + s * 12, benchY - 157, 2.5, 3.5, dark);
    c.Ellipse(x - s * 6, benchY - 158, 5, 7, Rgb(255, 255, 255));
    c.Ellipse(x - s * 4, benchY - 157, 2.5, 3.5, dark);
    c.Line(x - 8, benchY - 134, x + 8, benchY - 134 + (swing == 2 ? 4 : 0), 3, dark);
    // A yellow safety helmet with its brim.
    c.RoundRect(x - 32, benchY - 190, x + 32, benchY - 170, 8, Rgb(240, 200, 40));
    c.Rect(x - 32 * s, benchY - 178, x + 44 * s, benchY - 171, Rgb(205, 165, 30));
    double angles[3] = {-2.3, -1.3, -0.15};
    // y grows downwards, so negative angles point up: -2.3 is up and behind the worker, -1.3
    // nearly upright, -0.15 almost level in front. swing picks the entry directly and must be 0, 1
    // or 2.
    double a = angles[swing];
    double sx = x + s * 28, sy = benchY - 100;
    double hx = sx + s * 56 * fm::Cos(a), hy = sy + 56 * fm::Sin(a);
    c.Line(sx, sy, hx, hy, 16, dark);
    c.Line(sx, sy, hx, hy, 12, overall);
    c.Ellipse(hx, hy, 9, 9, skin);
    // The hammer: handle along the arm's direction, head across it.
    double ha = a - 0.35;
    // The handle is turned 0.35 radians further back than the arm, so the two don't form one
    // straight line.
    double tx = hx + s * 62 * fm::Cos(ha), ty = hy + 62 * fm::Sin(ha);
    c.Line(hx, hy, tx, ty, 8, Rgb(140, 90, 40));
    // A unit vector at right angles to the handle, mirrored like the rest. The head reaches 18
    // pixels along it each way, and 9 back and 11 forward along the handle, giving a block of 36
    // by 20.
    double px = -fm::Sin(ha) * s, py = fm::Cos(ha);
    c.Polygon({{tx + px * 18 - s * fm::Cos(ha) * 9, ty + py * 18 - fm::Sin(ha) * 9},
               {tx + px * 18 + s * fm::Cos(ha) * 11, ty + py * 18 + fm::Sin(ha) * 11},
               {tx - px * 18 + s * fm::Cos(ha) * 11, ty - py * 18 + fm::Sin(ha) * 11},
               {tx - px * 18 - s * fm::Cos(ha) * 9, ty - py * 18 - fm::Sin(ha) * 9}},
              Rgb(120, 124, 136));
}

// Squash flattens only the body: at width 60 it is 15 high at 1.0 and 9 at 0.6. The legs keep
// their size and go first, so the body hides their tops and 5 pixels show below it.
void Chip(canvas_c& c, double x, double y, double w, double squash) {
    double h = w * 0.25 * squash;
    for (int i = 0; i < 6; ++i) {
        double px = x - w / 2 + w * (i + 0.5) / 6;
        c.Rect(px - 2, y - 1, px + 2, y + 7, Rgb(210, 200, 160));
    }
    c.RoundRect(x - w / 2, y - h, x + w / 2, y + 2, 3, Rgb(30, 30, 36));
    c.Rect(x - w / 4, y - h * 0.75, x + w / 4, y - h * 0.2, Rgb(150, 120, 60));
}

}  // namespace

// frame must be 0 to 2, because it is also the left worker's swing. The pile at the right holds
// frame + 3 chips, so it grows from three to five and starts again with the loop.
pixels_c GagPicture(int frame) {
    canvas_c c(W, H, 2);
    // The workshop: a warm wall, a window on a snowy night, a shelf of finished chips.
    c.VerticalGradient(40, 330, Rgb(176, 126, 84), Rgb(120, 80, 52));
    c.Rect(60, 70, 200, 180, Rgb(40, 30, 24));
    c.Rect(66, 76, 194, 174, Rgb(24, 36, 80));
    random_c rng(1234);
    for (int i = 0; i < 30; ++i)
        c.Ellipse(rng.Range(66, 194), rng.Range(76, 174), 1.4, 1.4, Rgb(240, 240, 255));
    // The window's bar follows the snowflakes so that they appear behind it.
    c.Rect(128, 76, 132, 174, Rgb(40, 30, 24));
    c.Rect(420, 110, 600, 118, Rgb(90, 60, 36));
    for (int i = 0; i < 6; ++i) Chip(c, 440 + i * 28, 108, 24, 1.0);
    // The two workers swing in turn, standing behind the bench.
    int left = frame, right = (frame + 1) % 3;
    // The right worker is one step ahead: frame 0 gives swings 0 and 1, frame 1 gives 1 and 2,
    // frame 2 gives 2 and 0. The right one strikes in frame 1, the left in frame 2, and never both
    // together.
    Worker(c, 170, 340, left, Rgb(125, 130, 140), false);
    Worker(c, 470, 340, right, Rgb(205, 115, 45), true);
    // The bench covers the lower ends of both bodies, which reach down to y 350.
    c.Rect(0, 330, W, 450, Rgb(96, 64, 40));
    c.Rect(0, 330, W, 346, Rgb(140, 96, 60));
    c.Rect(250, 312, 390, 332, Rgb(70, 72, 84));
    c.Rect(280, 300, 360, 312, Rgb(100, 104, 118));
    Chip(c, 320, 298, 60, left == 2 || right == 2 ? 0.6 : 1.0);
    if (left == 2 || right == 2) {
        // The sparks start 28 pixels from the chip's centre, on the side of the worker who
        // strikes.
        double sx = left == 2 ? 292 : 348;
        for (int k = 0; k < 8; ++k) {
            double a = k * fm::PI / 4 + 0.3;
            // The ray ends lie on an ellipse of 26 by 18 raised by 10 pixels, so the burst leans
            // upwards. The extra 0.3 radians turns the star off the level and upright directions.
            c.Line(sx, 290, sx + 26 * fm::Cos(a), 290 + 18 * fm::Sin(a) - 10, 3, Rgb(255, 230, 80));
        }
        c.Glow(sx, 290, 60, Rgb(255, 220, 120), 0.6);
    }
    // A pile of finished chips grows frame by frame.
    for (int i = 0; i <= frame + 2; ++i) Chip(c, 560 - (i % 2) * 10, 326 - i * 9, 40, 1.0);
    // Dark bands for the page's two captions.
    c.Rect(0, 0, W, 40, Rgb(6, 6, 10));
    c.Rect(0, 450, W, H, Rgb(6, 6, 10));
    return c.Resolve();
}
