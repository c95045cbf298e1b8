// The report builder's parts: the code page and the wrapping of texts, the font's measure,
// the modules' formats, report.dat's bytes and the manifest's defaults.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "gfx/tga.h"
#include "io/memfile.h"
#include "reportbuild/build.h"
#include "reportbuild/manifest.h"
#include "reportbuild/reportwriter.h"
#include "reportbuild/songs.h"
#include "reportbuild/text.h"
#include "tests/io/archives.h"
#include "tests/music/modules.h"
#include "tests/tools/reportfolder.h"

namespace {

// Every letter 10 px, the space 5; the seven letters of the show's font beyond ASCII too.
fontmetrics_t EvenFont() {
    // The 256 entries are indexed by code page code, so a text's width is the sum over its bytes;
    // "aaaa aaaa" comes to 40 + 5 + 40 = 85.
    fontmetrics_t f;
    // The counter is an int because a uint8_t could never reach 256 and the loop would not end.
    // Codes without a glyph get an advance of 0.
    for (int c = 0; c < 256; ++c) f.advance[c] = GlyphOfCode(static_cast<uint8_t>(c)) ? 10 : 0;
    // Set after the loop, which would otherwise overwrite it.
    f.advance[' '] = 5;
    return f;
}

TEST(ReportText, CodePageTableIsOneToOne) {
    // The walk starts at 0x20 because control codes have no place in the table; the tab below
    // gives -1. If two codes shared a character, Cp437Code could return just one of them and the
    // way back would fail for the other.
    for (int code = 0x20; code <= 0xFF; ++code) {
        const char32_t c = Cp437Character(static_cast<uint8_t>(code));
        ASSERT_NE(c, 0u) << code;
        EXPECT_EQ(Cp437Code(c), code) << code;
    }
    EXPECT_EQ(Cp437Code(U'\u00E9'), 0x82);
    EXPECT_EQ(Cp437Code(U'\u2593'), 0xB2);
    // A character outside the page gives -1, which no code from 0 to 255 can be mistaken for.
    EXPECT_EQ(Cp437Code(U'\u20AC'), -1);
    EXPECT_EQ(Cp437Code(U'\t'), -1);
}

TEST(ReportText, ConvertsToTheFontsCharacters) {
    struct tcase {
        std::string utf8;
        bool lines;
        std::string out;    // when it converts
        std::string error;  // a piece of the reason when it does not
    };
    // The \xE1 literal is split before its e because a hex escape takes in each hex digit that
    // follows, and \xE1e would not fit a char. The refusals differ in kind: é has a code (0x82)
    // but no glyph in this font, the euro sign has no code at all, \xC3 is a lead byte with
    // nothing after it, and \xC0\xAF is an overlong form of the slash.
    const tcase cases[] = {
        {"Gr\u00FCner Fels, Stra\u00DFe", false,
         "Gr\x81ner Fels, Stra\xE1"
         "e",
         ""},
        {"\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC", false, "\x8E\x99\x9A\x84\x94\x81", ""},
        {"two\nlines\n", true, "two\nlines\n", ""},
        {"windows\r\nline", true, "windows\nline", ""},
        {"two\nlines", false, "", "one line"},
        {"caf\u00E9", false, "", "cannot draw '\u00E9' (U+00E9)"},
        {"\u2302", false, "", "cannot draw"},  // code 127 would show an a umlaut
        {"5 \u20AC", false, "", "'\u20AC' (U+20AC) is not a character of code page 437"},
        {"tab\there", false, "", "U+0009 is not a character"},
        {"bad \xC3", false, "", "not UTF-8"},
        {"bad \xC0\xAF", false, "", "not UTF-8"},
    };
    const fontmetrics_t font = EvenFont();
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string out, error;
        const bool ok = ToShowText(c.utf8, font, c.lines, out, error);
        // A case without a reason has to convert, so each row fills in either out or error.
        EXPECT_EQ(ok, c.error.empty()) << error;
        if (ok) {
            EXPECT_EQ(out, c.out);
        }
        if (!ok) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

// Wrapping turns one space into a newline and leaves the other characters alone. In "a aaaa  aaaa"
// at 60 px, the text up to and including the first of the double spaces is 10 + 5 + 40 + 5 = 60
// and still fits, so the second space becomes the break and the first stays at the end of the
// line.
TEST(ReportText, WrapsOnlyWhatIsTooWide) {
    struct wcase {
        std::string in;
        int width;
        std::string out;  // "" when it fails
    };
    // "aaaa" is 40 px, a space 5.
    const wcase cases[] = {
        {"aaaa aaaa", 85, "aaaa aaaa"},             // exactly the box
        {"aaaa aaaa", 84, "aaaa\naaaa"},            // one pixel less
        {"aa  aa\n\naa\n", 100, "aa  aa\n\naa\n"},  // kept as written
        {"aaaa aaaa aaaa aaaa", 90, "aaaa aaaa\naaaa aaaa"},
        {"aaaa aa aaaaaaa", 90, "aaaa aa\naaaaaaa"},  // the last space that fits
        {"a aaaa  aaaa", 60, "a aaaa \naaaa"},        // only the one space becomes a break
        {"aaaaaaaaaa a", 90, ""},                     // a word wider than the box
    };
    const fontmetrics_t font = EvenFont();
    for (const wcase& c : cases) {
        SCOPED_TRACE(c.in + " in " + std::to_string(c.width));
        std::string out, error;
        const bool ok = WrapText(c.in, font, c.width, out, error);
        // An empty out stands for failure here, so this table cannot hold a text that wraps to
        // nothing.
        EXPECT_EQ(ok, !c.out.empty());
        if (ok) {
            EXPECT_EQ(out, c.out);
        }
        if (ok) {
            EXPECT_LE(WidestLine(out, font), c.width);
        }
    }
    // A newline ends a line and does not begin another, so "a\n" is one line and "a\n\n" is two,
    // the second of them empty.
    EXPECT_EQ(CountLines(""), 0);
    EXPECT_EQ(CountLines("a\n"), 1);
    EXPECT_EQ(CountLines("a\n\n"), 2);
    EXPECT_EQ(CountLines("a\nb\nc\nd"), 4);
}

// The builder measures font.tga as the show does, code by code.
TEST(ReportText, MeasuresTheFontAsTheShowDoes) {
    const std::filesystem::path sheet = std::string(KW3_BINARY_DIR) + "/content/font.tga";
    if (!std::filesystem::exists(sheet)) GTEST_SKIP() << "no generated content in this build";
    const std::vector<uint8_t> tga = fixture::ReadFile(sheet);
    fontmetrics_t font;
    std::string error;
    ASSERT_TRUE(MeasureFontTGA(tga, font, error)) << error;

    memfile file;
    ASSERT_EQ(file.open(tga.data(), static_cast<int32_t>(tga.size())), 0);
    // The show's own loader gets the same bytes and fills the globals glyphIndex and glyphWidth,
    // which the loop then compares with the builder's figures.
    SetFontImage(LoadTGA(file));
    ASSERT_NE(fontImage, nullptr);
    for (int code = 0; code < 256; ++code) {
        if (code == 127) continue;  // the show's own quirk, which the builder refuses
        EXPECT_EQ(GlyphOfCode(static_cast<uint8_t>(code)), glyphIndex[code]) << code;
        EXPECT_EQ(font.advance[code], glyphWidth[code]) << code;
    }
    // Releases the show's global font, so it has to come after the loop that reads its tables.
    FreeFont();
    EXPECT_EQ(font.advance[127], 0);
    // Two tables full of zeros would agree in the loop above; this makes sure that real widths
    // were measured.
    EXPECT_GT(font.Width("Harbour"), 40);

    std::vector<uint8_t> cut(tga.begin(), tga.begin() + 1000);
    EXPECT_FALSE(MeasureFontTGA(cut, font, error));
}

TEST(ReportText, TimeFromTheExifDate) {
    // The weekday is worked out from the date, as EXIF holds none. Seconds are dropped and not
    // rounded, so 23:05:59 gives 23:05, and 29 February 2000 counts as a real day because 2000
    // divides by 400.
    EXPECT_EQ(SlideTimeFromExif("2024:05:17 11:40:07"), "Friday, 11:40");
    EXPECT_EQ(SlideTimeFromExif("2000:02:29 23:05:59"), "Tuesday, 23:05");
    EXPECT_EQ(SlideTimeFromExif("1999:12:31 00:00:00"), "Friday, 00:00");
    // A month out of range, a missing time and an empty string each give an empty result, not an
    // error.
    EXPECT_EQ(SlideTimeFromExif("2024:13:01 10:00:00"), "");
    EXPECT_EQ(SlideTimeFromExif("2024:05:17"), "");
    EXPECT_EQ(SlideTimeFromExif(""), "");
}

TEST(ReportSongs, FormatComesFromTheBytes) {
    songformat_t format{};
    std::string error;
    ASSERT_TRUE(IdentifySong(testmodules::MakeS3M(), format, error)) << error;
    EXPECT_EQ(format, songformat_t::S3M);
    ASSERT_TRUE(IdentifySong(testmodules::MakeMOD(), format, error)) << error;
    EXPECT_EQ(format, songformat_t::MOD);
    ASSERT_TRUE(IdentifySong(testmodules::MakeXM(), format, error)) << error;
    EXPECT_EQ(format, songformat_t::XM);
    EXPECT_STREQ(SongExtension(songformat_t::IT), "IT");
    ASSERT_TRUE(IdentifySong(testmodules::MakeIT(), format, error)) << error;
    EXPECT_EQ(format, songformat_t::IT);

    // 4000 bytes reach well past offset 1080, where a MOD carries its mark, so the refusal cannot
    // come from shortness alone.
    const std::vector<uint8_t> text(4000, 'x');
    EXPECT_FALSE(IdentifySong(text, format, error));
    EXPECT_FALSE(IdentifySong({}, format, error));
    // A header the library recognises, with the module's body cut away.
    std::vector<uint8_t> cut = testmodules::MakeXM();
    cut.resize(100);
    EXPECT_FALSE(IdentifySong(cut, format, error));
}

TEST(ReportWriter, MemberBytesFollowTheFormat) {
    reportdata_t r;
    r.title = "T";
    r.songs = {"SONG1.S3M", "SONG2.IT"};
    // Song numbers count from 0 here, so 1 means SONG2.IT.
    r.creditsSong = 1;
    // Two chapters take three entries: the first slide of each, then the number of slides as an
    // end mark. Chapter i runs from entry i up to, but not including, entry i + 1.
    r.chapterStarts = {0, 1, 2};
    r.slides = {{"P001.JPG", "H\nF", "C", 0}, {"P002.JPG", "", "D\n", 1}};
    r.credits = {{-1, 0, "A"}, {200, 2, "B"}};
    // Numbers of two bytes go low byte first: 9, 0 stands before the nine characters of SONG1.S3M,
    // and the credit's -1 becomes 0xFF, 0xFF. Texts carry their length and no terminator, and a
    // newline counts as one byte, so "H\nF" has length 3.
    const std::vector<uint8_t> expect = {
        'K',  'W', '3', 'R', 1,   0,   1,   0,   'T',                  // magic, version, title
        2,    9,   0,   'S', 'O', 'N', 'G', '1', '.',  'S', '3', 'M',  // songs
        8,    0,   'S', 'O', 'N', 'G', '2', '.', 'I',  'T',            //
        1,    2,   2,   0,   0,   0,   1,   0,   2,    0,              // credits song, chapters
        8,    0,   'P', '0', '0', '1', '.', 'J', 'P',  'G', 3,   0,   'H',
        '\n', 'F', 1,   0,   'C', 0,   8,   0,   'P',  '0', '0', '2', '.',
        'J',  'P', 'G', 0,   0,   2,   0,   'D', '\n', 1,   2,   0,   0xFF,
        0xFF, 0,   0,   1,   0,   'A', 200, 0,   2,    0,   1,   0,   'B'};
    EXPECT_EQ(WriteReportMember(r), expect);

    struct bad_t {
        const char* what;
        void (*spoil)(reportdata_t&);
    };
    const bad_t bad[] = {
        {"no songs", [](reportdata_t& d) { d.songs.clear(); }},
        {"credits song", [](reportdata_t& d) { d.creditsSong = 2; }},
        {"empty chapter",
         [](reportdata_t& d) {
             // The second chapter would run from slide 2 to slide 2 and hold nothing.
             d.chapterStarts = {0, 2, 2};
         }},
        {"table short of the slides",
         [](reportdata_t& d) {
             // The end mark says 1 while there are two slides, so the last slide would belong to
             // no chapter.
             d.chapterStarts = {0, 1};
         }},
        {"slide song", [](reportdata_t& d) { d.slides[1].song = 2; }},
        {"no credits", [](reportdata_t& d) { d.credits.clear(); }},
    };
    for (const bad_t& b : bad) {
        // A fresh copy for each case keeps the faults apart, so every throw answers to one spoiled
        // field.
        reportdata_t d = r;
        b.spoil(d);
        EXPECT_THROW(WriteReportMember(d), std::invalid_argument) << b.what;
    }
}

TEST(ReportManifest, DefaultsAndPlaces) {
    // The second argument is the name that messages begin with; the manifest itself is passed as
    // text.
    const manifest_t m = ParseManifest(reportfolder::MANIFEST, "r/report.toml");
    EXPECT_EQ(m.title.value, "Test Report");
    ASSERT_EQ(m.chapters.size(), 2u);
    const manifestslide_t& last = m.chapters[1].slides[0];
    // The manifest counts songs from 1 and the parsed form from 0, so the chapter's song = 2
    // arrives as 1.
    EXPECT_EQ(last.song, 1);  // the chapter's
    EXPECT_TRUE(last.contain);
    EXPECT_FALSE(last.time.has_value());
    EXPECT_EQ(last.caption.at.line, 24);
    // Keys in messages count from 1 as well: chapters[1].slides[0] is chapter[2].slide[1].
    EXPECT_EQ(last.caption.at.key, "chapter[2].slide[1].caption");
    EXPECT_FALSE(m.chapters[0].slides[0].contain);
    EXPECT_EQ(m.creditsSong, 1);

    // The new key goes in right after the songs line, ahead of the first [[chapter]], because in
    // TOML a key after that header would belong to the chapter.
    const std::string three = reportfolder::Edit(
        "\"music/tune.xm\"]", "\"music/tune.xm\", \"a.it\", \"b.it\"]\ncredits_song = 4");
    EXPECT_EQ(ParseManifest(three, "f").creditsSong, 3);
    // Without the key the default is not simply the last song: four songs give 2, not 3. The
    // slides here use songs 0 and 1, and 2 is the first one left over.
    EXPECT_EQ(ParseManifest(reportfolder::Edit("credits_song = 4\n", "", three), "f").creditsSong,
              2);
    try {
        ParseManifest(reportfolder::Edit("\"contain\"", "\"stretch\""), "r/report.toml");
        ADD_FAILURE() << "fit = \"stretch\" was taken";
    } catch (const reporterror_c& e) {
        EXPECT_STREQ(e.what(),
                     "r/report.toml:25: chapter[2].slide[1].fit: \"stretch\": \"cover\" or "
                     "\"contain\"");
    }
}

}  // namespace
