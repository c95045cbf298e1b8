// A built report's tables: read from "report.dat" in the archives, refused whole when any
// field is broken, and the show, its chapter buttons, markers, songs and credits running on
// them; without a report the compiled show stays as it is.
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errorlog.h"
#include "base/options.h"
#include "base/timebase.h"
#include "extras_fixture.h"
#include "gfx/font.h"
#include "input/imagebutton.h"
#include "input/textbox.h"
#include "io/archives.h"
#include "io/binfpaq.h"
#include "music/assetdir.h"
#include "music/music.h"
#include "platform/inputscript.h"
#include "platform/title.h"
#include "report/outro.h"
#include "report/reportbytes.h"
#include "report/reportfile.h"
#include "report/show.h"
#include "report/show_assets.h"
#include "report/show_fixture.h"
#include "report/showloop.h"
#include "report/slides.h"
#include "support/subprocess.h"
#include "support/testdir.h"

namespace {

using testmodules::assetdir_t;
using testmodules::member_t;
using testreport::ReportBytes;
using testreport::reportfields_t;
using testreport::SmallReport;

// Gives only the verdict, for tests that don't care about the tables. The parsed report is thrown
// away, so nothing global changes here.
bool Parses(const std::vector<uint8_t>& bytes) {
    loadedreport_t report;
    return ParseReport(bytes.data(), bytes.size(), report);
}

// Compares addresses for the tables, not contents: the globals must point at the compiled arrays
// themselves, so a report with equal contents would still fail. An empty title stands for no
// report title set.
void ExpectCompiledTables() {
    EXPECT_EQ(slideTable, defaultSlideTable);
    EXPECT_EQ(slideCount, SLIDE_COUNT);
    EXPECT_EQ(chapterTable, defaultChapterTable);
    EXPECT_EQ(chapterCount, CHAPTER_COUNT);
    EXPECT_EQ(musicFiles, defaultMusicFiles);
    EXPECT_EQ(musicFileCount, SONG_COUNT);
    EXPECT_EQ(creditsTable, defaultCreditsTable);
    EXPECT_EQ(creditCount, CREDITS_ROWS);
    EXPECT_EQ(creditsScrollEnd, CREDITS_SCROLL_END);
    EXPECT_EQ(creditsSong, CREDITS_SONG);
    EXPECT_EQ(machine::Title(), "");
}

// Turns each log entry into one string, "level module: message", so a test can compare the whole
// log at once. A failed load gives "2 LoadReport(): report.dat is corrupted!", where the brackets
// belong to the module name.
std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < ErrorLogCount(); ++i) {
        const logentry_t& e = ErrorLogEntry(i);
        lines.push_back(std::to_string(e.level) + " " + e.module + ": " + e.message);
    }
    return lines;
}

// Follows the sample report through the writer and the parser, checking entries from the middle
// and the end of the lists. A field read at the wrong width would shift everything after it and
// show up in the credits, which are written last.
TEST(ReportParse, ReadsTheTablesIntoTheShowsOwnRecords) {
    loadedreport_t report;
    const std::vector<uint8_t> bytes = ReportBytes(SmallReport());
    ASSERT_TRUE(ParseReport(bytes.data(), bytes.size(), report));
    EXPECT_STREQ(report.title,
                 "A Week at the C\x94"
                 "ast");
    ASSERT_EQ(report.songs.size(), 3u);
    EXPECT_STREQ(report.songs[1], "SONG2.MOD");
    EXPECT_EQ(report.creditsSong, 1);
    // Four entries for three chapters: the last is the slide count, so chapter i covers the slides
    // from entry i up to, but not including, entry i + 1.
    EXPECT_EQ(report.chapters, (std::vector<int32_t>{0, 3, 5, 7}));
    ASSERT_EQ(report.slides.size(), 7u);
    EXPECT_STREQ(report.slides[6].file, "P007.JPG");
    EXPECT_STREQ(report.slides[6].heading, "S6 Harbour\nFriday, 11:40");
    EXPECT_STREQ(report.slides[6].caption, "Caption of slide 6\n") << "a last line break stays";
    EXPECT_EQ(report.slides[4].song, 2);
    ASSERT_EQ(report.credits.size(), 5u);
    EXPECT_STREQ(report.credits[3].text, "AA");
    EXPECT_EQ(report.credits[3].x, 200);
    // An advance of 0 keeps a row on the line of the row before it; here "AA" at x 200 stands
    // beside "AAA" at x 100.
    EXPECT_EQ(report.credits[3].advance, 0);
    EXPECT_EQ(report.credits[4].advance, 3);
}

// Tries every length from 0 to one byte short of the whole. The longest cut lacks just the final
// letter of the last credit, so the parser has to check the bounds of the last text as well as
// those of the header.
TEST(ReportParse, EveryCutOfTheMemberIsCorrupt) {
    const std::vector<uint8_t> bytes = ReportBytes(SmallReport());
    for (size_t size = 0; size < bytes.size(); ++size) {
        loadedreport_t report;
        EXPECT_FALSE(ParseReport(bytes.data(), size, report)) << size << " bytes";
    }
}

TEST(ReportParse, TheFuzzersSeedsAreWholeReports) {
    // A seed the parser refuses would start the fuzzer off at the magic.
    int seeds = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(KW3_SOURCE_DIR) + "/fuzz/corpus/report")) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_TRUE(Parses(fixture::ReadFile(entry.path())));
        ++seeds;
    }
    // An empty folder would let the loop above pass without checking a single seed.
    EXPECT_GT(seeds, 0);
    // This seed must match the sample report byte for byte, so a change to SmallReport() or to the
    // layout in ReportBytes() means writing the file anew.
    EXPECT_EQ(
        fixture::ReadFile(std::string(KW3_SOURCE_DIR) + "/fuzz/corpus/report/three_chapters.dat"),
        ReportBytes(SmallReport()));
}

// Each breaks one field of an otherwise good report.
struct brokencase_t {
    const char* name;
    // Runs on the fields before they become bytes. Changing a list keeps its count in step, so the
    // count written is true; setting one of the count fields changes the number alone and leaves
    // the list intact.
    std::function<void(reportfields_t&)> damage;
};

// Where possible a case leaves the rest of the report consistent, so that one rule alone can
// refuse it. Song numbers run from 0 to 2 in the sample, which makes 3 the first one out of range.
const std::vector<brokencase_t>& BrokenReports() {
    static const std::vector<brokencase_t> cases = {
        {"bad magic", [](reportfields_t& r) { r.magic = "KW3X"; }},
        {"another version", [](reportfields_t& r) { r.version = 2; }},
        {"no songs", [](reportfields_t& r) { r.songCount = 0; }},
        {"nine songs", [](reportfields_t& r) { r.songs.resize(9, "MORE.MOD"); }},
        {"a song without a name", [](reportfields_t& r) { r.songs[1] = ""; }},
        {"credits song past the songs", [](reportfields_t& r) { r.creditsSong = 3; }},
        {"no chapters", [](reportfields_t& r) { r.chapterCount = 0; }},
        {"seven chapters", [](reportfields_t& r) { r.chapters = {0, 1, 2, 3, 4, 5, 6, 7}; }},
        {"a thousand slides", [](reportfields_t& r) { r.slideCount = 1000; }},
        {"more slides claimed than the member holds",
         [](reportfields_t& r) { r.slideCount = 999; }},
        {"fewer slides than chapters",
         [](reportfields_t& r) {
             // Three chapters over two slides: starting at 0 and ending at 2, the table cannot
             // rise three times, so one chapter is left empty.
             r.chapters = {0, 1, 2, 2};
             r.slides.resize(2);
         }},
        {"chapter table not from 0",
         [](reportfields_t& r) {
             // Still rises and still ends at the slide count, 7; the first entry is the one thing
             // wrong.
             r.chapters = {1, 3, 5, 7};
         }},
        {"chapter table standing still",
         [](reportfields_t& r) {
             r.chapters = {0, 3, 3, 7};
         }},
        {"chapter table falling",
         [](reportfields_t& r) {
             // Starts at 0 and ends at 7 as it should, so a check of the two ends alone would let
             // it through.
             r.chapters = {0, 5, 3, 7};
         }},
        {"chapter table short of the slides",
         [](reportfields_t& r) {
             // Rises properly but ends at 6 while seven slides follow, which would leave the last
             // slide in no chapter.
             r.chapters = {0, 3, 5, 6};
         }},
        {"slide song out of range", [](reportfields_t& r) { r.slides[4].song = 3; }},
        {"slide without a photograph", [](reportfields_t& r) { r.slides[2].file = ""; }},
        {"a zero byte in a caption",
         [](reportfields_t& r) { r.slides[1].caption = std::string("one\0two", 7); }},
        {"no credits", [](reportfields_t& r) { r.credits.clear(); }},
        {"201 credits",
         [](reportfields_t& r) {
             // Adds 196 good rows to the five there are. List and count agree, so the refusal has
             // to come from the limit on rows and not from a member that is too short.
             r.credits.resize(201, {-1, 1, "A"});
         }},
        {"more credits claimed than the member holds",
         [](reportfields_t& r) { r.creditCount = 200; }},
        {"a byte after the end", [](reportfields_t& r) { r.trailing = {0}; }},
    };
    return cases;
}

// A test folder whose archives hold the given members of kw3.paq, entered and opened.
std::unique_ptr<assetdir_t> Archives(const std::vector<member_t>& paq,
                                     const std::vector<member_t>& plain = {}) {
    // The constructor takes the plain files first and the members of kw3.paq last, the reverse of
    // this helper's order. The list between them gives the second archive a member; its three
    // bytes are no picture.
    return std::make_unique<assetdir_t>(plain, std::vector<member_t>{{"bg.jpg", {1, 2, 3}}}, paq);
}

// The tables, the window title and the error log are global and outlive a test, so they are put
// back afterwards; otherwise the next test would start on this one's report.
class ReportLoad : public ::testing::Test {
  protected:
    void SetUp() override { ResetErrorLog(); }
    void TearDown() override {
        UseCompiledTables();
        ResetErrorLog();
    }
};

TEST_F(ReportLoad, WithoutAReportEverythingStaysAsItWas) {
    for (const bool withArchives : {true, false}) {
        SCOPED_TRACE(withArchives ? "archives without a report" : "no archives at all");
        const auto dir = withArchives ? Archives({{"FONT.TGA", FontTga()}})
                                      : std::make_unique<assetdir_t>(std::vector<member_t>{},
                                                                     std::vector<member_t>{},
                                                                     std::vector<member_t>{});
        // Cleared after the folder is set up, so that the count below covers LoadReport() alone
        // and not the opening of the archives.
        ResetErrorLog();
        EXPECT_EQ(LoadReport(), 1);
        EXPECT_EQ(ErrorLogCount(), 0) << "looking for it logs nothing";
        ExpectCompiledTables();
        EXPECT_EQ(ShowFirstSlide(), 9);
        EXPECT_EQ(MarkerPosition(44), 249) << "the compiled show keeps its chapter-3 row";
    }
}

TEST_F(ReportLoad, ABuiltReportReplacesEveryTable) {
    const auto dir = Archives({{"REPORT.DAT", ReportBytes(SmallReport())}});
    ASSERT_EQ(LoadReport(), 1);
    EXPECT_EQ(ErrorLogCount(), 0);
    EXPECT_EQ(slideCount, 7);
    EXPECT_EQ(chapterCount, 3);
    EXPECT_STREQ(slideTable[3].file, "P004.JPG");
    EXPECT_EQ(musicFileCount, 3);
    EXPECT_STREQ(musicFiles[2], "SONG3.XM");
    EXPECT_EQ(creditCount, 5);
    EXPECT_STREQ(creditsTable[4].text, "AAAAAA");
    EXPECT_EQ(creditsSong, 1);
    // Advances 0 + 1 + 1 + 0 + 3: the last line lies 150 below the first, which stands 90
    // above the top when the last one rests at row 240.
    EXPECT_EQ(creditsScrollEnd, -90);
    EXPECT_EQ(machine::Title(),
              "A Week at the C\xC3\xB6"
              "ast");

    // Navigation over 7 slides: the opening slide ends chapter 0, the ends hold, the
    // automatic step wraps.
    EXPECT_EQ(ShowFirstSlide(), 2);
    // A fresh state takes its slide from the tables in use, so a state has to be made after the
    // report is loaded to start on the report's opening slide.
    EXPECT_EQ(showstate_t{}.current, 2);
    EXPECT_EQ(SlideAfter(5), 6);
    EXPECT_EQ(SlideAfter(6), 6);
    EXPECT_EQ(SlideBefore(0), 0);
    showstate_t state;
    state.current = 6;
    state.lastActivity = 1;
    AutomaticStep(state, 1 + 2 * 65536, 1);
    EXPECT_EQ(state.target, 0);

    // The default rows, 124 154 184 214, by the rule on chapters of 3, 2 and 2 slides.
    const int32_t rows[7] = {124, 134, 144, 154, 169, 184, 199};
    // A chapter's slides divide the distance to the next row evenly: chapter 0 has 30 pixels for 3
    // slides, so steps of 10 (124, 134, 144); chapter 1 has 30 for 2, so 154 and 169.
    for (int32_t n = 0; n < 7; ++n) EXPECT_EQ(MarkerPosition(n), rows[n]) << "slide " << n;
}

TEST_F(ReportLoad, AReportWithTheCompiledChaptersHasNoFixedRowInChapterThree) {
    reportfields_t r = SmallReport();
    // One more than CHAPTER_COUNT, to take in the closing slide count. The slides are then filled
    // up to SLIDE_COUNT, because a table that doesn't end at the number of slides is refused.
    r.chapters.assign(defaultChapterTable, defaultChapterTable + CHAPTER_COUNT + 1);
    r.slides.resize(SLIDE_COUNT, r.slides[0]);
    const auto dir = Archives({{"REPORT.DAT", ReportBytes(r)}});
    ASSERT_EQ(LoadReport(), 1);
    EXPECT_EQ(MarkerPosition(37), 214);
    // Slide 44 is 7 past the chapter's first, 37, of 15 slides; 497 / 15 is 33 in whole numbers.
    // The compiled show gives 249 for the same slide, so the fixed row hangs on the compiled
    // tables being in use, not on the chapter numbers.
    EXPECT_EQ(MarkerPosition(44), 247) << "214 + 71 * 7 / 15";
    EXPECT_EQ(MarkerPosition(53), 295) << "the other chapters as in the compiled show";
}

// Each case goes through the parser directly and then through the archives. The tables are not
// reset between cases: a case that changed them would fail its own check at the end of the loop.
TEST_F(ReportLoad, ABrokenReportIsOneFailureAndChangesNothing) {
    for (const brokencase_t& c : BrokenReports()) {
        SCOPED_TRACE(c.name);
        reportfields_t r = SmallReport();
        c.damage(r);
        const std::vector<uint8_t> bytes = ReportBytes(r);
        EXPECT_FALSE(Parses(bytes));
        const auto dir = Archives({{"REPORT.DAT", bytes}});
        ResetErrorLog();
        EXPECT_EQ(LoadReport(), 0);
        EXPECT_EQ(LogLines(), std::vector<std::string>{"2 LoadReport(): report.dat is corrupted!"});
        // Checked after the log, to show that the load puts nothing in place until the whole
        // member has passed.
        ExpectCompiledTables();
    }
}

TEST_F(ReportLoad, ALaterReportReplacesAnEarlierOne) {
    {
        // The inner block closes the first archives before the second folder is entered, while the
        // first report's tables stay in use. The second load therefore replaces a report, not the
        // compiled show.
        const auto dir = Archives({{"REPORT.DAT", ReportBytes(SmallReport())}});
        ASSERT_EQ(LoadReport(), 1);
    }
    reportfields_t r = SmallReport();
    r.title = "";
    r.slides[0].heading = "second";
    const auto dir = Archives({}, {{"report.dat", ReportBytes(r)}});
    ASSERT_EQ(LoadReport(), 1) << "a plain file of the name serves as well";
    EXPECT_STREQ(slideTable[0].heading, "second");
    EXPECT_EQ(machine::Title(), "") << "an empty title gives the window its own name back";
}

// The chapter buttons of a report of three chapters: three, at the default rows, leading to
// the chapters' first slides; the other pictures are never asked for.
class ReportButtons : public WidgetTest {
  protected:
    void TearDown() override {
        // The widgets go first, while the tables they were built from are still in use; the base
        // class clears up last.
        DestroyUserInterface();
        UseCompiledTables();
        ResetErrorLog();
        WidgetTest::TearDown();
    }
};

TEST_F(ReportButtons, OnlyTheReportsChaptersHaveButtons) {
    loadedreport_t report;
    const std::vector<uint8_t> bytes = ReportBytes(SmallReport());
    ASSERT_TRUE(ParseReport(bytes.data(), bytes.size(), report));
    UseReportTables(report);
    // From here on the log holds what building the interface writes, which the search for "b4"
    // below relies on.
    ResetErrorLog();
    BuildUserInterface();
    // Each button lies 16 pixels below its chapter's first marker row: 124, 154 and 184 become
    // 140, 170 and 200.
    const int32_t rows[3] = {140, 170, 200};
    for (int32_t i = 0; i < CHAPTER_LIMIT; ++i) {
        if (i < 3) {
            ASSERT_NE(chapterButtons[i], nullptr) << i;
            EXPECT_EQ(chapterButtons[i]->position.y, rows[i]);
        } else {
            EXPECT_EQ(chapterButtons[i], nullptr) << i;
        }
    }
    for (const std::string& line : LogLines()) {
        EXPECT_EQ(line.find("b4"), std::string::npos) << line;
    }
    showstate_t state;
    // Sets the click by hand, as the event at 0, 0 lies on no button of interest. Button 2 must
    // lead to slide 5, the third entry of the chapter table.
    chapterButtons[2]->clicked = 1;
    TakeMouseEvent(state, Event(EVENT_LEFT_UP, 0, 0), 5);
    EXPECT_EQ(state.action, SHOW_ACTION_GOTO);
    EXPECT_EQ(state.target, 5);
}

// What is up and what plays, at every change of picture.
struct shown_t {
    std::string heading;
    int32_t wanted;
    int32_t marker;
    bool operator==(const shown_t&) const = default;
};
// Switches the recording on: WatchShow() does nothing while this is null. It points at a vector
// local to the test, so it has to be cleared before that vector goes.
std::vector<shown_t>* shownLog = nullptr;
// Kept as an address to compare with and not followed, since the picture it named may be gone by
// the next call.
const void* lastPicture = nullptr;

// Runs as a service hook during the show and adds an entry when the picture widget is a different
// one from last time. Repeated calls on the same slide add nothing.
void WatchShow(int64_t) {
    if (!shownLog || !slidePictureWidget || slidePictureWidget == lastPicture) return;
    lastPicture = slidePictureWidget;
    const std::string text = headingBox ? headingBox->text : "";
    // Keeps the heading up to its first space, so "S3 Harbour..." is logged as "S3"; without a
    // space the whole text stays. A missing marker is logged as -1, which is no row of the show.
    shownLog->push_back(
        {text.substr(0, text.find(' ')), wantedSong, markerRight ? markerRight->position.y : -1});
}

// Sets up enough of the program to run the whole show on the sample report. The archives come
// first because the font and the report are read from them.
class ReportShow : public PcTest {
  protected:
    void SetUp() override {
        PcTest::SetUp();
        std::vector<member_t> photos;
        for (int n = 1; n <= 7; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "P%03d.JPG", n);
            // The names match those in SmallReport(). The colours differ from photograph to
            // photograph and stay within a byte: the seventh gets 210, 40, 60.
            photos.push_back({name, PhotoJpeg(64, 48, 30 * n, 40, 200 - 20 * n)});
        }
        dir =
            Archives({{"REPORT.DAT", ReportBytes(SmallReport())}, {"FONT.TGA", FontTga()}}, photos);
        savedPosing = posingSeconds;
        savedVendor = cpuVendor;
        cpuVendor = 1;
        // -1 is no song of the report, so a song number seen later was asked for by the show
        // itself.
        currentSong = wantedSong = -1;
        musicVolume = targetVolume = 0;
        OpenDisplay(32);
        eventManager = new eventmanager_c;
        InitFont();
        ASSERT_EQ(LoadReport(), 1);
        // The hook is not taken out again, so it is added once per process; a second one would run
        // the watcher twice. Between tests it idles, as TearDown() clears shownLog.
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            machine::AddServiceHook(1000, WatchShow);
        }
    }
    void TearDown() override {
        shownLog = nullptr;
        lastPicture = nullptr;
        posingSeconds = savedPosing;
        cpuVendor = savedVendor;
        fineTimeUsers = 0;
        FreeFont();
        UseCompiledTables();
        dir.reset();
        PcTest::TearDown();
    }
    std::unique_ptr<assetdir_t> dir;
    int32_t savedPosing = 0;
    uint8_t savedVendor = 0;
};

TEST_F(ReportShow, OpensOnTheLastSlideOfTheFirstChapterAndStepsRoundItsEnd) {
    // Left alone for more than a second, the show steps on by itself; the degree key ends
    // it without the credits.
    posingSeconds = 0;
    std::vector<shown_t> seen;
    shownLog = &seen;
    // The key has to be queued before RunShow(), which returns only once the show has ended.
    ASSERT_EQ(machine::ParseInputScript("10.8 key 248\n", "test"), 0);
    RunShow();
    shownLog = nullptr;

    // Slide n's song (0 0 1 1 2 2 0) is asked for with it; the markers follow the rule.
    const std::vector<shown_t> expected = {
        {"S2", 1, 144}, {"S3", 1, 154}, {"S4", 2, 169}, {"S5", 2, 184},
        {"S6", 0, 199}, {"S0", 0, 124}, {"S1", 0, 134}, {"S2", 1, 144},
    };
    // How many steps fit in before the key may vary, so at least eight are required and later ones
    // are dropped. Eight cover the wrap from S6 to S0 and the way back to the opening slide.
    ASSERT_GE(seen.size(), expected.size());
    seen.resize(expected.size());
    // Compared field by field, so that a failure names the slide and the value that is wrong.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].heading, expected[i].heading) << i;
        EXPECT_EQ(seen[i].wanted, expected[i].wanted) << i;
        EXPECT_EQ(seen[i].marker, expected[i].marker) << i;
    }
    for (const std::string& line : LogLines()) {
        EXPECT_EQ(line.find("P00"), std::string::npos) << "every photograph loads: " << line;
    }
}

// The outro scrolls the report's credits under the report's credits song until the last
// line rests at row 240.
class ReportCredits : public ExtrasTest {
  protected:
    void TearDown() override {
        UseCompiledTables();
        ExtrasTest::TearDown();
    }
};

TEST_F(ReportCredits, TheLastLineComesToRestInTheMiddleUnderTheReportsSong) {
    OpenDisplay(32);
    SetFontImage(extras::BlockFont());
    // A backdrop whose colour channels, 0x40, 0x60 and 0x80, lie far below the 250 that counts as
    // white further down, so the search finds text and not background.
    Fill(*vesa->backBuffer, 0xFF406080u);
    loadedreport_t report;
    const std::vector<uint8_t> bytes = ReportBytes(SmallReport());
    ASSERT_TRUE(ParseReport(bytes.data(), bytes.size(), report));
    UseReportTables(report);

    // Tint and hand-over take about 1 s, the cross-fade 2.66 s; 90 + 240 + 60 pixels of
    // scroll at 36 a second another 10.8 s.
    static int32_t wantedDuringScroll = -2;
    // Both are arranged before PlayOutro(), which runs until the key. By the times above the
    // scroll lasts from about 3.7 s to 14.5 s: 10 s falls inside it, 20 s after the rest, and the
    // key at 21 s comes after the picture is taken.
    extras::snapshots_t at({20.0});
    // The variable is static so that this lambda can write to it without a capture. It starts at
    // -2, so a callback that didn't run fails the check for song 1.
    at.DoAt(10.0, [] { wantedDuringScroll = wantedSong; });
    ASSERT_EQ(machine::ParseInputScript("21.0 key space\n", "keys"), 0);
    PlayOutro();
    EXPECT_EQ(wantedDuringScroll, 1);

    // Stops here if no picture was taken, as the pixel reads below need a full frame.
    ASSERT_FALSE(at.taken[0].empty());
    const std::vector<uint8_t>& frame = at.taken[0];
    auto white = [&frame](int x, int y) {
        const uint32_t p = extras::PixelOf(frame, x, y);
        return extras::Blue(p) >= 250 && extras::Green(p) >= 250 && extras::Red(p) >= 250;
    };
    // The last row, six blocks, centred; the first white row of its column is its top.
    point_c size;
    MeasureText(size, "AAAAAA");
    // Two pixels inside the left edge of the first block. The other centred rows are shorter and
    // start further right, so this column misses them.
    const int x = (640 - size.x) / 2 + 2;
    // Stays -1 if nothing white is found, which the lower bound below then reports.
    int top = -1;
    for (int y = 0; y < 480 && top < 0; ++y) {
        if (white(x, y)) top = y;
    }
    EXPECT_GE(top, 238) << "a pixel or two higher when the last step overshoots";
    EXPECT_LE(top, 240);
    // Rows 2 and 3 share a line 90 pixels above it, at their own columns.
    EXPECT_TRUE(white(102, top - 90));
    EXPECT_TRUE(white(202, top - 90));
    // The last row advances 3 lines of 30 pixels, which gives the 90 above. The two lines between
    // are empty, and 60 above the last row is one of them.
    EXPECT_FALSE(white(102, top - 60));
}

// The start-up chain with a damaged report beside the default archives: the failure, the
// exit status 2, nothing shown.
TEST(ReportStartUp, ADamagedReportEndsTheStartUpWithAFailure) {
    testdir_t dir;
    if (!CopyShowArchives(dir.path())) GTEST_SKIP() << "no default content in the build";
    reportfields_t r = SmallReport();
    // Every field before these two bytes is good, so the parser gets to the end before it refuses
    // the report.
    r.trailing = {1, 2};
    WriteFile(dir / "report.dat", ReportBytes(r));
    // Run as a program of its own, because the exit status and the printed failure are what is
    // tested. The damaged report has to be in the folder by then, beside the copied archives.
    const runresult_t result = RunProgram(KW3SIM_PATH, "-nosound", dir.path());
    EXPECT_EQ(result.status, 2) << result.out << result.err;
    EXPECT_NE(result.out.find("FAILURE: \"report.dat is corrupted!\" in module \"LoadReport()\""),
              std::string::npos)
        << result.out;
}

}  // namespace
