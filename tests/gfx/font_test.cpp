#include "gfx/font.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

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
