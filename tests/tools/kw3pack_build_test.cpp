// kw3pack build as a user runs it: a report folder in, two archives out, or a message that
// names the line and the key, exit status 1 and the output folder as it was.
#ifdef KW3_HAS_KW3PACK

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "reportbuild/build.h"
#include "support/subprocess.h"
#include "support/testdir.h"
#include "tests/tools/reportfolder.h"

namespace {

namespace fs = std::filesystem;
using bytes_t = std::vector<uint8_t>;

// Maps each name directly inside the folder to its content. The map is sorted, so two snapshots
// compare equal whatever order the directory lists its entries in.
std::map<std::string, bytes_t> Snapshot(const fs::path& dir) {
    std::map<std::string, bytes_t> files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename().string()] = fixture::ReadFile(e.path());
    return files;
}

// Runs the program with the test folder as working directory and returns its status and output.
// The callers pass full paths for both folders.
runresult_t Build(const testdir_t& dir, const std::string& folder, const std::string& out) {
    return RunProgram(kw3pack_PATH, "build " + folder + " " + out, dir.path());
}

// Chapters 3 to 7 after the manifest's two: one too many.
std::string SevenChapters() {
    std::string m = reportfolder::MANIFEST;
    for (int c = 3; c <= 7; ++c)
        m += "[[chapter]]\nname = \"C" + std::to_string(c) +
             "\"\n  [[chapter.slide]]\n  photo = \"photos/one.jpg\"\n  caption = \"x\"\n";
    return m;
}

// One broken manifest and the message it must cause. The line counts from 1 in report.toml, and
// the reason need only occur somewhere in standard error.
struct badcase_t {
    const char* what;
    std::string manifest;
    int line;
    std::string key;  // "" for a syntax error
    std::string reason;
};

TEST(Kw3packBuild, EveryFaultNamesLineAndKeyAndLeavesTheOutputAlone) {
    using reportfolder::Edit;
    const std::string lastSlide = "  song = 2\n[[chapter]]";
    const badcase_t cases[] = {
        {"missing photo", Edit("photos/two.jpg", "photos/gone.jpg"), 15,
         "chapter[1].slide[2].photo", "\"photos/gone.jpg\": no such file"},
        {"unknown key", Edit(lastSlide, "  colour = \"red\"\n" + lastSlide), 18,
         "chapter[1].slide[2].colour", "unknown key"},
        {"heading too long", Edit("\"Beach\"", "\"The long promenade along the beach\""), 16,
         "chapter[1].slide[2].heading", "px wide; the line has 210 px"},
        {"caption of five lines", Edit("The first slide.", "one\\ntwo\\nthree\\nfour\\nfive"), 13,
         "chapter[1].slide[1].caption", "5 lines when wrapped"},
        {"character without a glyph", Edit("The first slide.", "Caf\u00e9 au lait"), 13,
         "chapter[1].slide[1].caption", "the show's font cannot draw '\u00e9' (U+00E9)"},
        {"character outside the code page", Edit("Harbour", "Harbour \u20ac"), 11,
         "chapter[1].slide[1].heading", "is not a character of code page 437"},
        {"song index out of range", Edit(lastSlide, "  song = 3\n[[chapter]]"), 18,
         "chapter[1].slide[2].song", "3 is out of range"},
        {"too many chapters", SevenChapters(), 46, "chapter[7]", "7 chapters"},
        {"path leaving the folder", Edit("photos/three.jpg", "../three.jpg"), 23,
         "chapter[2].slide[1].photo", "leaves the report folder"},
        {"absolute path", Edit("music/calm.s3m", "/tmp/calm.s3m"), 4, "songs[1]",
         "must be relative"},
        {"not a module", Edit("music/tune.xm", "photos/one.jpg"), 4, "songs[2]",
         "not a module the player knows"},
        {"missing caption", Edit("  caption = \"The last slide.\\n\"\n", ""), 22,
         "chapter[2].slide[1].caption", "missing"},
        {"wrong type", Edit("song = 1", "song = \"one\""), 8, "chapter[1].song",
         "must be a whole number"},
        {"title outside the code page", Edit("Test Report", "Test \u0141\u00F3d\u017A"), 1, "title",
         "'\u0141' (U+0141) is not a character of code page 437"},
        {"syntax error", Edit("name = \"Second\"", "name = Second"), 20, "", ""},
    };
    for (const badcase_t& c : cases) {
        SCOPED_TRACE(c.what);
        // An edit that changed nothing would leave a good manifest, and the build would then
        // succeed for a reason unrelated to the case.
        ASSERT_NE(c.manifest, reportfolder::MANIFEST);
        testdir_t dir;
        const fs::path root(dir.path());
        const fs::path folder = root / "report", out = root / "out";
        reportfolder::Write(folder, c.manifest);
        fs::create_directories(out);
        fixture::WriteFile(out / "keep.txt", {'m', 'i', 'n', 'e'});
        // An older archive under the name the build itself writes shows whether a failed run
        // replaces it before the report has been checked.
        fixture::WriteFile(out / "kw3.pak", {'o', 'l', 'd'});
        // This has to be taken after the files are placed and before the program runs, as it is
        // the state the folder must still have at the end.
        const auto before = Snapshot(out);

        const runresult_t r = Build(dir, folder.string(), out.string());
        EXPECT_EQ(r.status, 1) << r.err;
        // Forms the expected start, for example the path of report.toml, then ":15:
        // chapter[1].slide[2].photo: ". A syntax error has no key, so its part is left out and
        // only file and line are compared.
        const std::string where = (folder / "report.toml").string() + ":" + std::to_string(c.line) +
                                  ": " + (c.key.empty() ? "" : c.key + ": ");
        EXPECT_EQ(r.err.rfind("kw3pack: " + where, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        // Comparing whole snapshots catches a file added, removed or changed, not just a damaged
        // archive.
        EXPECT_EQ(Snapshot(out), before);
    }
}

// Builds one report into two folders and compares the archives byte for byte, then unpacks one and
// compares its members with a build made inside the test. Any time stamp or unstable order in the
// output would break the first comparison.
TEST(Kw3packBuild, BuildsTheSameBytesTwiceAndReadsSongsByContent) {
    testdir_t dir;
    const fs::path root(dir.path());
    const fs::path folder = root / "report";
    reportfolder::Write(folder);
    // The output folder is made when missing, and its other files are left alone.
    fs::create_directories(root / "b");
    fixture::WriteFile(root / "b" / "keep.txt", {'k'});
    // Folder a does not exist yet, while b already holds a file, so the two runs cover both
    // starting states.
    ASSERT_EQ(Build(dir, folder.string(), (root / "a").string()).status, 0);
    const runresult_t second = Build(dir, folder.string(), (root / "b").string());
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(fixture::ReadFile(root / "a" / "kw3.pak"), fixture::ReadFile(root / "b" / "kw3.pak"));
    EXPECT_EQ(fixture::ReadFile(root / "a" / "kw3.paq"), fixture::ReadFile(root / "b" / "kw3.paq"));
    EXPECT_EQ(fixture::ReadFile(root / "b" / "keep.txt"), bytes_t{'k'});
    // The three are keep.txt, kw3.pak and kw3.paq.
    EXPECT_EQ(Snapshot(root / "b").size(), 3u);  // no temporary file left behind

    // The archive holds what the builder made in memory.
    const builtreport_t report = BuildReportArchives(folder.string());
    EXPECT_EQ(fixture::ReadFile(root / "a" / "kw3.paq"), report.paq);
    // The target x is relative, so it lands in the working directory, which is root.
    const runresult_t x =
        RunProgram(kw3pack_PATH, "extract " + (root / "a" / "kw3.paq").string() + " x", dir.path());
    ASSERT_EQ(x.status, 0) << x.err;
    EXPECT_EQ(fixture::ReadFile(root / "x" / "REPORT.DAT"), WriteReportMember(report.data));

    // The module named tune.xm is a MOD and is stored as one.
    EXPECT_EQ(report.data.songs, (std::vector<std::string>{"SONG1.S3M", "SONG2.MOD"}));
    EXPECT_EQ(fixture::ReadFile(root / "x" / "SONG2.MOD"), testmodules::MakeMOD());
    // Each entry is the index of a chapter's first slide, and a last one closes the list with the
    // slide count. Chapter one has slides 0 and 1, chapter two has slide 2, and 3 is the end.
    EXPECT_EQ(report.data.chapterStarts, (std::vector<uint16_t>{0, 2, 3}));
    ASSERT_EQ(report.data.slides.size(), 3u);
    EXPECT_EQ(report.data.title, "Test Report");
    EXPECT_EQ(report.data.slides[0].file, "P001.JPG");
    EXPECT_EQ(report.data.slides[0].heading, "Harbour\nFriday, 11:40");
    EXPECT_EQ(report.data.slides[2].heading, "");
    EXPECT_EQ(report.data.slides[2].caption, "The last slide.\n");
    // The manifest counts songs from 1 and the built data from 0, so this slide's "song = 2"
    // becomes 1.
    EXPECT_EQ(report.data.slides[1].song, 1);
    EXPECT_EQ(report.data.slides[2].song, 1);
    EXPECT_EQ(report.data.creditsSong, 1);  // two songs: the last
    ASSERT_EQ(report.data.credits.size(), 2u);
    EXPECT_EQ(report.data.credits[1].x, 200);
    EXPECT_EQ(report.data.credits[1].advance, 0);
}

// Separates two kinds of failure by exit status: 1 when the report folder cannot be built, 2 when
// the command line itself is wrong.
TEST(Kw3packBuild, BadFolderAndBadUsage) {
    testdir_t dir;
    const fs::path root(dir.path());
    const runresult_t none = Build(dir, (root / "nothing").string(), (root / "out").string());
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("is not a folder"), std::string::npos) << none.err;
    // The output folder must not appear when the input is refused, so it may be made only after
    // the report has been read.
    EXPECT_FALSE(fs::exists(root / "out"));

    fs::create_directories(root / "empty");
    const runresult_t noManifest = Build(dir, (root / "empty").string(), (root / "out").string());
    EXPECT_EQ(noManifest.status, 1);
    EXPECT_NE(noManifest.err.find("report.toml: no such file"), std::string::npos)
        << noManifest.err;
    EXPECT_FALSE(fs::exists(root / "out"));

    // The single path is taken as FOLDER, which leaves OUTDIR missing.
    EXPECT_EQ(RunProgram(kw3pack_PATH, "build " + dir.path(), dir.path()).status, 2);
    const runresult_t help = RunProgram(kw3pack_PATH, "--help", dir.path());
    EXPECT_NE(help.out.find("kw3pack build FOLDER OUTDIR"), std::string::npos);
}

}  // namespace

#endif  // KW3_HAS_KW3PACK
