// The slide table: the photographs and songs in show order, and texts the screen can show.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/font.h"
#include "gfx/tga.h"
#include "report/slides.h"

namespace {

// The two lists run in parallel: entry i of both describes slide first + i, so they must be of
// equal length.
struct chapter_t {
    int32_t first;
    std::vector<const char*> files;
    std::vector<int32_t> songs;
};

TEST(SlideTable, FilesAndSongsInShowOrder) {
    const chapter_t chapters[] = {
        {0,
         {"001.JPG", "002.JPG", "003.JPG", "003a.JPG", "003b.JPG", "005.JPG", "006.JPG", "003c.JPG",
          "004.JPG", "100.JPG"},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
        {10,
         {"101.JPG", "101a.JPG", "102.JPG", "103.JPG", "200.JPG", "201.JPG", "202.JPG", "203.JPG",
          "203a.JPG", "204.JPG", "204a.JPG", "204c.JPG", "204b.JPG", "205.JPG", "206.JPG",
          "207.JPG", "208.JPG", "209.JPG", "210.JPG"},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2}},
        {29,
         {"300.JPG", "301.JPG", "302.JPG", "303.JPG", "304.JPG", "305.JPG", "306.JPG", "307.JPG"},
         {1, 1, 1, 1, 1, 1, 1, 1}},
        {37,
         {"400.JPG", "401.JPG", "401a.JPG", "402.JPG", "403.JPG", "404.JPG", "405.JPG", "406.JPG",
          "407.JPG", "407a.JPG", "408.JPG", "409.JPG", "409a.JPG", "409b.JPG", "410.JPG"},
         {0, 0, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {52, {"501.JPG", "500.JPG", "502.JPG"}, {3, 3, 3}},
        {55,
         {"600.JPG", "601.JPG", "602.JPG", "605.JPG", "606.JPG", "607.JPG", "609.JPG", "608.JPG",
          "603.JPG", "604.JPG"},
         {2, 2, 2, 2, 2, 0, 0, 0, 0, 0}},
    };
    // n runs on across the chapters and is not reset, so an entry too many or too few in one
    // chapter shows up where the next one starts. The lengths 10, 19, 8, 15, 3 and 10 give the
    // starts 0, 10, 29, 37, 52 and 55 and a total of 65.
    int32_t n = 0;
    for (int32_t k = 0; k < CHAPTER_COUNT; ++k) {
        const chapter_t& chapter = chapters[k];
        ASSERT_EQ(chapter.files.size(), chapter.songs.size());
        EXPECT_EQ(chapterTable[k], chapter.first);
        EXPECT_EQ(n, chapter.first);
        for (size_t i = 0; i < chapter.files.size(); ++i, ++n) {
            SCOPED_TRACE("slide " + std::to_string(n));
            EXPECT_STREQ(slideTable[n].file, chapter.files[i]);
            EXPECT_EQ(slideTable[n].song, chapter.songs[i]);
        }
    }
    EXPECT_EQ(n, SLIDE_COUNT);
    // The table has one entry more than there are chapters. It closes the last one, so that
    // chapterTable[k + 1] is the end of chapter k for the last chapter too.
    EXPECT_EQ(chapterTable[CHAPTER_COUNT], SLIDE_COUNT);
}

// Splits at line feeds and keeps empty lines in between: a, two line feeds and b give three lines,
// the middle one empty. An empty text gives no lines at all.
std::vector<std::string> Lines(const char* text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += *p;
        }
    }
    // A trailing line feed closes the last line; it does not open another.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Bytes the font has a glyph for, plus the space and the line feed.
bool FontCanShow(unsigned char c) {
    if (c == '\n' || (c >= 32 && c <= 127)) return true;
    // strchr also finds the terminating zero of its string, so a c of 0 would pass; the caller's
    // loop stops at the end of the text and does not hand one in. Taking c as unsigned char keeps
    // codes above 127 from turning negative in the range test before this.
    return std::strchr("\x84\x94\x81\xE1\x8E\x99\x9A", c) != nullptr;
}

TEST(SlideTable, TextsFitTheirBoxesAndTheFont) {
    int fourLineCaptions = 0;
    for (int32_t n = 0; n < SLIDE_COUNT; ++n) {
        SCOPED_TRACE("slide " + std::to_string(n));
        const slide_t& slide = slideTable[n];
        const auto heading = Lines(slide.heading);
        const auto caption = Lines(slide.caption);
        // The last two slides have no heading. Lines returns nothing for them, so the width check
        // of the heading has no lines to go through.
        if (n == 63 || n == 64) {
            EXPECT_STREQ(slide.heading, "");
        } else {
            EXPECT_GE(heading.size(), 1u);
            EXPECT_LE(heading.size(), 2u);
        }
        for (const auto& line : heading)
            EXPECT_LE(line.size(), size_t{SLIDE_HEADING_WIDTH}) << line;
        EXPECT_GE(caption.size(), 1u);
        EXPECT_LE(caption.size(), 4u);
        if (caption.size() == 4) ++fourLineCaptions;
        for (const auto& line : caption)
            EXPECT_LE(line.size(), size_t{SLIDE_CAPTION_WIDTH}) << line;
        for (const char* text : {slide.heading, slide.caption}) {
            for (const char* p = text; *p; ++p) {
                EXPECT_TRUE(FontCanShow(static_cast<unsigned char>(*p)))
                    << "byte " << static_cast<int>(static_cast<unsigned char>(*p)) << " in "
                    << text;
            }
        }
    }
    EXPECT_EQ(fourLineCaptions, 1);
}

// With the font of the default content every line must be readable where it shows: the
// heading box starts at column 10, and a heading stays inside the left panel that the
// default background draws around it, whose right border is column 187; the caption box
// is 620 wide.
TEST(SlideTable, TextsAreNotCutWithTheDefaultFont) {
    const std::string font = std::string(KW3_BINARY_DIR) + "/content/font.tga";
    if (!std::filesystem::exists(font)) GTEST_SKIP() << "no default content in the build";
    SetFontImage(LoadTGA(font.c_str()));
    ASSERT_NE(fontImage, nullptr);
    constexpr int32_t PANEL_BORDER_X = 187;
    // 187 - 10 = 177 columns, from 10 to 186. A heading 177 wide ends at column 10 + 177 - 1 =
    // 186, just left of the border.
    constexpr int32_t HEADING_VISIBLE = PANEL_BORDER_X - 10;
    constexpr int32_t CAPTION_VISIBLE = 620;
    int32_t widestHeading = 0;
    for (int32_t n = 0; n < SLIDE_COUNT; ++n) {
        SCOPED_TRACE("slide " + std::to_string(n));
        for (const auto& line : Lines(slideTable[n].heading)) {
            point_c size;
            // MeasureText returns the size and also leaves it in its first argument, which the
            // message and the running maximum read afterwards.
            EXPECT_LE(MeasureText(size, line.c_str()).x, HEADING_VISIBLE)
                << line << " reaches column " << 10 + size.x - 1;
            widestHeading = std::max(widestHeading, size.x);
        }
        for (const auto& line : Lines(slideTable[n].caption)) {
            point_c size;
            EXPECT_LE(MeasureText(size, line.c_str()).x, CAPTION_VISIBLE) << line;
        }
    }
    // The rightmost column any heading reaches, for the record.
    RecordProperty("HeadingRightColumn", 10 + widestHeading - 1);
    std::printf("widest heading reaches column %d of the panel's %d\n", 10 + widestHeading - 1,
                PANEL_BORDER_X - 1);
    // The checks in the loops are EXPECTs, which do not leave the test, so the font is freed here
    // even when a line was too wide.
    FreeFont();
}

}  // namespace
