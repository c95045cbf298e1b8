#include "gfx/font.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/errorlog.h"
#include "gfx_helpers.h"
#include "io/binfpaq.h"
#include "support/testdir.h"

namespace {

constexpr int FONT_W = 12;

uint32_t GlyphColour(int glyph) {
    return 0xFF004080u | uint32_t(glyph) << 16;
}
// An opaque glyph pixel over the black test destination comes out one step darker.
uint32_t DrawnColour(int glyph) {
    return GlyphColour(glyph) - 0xFF010101u;
}

// A font picture whose glyph g is a solid block widths[code] wide, in a colour naming g.
// Every other band holds pixels of alpha 0 only, so it measures 0.
image_c* MakeFont(const std::map<int, int>& widths, int height = FONT_GLYPHS * FONT_LINE_HEIGHT) {
    image_c* font = new image_c(FONT_W, height, 32);
    Fill(*font, 0x00FFFFFF);
    for (const auto& [code, w] : widths) {
        const int g = glyphIndex[code];
        for (int y = (g - 1) * FONT_LINE_HEIGHT; y < g * FONT_LINE_HEIGHT && y < height; ++y)
            for (int x = 0; x < w; ++x) SetPixel(*font, x, y, GlyphColour(g));
    }
    return font;
}

class Font : public testing::Test {
  protected:
    void SetUp() override {
        NeedBlendTables();
        ResetErrorLog();
        SetFontImage(MakeFont({{'A', 5}, {'B', 7}, {'a', 3}, {'b', 4}, {127, 8}, {0x9A, 12}}));
    }
    void TearDown() override { FreeFont(); }
};

TEST_F(Font, GlyphIndexTable) {
    struct Case {
        int code, glyph;
    } cases[] = {{'!', 1},   {'A', 33},  {127, 95},   {0x84, 95},  {0x94, 96}, {0x81, 97},
                 {0xE1, 98}, {0x8E, 99}, {0x99, 100}, {0x9A, 101}, {' ', 0},   {10, 0},
                 {13, 0},    {128, 0},   {255, 0},    {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(glyphIndex[c.code], c.glyph) << c.code;
}

TEST_F(Font, WidthsComeFromTheRightmostColumnWithAlpha) {
    struct Case {
        int code, width;
    } cases[] = {{'A', 5},   {'B', 7}, {127, 8}, {0x84, 8},  // shares the glyph of 127
                 {0x9A, 12},  // the last band, as wide as the picture
                 {'Z', 0},    // coloured but wholly transparent
                 {' ', 6},   {10, 0},  {9, 0},   {200, 0}};
    for (const auto& c : cases) EXPECT_EQ(glyphWidth[c.code], c.width) << c.code;
    EXPECT_EQ(ErrorLogCount(), 0);
}

TEST_F(Font, MeasureText) {
    struct Case {
        const char* text;
        int w, h;
    } cases[] = {
        {"", 0, 0},      {"\n", 0, 20},          {"A\nBB", 14, 40}, {"AAA\nB", 15, 40},
        {"A\n", 5, 20},  {"A\n\t\r\x01", 5, 20},  // a last line without glyphs adds no height
        {"a b", 13, 20}, {"\n\nA", 5, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        point_c result(-7, -7);
        const point_c returned = MeasureText(result, c.text);
        EXPECT_EQ(result.x, c.w);
        EXPECT_EQ(result.y, c.h);
        EXPECT_EQ(returned.x, c.w);
        EXPECT_EQ(returned.y, c.h);
    }
}

// What one row of the destination shows, as glyph numbers (0 for untouched).
std::string Row(const surface_c& s, int y) {
    std::string out;
    for (int x = 0; x < s.width; ++x) {
        const uint32_t p = PixelAt(s, x, y);
        out += p == 0                              ? '.'
               : p == DrawnColour(glyphIndex['a']) ? 'a'
               : p == DrawnColour(glyphIndex['b']) ? 'b'
               : p == DrawnColour(glyphIndex['A']) ? 'A'
               : p == DrawnColour(glyphIndex[127]) ? '~'
                                                   : '?';
    }
    return out;
}

TEST_F(Font, DrawTextAdvancesAndBreaksLines) {
    image_c dst(24, 45, 32);
    Fill(dst, 0);
    dst.dirty.x1 = -1;
    DrawText(&dst, 1, 2, "a b\n\x7F\x84\rA");
    EXPECT_EQ(Row(dst, 2), ".aaa......bbbb..........");
    EXPECT_EQ(Row(dst, 21), ".aaa......bbbb..........");
    EXPECT_EQ(Row(dst, 22), ".~~~~~~~~~~~~~~~~AAAAA..");
    EXPECT_EQ(Row(dst, 41), ".~~~~~~~~~~~~~~~~AAAAA..");
    EXPECT_EQ(Row(dst, 42), "........................");
    EXPECT_EQ(Row(dst, 1), "........................");
    EXPECT_EQ(dst.dirty.x1, 1);
    EXPECT_EQ(dst.dirty.y1, 2);
    EXPECT_EQ(dst.dirty.x2, 22);
    EXPECT_EQ(dst.dirty.y2, 42);
}

TEST_F(Font, DrawTextClips) {
    struct Case {
        const char* name;
        int x, y, cx1, cy1, cx2, cy2;
        const char* row;  // row 5 of the destination
        int dirtyX1;      // -1: nothing drawn
    } cases[] = {
        {"negative x", -2, 0, -1, -1, -1, -1, "abbbbbbbb.....", 0},
        {"clip rectangle", 0, 0, 2, 0, 9, 10, "..abbbbbb.....", 2},
        {"wholly left", -20, 0, -1, -1, -1, -1, "..............", -1},
        {"above the clip", 0, -30, -1, -1, -1, -1, "..............", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        image_c dst(14, 10, 32);
        Fill(dst, 0);
        dst.dirty.x1 = -1;
        DrawText(&dst, c.x, c.y, "abb", c.cx1, c.cy1, c.cx2, c.cy2);
        EXPECT_EQ(Row(dst, 5), c.row);
        EXPECT_EQ(dst.dirty.x1, c.dirtyX1);
    }
}

// The way text was drawn before lines were blended as whole rows: every glyph its own
// transparent blit. Drawing a line at once must give the same pixels and dirty box.
void DrawTextGlyphByGlyph(surface_c* destination, int32_t x, int32_t y, const char* text,
                          int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2) {
    if (cx1 == -1) cx1 = 0;
    if (cy1 == -1) cy1 = 0;
    if (cx2 == -1) cx2 = destination->width;
    if (cy2 == -1) cy2 = destination->height;
    const int32_t startX = x;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == 10) {
            x = startX;
            y += FONT_LINE_HEIGHT;
            continue;
        }
        const int32_t glyph = glyphIndex[*p], w = glyphWidth[*p];
        if (glyph != 0 && w != 0) {
            destination->BlitTransparent(x, y, fontImage, 0, (glyph - 1) * FONT_LINE_HEIGHT, w,
                                         FONT_LINE_HEIGHT, cx1, cy1, cx2, cy2);
        }
        x += w;
    }
}

uint32_t Scramble(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    return v ^ (v >> 16);
}

// Glyphs of every width from 1 to the picture's, antialiased: alpha 0 (also inside a glyph),
// below and at the 16-bit key's threshold of 64, half and full, over scrambled colours. Each
// band leaves its top and bottom rows empty, as letters do, has a row of one faint pixel
// below and above the letter, and its last column holds alpha so the glyph measures the
// width it was made with.
image_c* MakeAntialiasedFont(int width, int height) {
    static const uint32_t alphas[] = {0, 0, 1, 63, 64, 128, 200, 255, 255, 255};
    image_c* font = new image_c(width, height, 32);
    for (int y = 0; y < height; ++y) {
        const int g = y / FONT_LINE_HEIGHT, row = y % FONT_LINE_HEIGHT;
        // The last band is as wide as the picture: copying its last rows must not read
        // past the picture's end.
        const int w = g == FONT_GLYPHS - 1 ? width : 1 + g % width;
        for (int x = 0; x < width; ++x) {
            const uint32_t r = Scramble(uint32_t(y * width + x));
            uint32_t alpha = alphas[r % 10];
            if (x >= w || row < 2 || row > 16) alpha = 0;
            if (x == w - 1 && row == 9) alpha = 255;
            // Rows that only one faint pixel keeps from being left out.
            if (row == 2 || row == 16) alpha = x == g % w ? alphas[3 + g % 3] - (row == 16) : 0;
            SetPixel(*font, x, y, alpha << 24 | (r >> 8 & 0xFFFFFF));
        }
    }
    return font;
}

// What a text's drawing leaves: every byte of the destination and its dirty box.
struct drawn_t {
    std::vector<uint8_t> pixels;
    rect_c dirty;
};

drawn_t DrawnBy(void (*draw)(surface_c*, int32_t, int32_t, const char*, int32_t, int32_t, int32_t,
                             int32_t),
                int bpp, int x, int y, const char* text, const int (&clip)[4]) {
    image_c dst(61, 47, bpp);
    const size_t bytes = size_t(dst.width) * dst.height * dst.bytesPerPixel;
    for (size_t i = 0; i < bytes; ++i) dst.pixels[i] = static_cast<uint8_t>(Scramble(i) >> 5);
    dst.dirty.x1 = -1;
    draw(&dst, x, y, text, clip[0], clip[1], clip[2], clip[3]);
    return {std::vector<uint8_t>(dst.pixels, dst.pixels + bytes), dst.dirty};
}

void DrawTextWithDefaults(surface_c* d, int32_t x, int32_t y, const char* text, int32_t cx1,
                          int32_t cy1, int32_t cx2, int32_t cy2) {
    DrawText(d, x, y, text, cx1, cy1, cx2, cy2);
}

// Texts, positions and clip rectangles that cut glyphs at every edge, over fonts narrow,
// usual and wide, with and without a short last band, into every depth; some widths set by
// hand make glyphs overlap (a negative width blits the whole picture width and steps back)
// or advance further than they draw.
TEST(FontLines, DrawTextMatchesGlyphByGlyphBlits) {
    NeedBlendTables();
    const char* const texts[] = {
        "Wie\x84 \x94\x81\xE1 OK\n\t  ~!\rzz\n\x8E\x99\x9A\x9A",
        "\n\nabc  defghijklmnopqrstuvwxyz0123456789",
        "AB\x01"
        "CD\n",
        "mmmm",
        "\x9A",  // the last band alone
    };
    struct Position {
        int x, y;
        int clip[4];
    } const positions[] = {
        {3, 2, {-1, -1, -1, -1}},     {-5, -9, {-1, -1, -1, -1}},  // left and top
        {40, 30, {-1, -1, -1, -1}},                                // right and bottom
        {-30, 10, {4, 5, 33, 29}},                                 // a clip rectangle
        {0, 0, {7, 0, 7, 47}},                                     // an empty clip
        {2, 3, {0, 0, 3, 4}},                                      // one glyph edge
        {-1000, 5, {-1, -1, -1, -1}}, {61, 47, {-1, -1, -1, -1}},  // wholly outside
        {0, -19, {-1, -1, -1, -1}},                                // one row left
        {5, -20, {-1, -1, -1, -1}},   {5, -40, {-1, -1, -1, -1}},  // touching the top, no row in
    };
    struct FontCase {
        int width, height;
    } const fonts[] = {
        {16, FONT_GLYPHS * FONT_LINE_HEIGHT},
        {23, FONT_GLYPHS * FONT_LINE_HEIGHT - 7},  // the last band 13 rows high
        {5, FONT_GLYPHS * FONT_LINE_HEIGHT},
    };
    for (const FontCase& f : fonts) {
        for (const bool handSet : {false, true}) {
            SetFontImage(MakeAntialiasedFont(f.width, f.height));
            if (handSet) {
                glyphWidth['b'] = -3;
                glyphWidth['d'] = f.width + 9;
                glyphWidth['O'] = 2;
                glyphWidth[1] = 4;
            }
            for (const int bpp : {32, 16, 15}) {
                for (const char* text : texts) {
                    for (const Position& at : positions) {
                        SCOPED_TRACE(testing::Message()
                                     << "font " << f.width << "x" << f.height
                                     << (handSet ? " widths set by hand" : "") << ", depth " << bpp
                                     << ", at " << at.x << "," << at.y << ", clip " << at.clip[0]
                                     << "," << at.clip[1] << "," << at.clip[2] << "," << at.clip[3]
                                     << ", text " << testing::PrintToString(text));
                        ForEachRowMode([&] {
                            const drawn_t want =
                                DrawnBy(DrawTextGlyphByGlyph, bpp, at.x, at.y, text, at.clip);
                            const drawn_t got =
                                DrawnBy(DrawTextWithDefaults, bpp, at.x, at.y, text, at.clip);
                            EXPECT_TRUE(got.pixels == want.pixels);
                            EXPECT_EQ(got.dirty.x1, want.dirty.x1);
                            EXPECT_EQ(got.dirty.y1, want.dirty.y1);
                            EXPECT_EQ(got.dirty.x2, want.dirty.x2);
                            EXPECT_EQ(got.dirty.y2, want.dirty.y2);
                            EXPECT_EQ(got.dirty.w, want.dirty.w);
                            EXPECT_EQ(got.dirty.h, want.dirty.h);
                        });
                    }
                }
            }
            FreeFont();
        }
    }
}

TEST(FontShort, BandsBeyondAShortPictureMeasureZero) {
    ResetErrorLog();
    SetFontImage(MakeFont({{'!', 4}, {'#', 6}, {'Z', 9}}, 50));  // bands 1, 2 and part of 3
    EXPECT_EQ(glyphWidth['!'], 4);
    EXPECT_EQ(glyphWidth['#'], 6);
    EXPECT_EQ(glyphWidth['Z'], 0);
    ASSERT_EQ(ErrorLogCount(), 1);
    EXPECT_EQ(ErrorLogEntry(0).level, ERR_WARNING);
    FreeFont();
    EXPECT_EQ(fontImage, nullptr);
}

TEST(FontMissing, InitFontLeavesTheLoadersMessageAndNoFont) {
    const testdir_t empty(testdir_t::ENTER);
    ResetErrorLog();
    SetFontImage(MakeFont({{'A', 5}}));
    InitFont();
    EXPECT_EQ(fontImage, nullptr) << "no earlier picture stays on as the font";
    ASSERT_EQ(ErrorLogCount(), 1);
    EXPECT_STREQ(ErrorLogEntry(0).module, "LoadTGA(char*);");
    EXPECT_STREQ(ErrorLogEntry(0).message, "unable to open font.tga");
}

}  // namespace
