// kw3content --report writes the default show as a report folder: its manifest says what
// the program's own tables say, its photographs and songs are the default content's bytes.
// kw3content --example writes the folder committed as examples/coast.
#ifdef KW3_HAS_KW3CONTENT

#include <gtest/gtest.h>
#include <iconv.h>
#include <xmp.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "music/music.h"
#include "report/outro.h"
#include "report/slides.h"
#include "support/subprocess.h"
#include "support/testdir.h"
#include "tests/gfx/jpeg_fixture.h"

namespace fs = std::filesystem;

namespace {

const fs::path BUILD = KW3_BINARY_DIR;
const fs::path SOURCE = KW3_SOURCE_DIR;

// A path that cannot be opened gives an empty string here, not an error, so callers that need the
// file to exist must check for bytes themselves.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> Bytes(const fs::path& path) {
    const std::string s = Slurp(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The C library's own code page 437 table, not the generator's.
std::string Utf8(const std::string& cp437) {
    iconv_t cd = iconv_open("UTF-8", "CP437");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "(no iconv)";
    // Four bytes of room per input byte is more than enough: a code page 437 character takes at
    // most three in UTF-8, so the conversion cannot run out of space.
    std::string in = cp437, out(cp437.size() * 4, '\0');
    char* from = in.data();
    char* to = out.data();
    size_t left = in.size(), room = out.size();
    iconv(cd, &from, &left, &to, &room);
    iconv_close(cd);
    // iconv lowers room by what it wrote, so the difference is the converted length. One byte 0x82
    // (é) starts with room 4, leaves 2, and the string is cut to 2 bytes.
    out.resize(out.size() - room);
    return out;
}

// The program runs once for the whole suite and its tests read the same output folder, so a test
// must not change what is in it. The folder lives as long as dir, which is deleted after the last
// test.
class DefaultReport : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = new testdir_t;
        status = RunProgram(kw3content_PATH, "--report rep", dir->path()).status;
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to read a
    // folder that was not written.
    void SetUp() override { ASSERT_EQ(status, 0) << "kw3content --report failed"; }
    static fs::path Folder() { return fs::path(dir->path()) / "rep"; }

    static testdir_t* dir;
    static int status;
};
testdir_t* DefaultReport::dir = nullptr;
// Starts as a failure, so that SetUp passes only after a run has really returned 0.
int DefaultReport::status = -1;

TEST_F(DefaultReport, ManifestSaysWhatTheShowsTablesSay) {
    toml::table t;
    try {
        t = toml::parse_file((Folder() / "report.toml").string());
    } catch (const toml::parse_error& e) {
        FAIL() << e.what();
    }
    EXPECT_EQ(t["title"].value_or(std::string()), "KW3");
    const toml::array* songs = t["songs"].as_array();
    ASSERT_NE(songs, nullptr);
    // Fatal, because the loop below indexes both the array and musicFiles up to 4.
    ASSERT_EQ(songs->size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ((*songs)[i].value_or(std::string()), std::string("music/") + musicFiles[i]);
    EXPECT_EQ(t["credits_song"].value_or(0), 3);

    const toml::array* credits = t["credits"].as_array();
    ASSERT_NE(credits, nullptr);
    ASSERT_EQ(credits->size(), static_cast<size_t>(CREDITS_ROWS));
    for (int i = 0; i < CREDITS_ROWS; ++i) {
        SCOPED_TRACE(creditsTable[i].text);
        const toml::node& item = *credits->get(static_cast<size_t>(i));
        std::string text = item.value_or(std::string());
        // A credits row is either a plain string or a table. These are the values a plain string
        // stands for, and the same ones fill in for keys a table leaves out, so both forms are
        // compared with creditsTable alike.
        int64_t x = -1, advance = 1;
        if (const toml::table* row = item.as_table()) {
            text = (*row)["text"].value_or(std::string());
            x = (*row)["x"].value_or(int64_t{-1});
            advance = (*row)["advance"].value_or(int64_t{1});
        }
        EXPECT_EQ(text, Utf8(creditsTable[i].text));
        EXPECT_EQ(x, creditsTable[i].x);
        EXPECT_EQ(advance, creditsTable[i].advance);
    }

    const toml::array* chapters = t["chapter"].as_array();
    ASSERT_NE(chapters, nullptr);
    ASSERT_EQ(chapters->size(), static_cast<size_t>(CHAPTER_COUNT));
    const char* const names[CHAPTER_COUNT] = {"Arrival",    "The Hall", "Competitions",
                                              "Night Walk", "Morning",  "Homeward"};
    // Counts slides across all chapters and is not reset between them, since slideTable is one
    // flat list while the manifest nests its slides.
    int n = 0;
    for (int c = 0; c < CHAPTER_COUNT; ++c) {
        SCOPED_TRACE(c);
        const toml::table& chapter = *chapters->get(static_cast<size_t>(c))->as_table();
        EXPECT_EQ(chapter["name"].value_or(std::string()), names[c]);
        // If the first chapter lists 5 slides, n is 5 when the second begins, and chapterTable[1]
        // must be 5 too.
        EXPECT_EQ(n, chapterTable[c]) << "the chapter starts at its slide";
        const int64_t chapterSong = chapter["song"].value_or(int64_t{0});
        const toml::array* slides = chapter["slide"].as_array();
        ASSERT_NE(slides, nullptr);
        for (const toml::node& node : *slides) {
            // Must come before slideTable[n] is read: a manifest with too many slides stops here
            // instead of running past the table.
            ASSERT_LT(n, SLIDE_COUNT);
            SCOPED_TRACE(slideTable[n].file);
            const toml::table& slide = *node.as_table();
            EXPECT_EQ(slide["photo"].value_or(std::string()),
                      std::string("photos/") + slideTable[n].file);
            // The table keeps heading and time in one string with a newline between them, while
            // the manifest splits them, so they are joined again before comparing. The "(none)"
            // default keeps a missing heading from passing as an empty one.
            std::string heading = slide["heading"].value_or(std::string("(none)"));
            if (const auto time = slide["time"].value<std::string>()) heading += "\n" + *time;
            EXPECT_EQ(heading, Utf8(slideTable[n].heading));
            EXPECT_EQ(slide["caption"].value_or(std::string()), Utf8(slideTable[n].caption));
            // Songs count from 1 in the manifest and from 0 in the table, and a slide without its
            // own song takes its chapter's. With chapter song 2 and no key on the slide, the table
            // must hold 1.
            EXPECT_EQ(slide["song"].value_or(chapterSong), slideTable[n].song + 1);
            // An unexpected key would pass the checks above unnoticed, so each key is held against
            // the known names.
            for (const auto& [key, value] : slide) {
                const std::string k(key.str());
                EXPECT_TRUE(k == "photo" || k == "heading" || k == "time" || k == "caption" ||
                            k == "song")
                    << k;
            }
            ++n;
        }
    }
    // The check inside the loop only catches too many slides; this one catches too few.
    EXPECT_EQ(n, SLIDE_COUNT);
}

TEST_F(DefaultReport, PhotographsAndSongsAreTheDefaultContentsBytes) {
    if (!fs::exists(BUILD / "content" / "100.JPG"))
        GTEST_SKIP() << "no default content in the build";
    int photos = 0;
    // Walks the folder that was written, so a photograph with no counterpart in the content fails
    // the comparison; the count afterwards shows that none is missing.
    for (const auto& entry : fs::directory_iterator(Folder() / "photos")) {
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(Slurp(entry.path()), Slurp(BUILD / "content" / entry.path().filename()));
        ++photos;
    }
    EXPECT_EQ(photos, SLIDE_COUNT);
    for (const char* song : defaultMusicFiles) {
        SCOPED_TRACE(song);
        const std::string bytes = Slurp(Folder() / "music" / song);
        // Two unreadable files would compare equal as empty strings, so the song must first be
        // shown to hold something.
        EXPECT_FALSE(bytes.empty());
        EXPECT_EQ(bytes, Slurp(BUILD / "content" / song));
    }
}

TEST(ExampleReport, GeneratorWritesTheCommittedFolder) {
    const testdir_t dir;
    ASSERT_EQ(RunProgram(kw3content_PATH, "--example coast", dir.path()).status, 0);
    const fs::path made = fs::path(dir.path()) / "coast";
    const fs::path committed = SOURCE / "examples" / "coast";
    EXPECT_EQ(Slurp(made / "report.toml"), Slurp(committed / "report.toml"));
    const std::string song = Slurp(made / "music" / "calm.it");
    EXPECT_EQ(song, Slurp(committed / "music" / "calm.it"));
    xmp_test_info info{};
    // libxmp returns 0 when it recognises the bytes as a module, so the song is also checked as a
    // format and not just against the committed copy.
    EXPECT_EQ(xmp_test_module_from_memory(song.data(), static_cast<long>(song.size()), &info), 0);

    // The photographs' bytes follow the JPEG library's version; their sizes do not.
    const toml::table t = toml::parse_file((committed / "report.toml").string());
    int photos = 0;
    for (const toml::node& chapter : *t["chapter"].as_array()) {
        for (const toml::node& slide : *(*chapter.as_table())["slide"].as_array()) {
            const std::string photo = (*slide.as_table())["photo"].value_or(std::string());
            SCOPED_TRACE(photo);
            const auto a = ReferenceDecode(Bytes(made / photo));
            const auto b = ReferenceDecode(Bytes(committed / photo));
            // Without this, two decodes that both gave zero sizes would count as a match.
            EXPECT_GT(a.width, 0);
            EXPECT_EQ(a.width, b.width);
            EXPECT_EQ(a.height, b.height);
            EXPECT_LT(fs::file_size(committed / photo), 16000u) << "the example stays small";
            ++photos;
        }
    }
    // Also guards against the loops passing without having compared a single photograph.
    EXPECT_EQ(photos, 5);
}

}  // namespace

#endif
