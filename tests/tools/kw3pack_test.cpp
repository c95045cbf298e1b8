/*
 * Runs the kw3pack command through the shell in a scratch folder and judges it by exit status,
 * printed text and the files it leaves on disk. The fixture writes a set of sample inputs under
 * in/, and the tests pass argument strings to Pack, which hands back the status and both output
 * streams. Some tests also open the archive with the program's own reader, so the tool and
 * OpenAsset are held to the same answer. That reader keeps global state, which has to be closed
 * and reset before another archive is opened. The statuses expected are 0 for success, 2 for a
 * refused command line and 1 for work that failed on the files. The code is built only where
 * KW3_HAS_KW3PACK is defined.
 */
#ifdef KW3_HAS_KW3PACK

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/errorlog.h"
#include "io/binfpaq.h"
#include "tests/io/archives.h"
#include "tests/io/samples.h"

namespace {

namespace fs = std::filesystem;
using bytes_t = std::vector<uint8_t>;

// Result of one run: the exit status, or -1 when the shell itself did not exit normally, with the
// whole of both output streams.
struct run_t {
    int status;
    std::string err;
    std::string out;
};

// prefix goes in front of the command in the shell (limits, traps).
run_t Pack(const std::string& args, const std::string& prefix = "") {
    // args goes into the shell line unquoted, so the shell splits it at spaces and a caller must
    // quote special characters itself. The redirections bind to the last command only, which is
    // the tool; commands in prefix that end in a semicolon are not redirected.
    const std::string cmd =
        prefix + " " + std::string(kw3pack_PATH) + " " + args + " >out.txt 2>err.txt";
    // The parentheses make a subshell, so a limit or trap set by prefix ends with this one run.
    const int raw = std::system(("(" + cmd + ")").c_str());
    // Both files must be read before they are removed below. They lie in the current folder, so
    // removing them keeps them out of later listings and out of the next run.
    const bytes_t err = fixture::ReadFile("err.txt");
    const bytes_t out = fixture::ReadFile("out.txt");
    fs::remove("out.txt");
    fs::remove("err.txt");
    // A tool killed by a signal comes back either as the shell's 128 plus the signal number or, if
    // the shell itself died of it, as -1. Both differ from 0, 1 and 2.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(err.begin(), err.end()),
            std::string(out.begin(), out.end())};
}

// Names in dir that start with a dot: temporary files left behind.
int HiddenFiles(const fs::path& dir) {
    // Only the last part of each path is tested, so the "./" in front of entries under "." does
    // not count. The iterator skips the "." and ".." entries, so a clean folder gives 0.
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        n += e.path().filename().string()[0] == '.';
    return n;
}

const std::vector<std::pair<std::string, bytes_t>>& Inputs() {
    // Built on first use and shared afterwards, so the bytes SetUp writes are the same ones the
    // read-back test compares with. The set includes an empty file and a name in mixed case, which
    // shows how each archive format treats case.
    static const std::vector<std::pair<std::string, bytes_t>> inputs = {
        {"noise.bin", samples::Noise(30000)},
        {"runs.dat", samples::Runs(80000)},
        {"readme.txt", samples::Text(40000)},
        {"button.tga", samples::Picture(160, 120)},
        {"song.mod", samples::Module(6, 30000)},
        {"empty.raw", {}},
        {"Mixed.Case", {1, 2, 3}},
    };
    return inputs;
}

// Gives each test the input files on disk and puts the reader's global state back afterwards.
class Kw3pack : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory("in");
        for (const auto& [name, bytes] : Inputs()) {
            fixture::WriteFile("in/" + name, bytes);
            // Each name brings its own leading space, so files can be appended straight after an
            // archive name: "create kw3.paq" becomes "create kw3.paq in/noise.bin in/runs.dat" and
            // so on.
            files += " in/" + name;
        }
    }
    // The archive reader and the error log are global, so what one test opened would still be
    // there in the next. The first test also calls this by hand between its archives, so it must
    // stand being run twice in a row.
    void TearDown() override {
        FreePakDirectory();
        ClosePaqArchive();
        paqPresent = 0;
        ResetErrorLog();
    }
    // Constructed before SetUp runs and destroyed after TearDown, so the archives are closed
    // before the scratch folder object goes away.
    fixture::scratchdir_t dir;
    std::string files;
};

// Takes both formats through the whole round: create, verify, list and extract by the tool, then a
// read of each member through OpenAsset. Extracted files and asset reads are both compared with
// the original bytes.
TEST_F(Kw3pack, EveryFileReadsBackThroughOpenAssetAndExtract) {
    for (const char* archive : {"kw3.paq", "kw3.pak"}) {
        SCOPED_TRACE(archive);
        ASSERT_EQ(Pack(std::string("create ") + archive + files).status, 0);
        ASSERT_EQ(Pack(std::string("verify ") + archive).status, 0);
        ASSERT_EQ(Pack(std::string("list ") + archive).status, 0);
        ASSERT_EQ(Pack(std::string("extract ") + archive + " x").status, 0);

        ResetErrorLog();
        // Neither loader takes a path, which is why the archives here must be called kw3.pak and
        // kw3.paq. Only one of them exists in each pass, so a read cannot be served by the other.
        LoadPakDirectory();
        OpenPaqArchive();
        const bool kpaq = std::string(archive) == "kw3.paq";
        for (const auto& [name, bytes] : Inputs()) {
            SCOPED_TRACE(name);
            std::string stored = name;
            // A .paq stores names in upper case, so Mixed.Case is extracted as MIXED.CASE, while a
            // .pak keeps the spelling it was given. The unsigned char cast is needed because
            // toupper is undefined for negative values.
            if (kpaq) {
                for (char& c : stored)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            EXPECT_EQ(fixture::ReadFile("x/" + stored), bytes);
            // The name is passed as first written, so for a .paq this also shows that the lookup
            // does not depend on the caller's case.
            std::unique_ptr<binfile> f(OpenAsset(name.c_str()));
            ASSERT_TRUE(f);
            bytes_t back(bytes.size());
            if (!back.empty()) {
                ASSERT_EQ(f->read(back.data(), static_cast<int32_t>(back.size())),
                          static_cast<int32_t>(back.size()));
            }
            EXPECT_EQ(back, bytes);
            EXPECT_EQ(f->control(CTL_LENGTH, nullptr, 0), static_cast<int32_t>(bytes.size()));
        }
        // Only the missing KPAQ archive is worth a message; the start-up reports a missing PAK.
        EXPECT_EQ(ErrorLogCount(), kpaq ? 0 : 1);
        // Closes the archive before it is deleted, and clears the state so the next pass loads
        // only its own file. Removing x as well stops the second pass from being satisfied by
        // files of the first.
        TearDown();
        fs::remove(archive);
        fs::remove_all("x");
    }
    // Compressible members really were compressed.
    ASSERT_EQ(Pack("create kw3.paq" + files).status, 0);
    // The bound is 30000 + 20000 + 20000 + 76800 = 146800 bytes. Noise and the picture are allowed
    // their full size, the runs a quarter and the text a half. The song and the archive's own
    // tables have no share, so they must fit into what the others save.
    EXPECT_LT(fs::file_size("kw3.paq"), 30000u + 80000u / 4 + 40000u / 2 + 160u * 120u * 4u);
}

// One table of refused commands, each with its exit status and a piece of text that must appear on
// the error stream, so the message has to name the culprit.
TEST_F(Kw3pack, BadUsageAndBadNames) {
    struct Case {
        std::string args;
        int status;
        std::string mentions;
    };
    // The name thirteen.chr_ has 13 characters and is refused for a .paq; the name of 56 letters
    // is refused for a .pak. Missing files give 1 because the command itself was well formed.
    const Case cases[] = {
        {"", 2, "usage"},
        {"frobnicate a.paq", 2, "usage"},
        {"create a.zip in/noise.bin", 2, "a.zip"},
        {"create a.paq in/thirteen.chr_", 2, "in/thirteen.chr_"},
        {"create a.paq in/noise.bin in/noise.bin", 2, "in/noise.bin"},
        {"create a.paq 'in/drive:name'", 2, "in/drive:name"},
        {"create a.pak in/" + std::string(56, 'n'), 2, std::string(56, 'n')},
        {"create a.paq in/missing.bin", 1, "in/missing.bin"},
        {"verify nothing.paq", 1, "nothing.paq"},
        {"list in/noise.bin", 2, "in/noise.bin"},
        {"create a.paq in", 2, "is a folder"},
        {"create in in/noise.bin", 2, "must end in .paq"},
        {"list sub.pak", 2, "is a folder, not an archive"},
        {"verify sub.pak", 2, "is a folder, not an archive"},
        {"-x", 2, "unknown option \"-x\""},
        {"create a.paq -r in/noise.bin", 2, "unknown option \"-r\""},
        {"extract a.paq -out", 2, "unknown option \"-out\""},
    };
    // A folder with an archive's ending, so the ending alone cannot make list or verify accept it.
    fs::create_directory("sub.pak");
    fixture::WriteFile("in/thirteen.chr_", {1});
    fixture::WriteFile("in/drive:name", {1});
    fixture::WriteFile("in/" + std::string(56, 'n'), {1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const run_t r = Pack(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
    // Checked after the whole table: none of the refused commands may have created its archive,
    // nor a folder from the mistaken option.
    EXPECT_FALSE(fs::exists("a.paq"));
    EXPECT_FALSE(fs::exists("a.pak"));
    EXPECT_FALSE(fs::exists("-out"));
}

TEST_F(Kw3pack, HelpAndVersionAnywhereDoNothingElse) {
    // A real archive, so that an extract which overlooked the help option would have something to
    // unpack.
    ASSERT_EQ(Pack("create kw3.paq in/readme.txt").status, 0);
    for (const char* args : {"--help", "-h", "help", "extract kw3.paq --help", "extract kw3.paq -h",
                             "create new.pak in/readme.txt --help"}) {
        SCOPED_TRACE(args);
        const run_t r = Pack(args);
        EXPECT_EQ(r.status, 0);
        // rfind with position 0 can match only at the start, so this asks whether the output
        // begins with the usage line. Requested help goes to standard output and leaves the error
        // stream empty, unlike the usage text after a bad command.
        EXPECT_EQ(r.out.rfind("usage: kw3pack", 0), 0u) << r.out;
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
    const run_t v = Pack("--version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("kw3pack ", 0), 0u) << v.out;
    // These names would turn up if extract had taken the option for its target folder.
    EXPECT_FALSE(fs::exists("--help"));
    EXPECT_FALSE(fs::exists("-h"));
    EXPECT_FALSE(fs::exists("new.pak"));
    // After "--" a word is a file name, however it starts.
    fixture::WriteFile("-dash.txt", {7});
    ASSERT_EQ(Pack("create dash.pak -- -dash.txt").status, 0);
    // The same rule for the target: after the double dash, -x is a folder to create and not an
    // unknown option.
    ASSERT_EQ(Pack("extract dash.pak -- -x").status, 0);
    EXPECT_EQ(fixture::ReadFile("-x/-dash.txt"), bytes_t{7});
}

// Covers two kinds of link: one in the place of the file itself, which is replaced, and one in the
// place of a folder on the way, which is refused.
TEST_F(Kw3pack, ExtractNeverWritesThroughALink) {
    fs::create_directory("outside");
    fixture::WriteFile("outside/secret.txt", {'s', 'e', 'c', 'r', 'e', 't'});
    fixture::WriteFile("in/A.MOD", {1, 2, 3});
    ASSERT_EQ(Pack("create kw3.paq in/A.MOD").status, 0);
    fs::create_directory("x");
    // A link's target is resolved from the folder that holds the link, so ../outside seen from x
    // is the folder made above. Writing through it would change secret.txt.
    fs::create_symlink("../outside/secret.txt", "x/A.MOD");
    EXPECT_EQ(Pack("extract kw3.paq x").status, 0);
    EXPECT_EQ(fixture::ReadFile("outside/secret.txt"), (bytes_t{'s', 'e', 'c', 'r', 'e', 't'}));
    // The link must have become a regular file. Comparing contents alone would not show this,
    // since reading follows links.
    EXPECT_FALSE(fs::is_symlink("x/A.MOD"));
    EXPECT_EQ(fixture::ReadFile("x/A.MOD"), (bytes_t{1, 2, 3}));

    // A link in the place of a member's folder would send the member outside.
    fixture::WriteFile("deep.pak", fixture::Pak({{"sub/inner.txt", {5}}, {"top.txt", {6}}}));
    fs::create_directory("y");
    fs::create_directory_symlink("../outside", "y/sub");
    const run_t r = Pack("extract deep.pak y");
    // Status 1 reports the refused member, yet top.txt, which comes after it, is still extracted:
    // one bad member does not stop the rest.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists("outside/inner.txt"));
    EXPECT_EQ(fixture::ReadFile("y/top.txt"), bytes_t{6});
}

// Where several members share a name, extract has to write the one the program's reader would
// serve, and the two formats choose differently.
TEST_F(Kw3pack, ExtractKeepsTheMemberTheShowReads) {
    // PAK: the first match regardless of case; KPAQ: the last entry of a name.
    fixture::WriteFile("dup.pak", fixture::Pak({{"A.TXT", {1}}, {"a.txt", {2}}, {"B", {3}}}));
    run_t r = Pack("extract dup.pak p");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("more than once"), std::string::npos) << r.err;
    EXPECT_EQ(fixture::ReadFile("p/A.TXT"), bytes_t{1});
    // On a file system that tells case apart, a.txt could exist beside A.TXT, so its absence shows
    // that the second match was dropped and not merely written elsewhere.
    EXPECT_FALSE(fs::exists("p/a.txt"));
    EXPECT_EQ(fixture::ReadFile("p/B"), bytes_t{3});

    fixture::WriteFile("dup.paq", fixture::Kpaq({{"A.TXT", {1}}, {"A.TXT", {2}}}));
    r = Pack("extract dup.paq q");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("the last"), std::string::npos) << r.err;
    EXPECT_EQ(fixture::ReadFile("q/A.TXT"), bytes_t{2});
}

// A KPAQ name in lower case is one the show never finds: it asks for the upper-cased name.
// Whatever the order, extract writes the member the show's own reader serves.
TEST_F(Kw3pack, ExtractOfNamesDifferingInCaseWritesWhatTheShowReads) {
    struct Case {
        std::vector<fixture::kpaqmember_t> members;
        bytes_t expected;  // what the show reads and extract writes as MOUSE.TGA
    };
    // The values tell the entries apart. In the third row the entries spelled MOUSE.TGA hold 1 and
    // 3, so the last of them gives 3, and mouse.tga with 4 does not count although it comes later.
    const Case cases[] = {
        {{{"MOUSE.TGA", {1}}, {"mouse.tga", {2}}}, {1}},
        {{{"mouse.tga", {2}}, {"MOUSE.TGA", {1}}}, {1}},
        {{{"MOUSE.TGA", {1}}, {"Mouse.Tga", {2}}, {"MOUSE.TGA", {3}}, {"mouse.tga", {4}}}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members.front().name + " first, " + std::to_string(c.members.size()));
        fixture::WriteFile("kw3.paq", fixture::Kpaq(c.members));
        // Without this, a file left by the previous row could pass for the output of this one.
        fs::remove_all("x");
        const run_t r = Pack("extract kw3.paq x");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("more than once"), std::string::npos) << r.err;

        ResetErrorLog();
        OpenPaqArchive();
        std::unique_ptr<binfile> shown(OpenAsset("mouse.tga"));
        ASSERT_TRUE(shown);
        bytes_t read(1);
        ASSERT_EQ(shown->read(read.data(), 1), 1);
        // The open member is released before its archive is closed, and the state is then cleared
        // as in TearDown because the next row writes a new kw3.paq under the same name.
        shown.reset();
        ClosePaqArchive();
        paqPresent = 0;
        EXPECT_EQ(read, c.expected);

        std::vector<std::string> written;
        for (const auto& e : fs::directory_iterator("x")) written.push_back(e.path().filename());
        // Comparing the full listing also catches an extra file under one of the other spellings,
        // which a look at MOUSE.TGA alone would miss.
        EXPECT_EQ(written, std::vector<std::string>{"MOUSE.TGA"});
        EXPECT_EQ(fixture::ReadFile("x/MOUSE.TGA"), c.expected);
    }
    // Where the show finds none of them, the last is kept and the message says so.
    fixture::WriteFile("lower.paq", fixture::Kpaq({{"a.txt", {1}}, {"A.txt", {2}}}));
    const run_t r = Pack("extract lower.paq y");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("reads none of them"), std::string::npos) << r.err;
    // The kept member goes out under its own spelling, A.txt, and is not upper-cased.
    EXPECT_EQ(fixture::ReadFile("y/A.txt"), bytes_t{2});
    EXPECT_FALSE(fs::exists("y/a.txt"));
}

// open() of a FIFO waits for a writer: create used to hang there for ever.
TEST_F(Kw3pack, AFifoIsRefusedWithoutWaitingForAWriter) {
    ASSERT_EQ(::mkfifo("fifo", 0666), 0);
    ASSERT_EQ(::mkfifo("fifo.pak", 0666), 0);
    ASSERT_EQ(::mkfifo("fifo.paq", 0666), 0);
    struct Case {
        const char* args;
        int status;
    };
    // create refuses a FIFO among its inputs as a bad command line, with 2, whether it comes first
    // or last. The commands that read an archive report it as a failed read, with 1.
    const Case cases[] = {
        {"create f.pak in/readme.txt fifo", 2},
        {"create f.paq in/readme.txt fifo", 2},
        {"create f.pak fifo in/readme.txt", 2},
        {"list fifo.pak", 1},
        {"verify fifo.paq", 1},
        {"extract fifo.paq x", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The time limit turns a hang into a failed test: timeout then exits with 124, which
        // matches neither expected status.
        const run_t r = Pack(c.args, "timeout 10");
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find("fifo"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists("f.pak"));
    EXPECT_FALSE(fs::exists("f.paq"));
    EXPECT_EQ(HiddenFiles("."), 0);
}

// The temporary file beside the archive is named after it: an archive name near the
// file system's limit must still be a name the archive can take.
TEST_F(Kw3pack, CreateTakesArchiveNamesUpToTheLimit) {
    // 255 bytes is the usual limit for one file name on Linux. With 251 letters and a
    // four-character ending there is no room left to add anything to the archive's name for a
    // temporary file.
    for (const size_t length : {size_t{240}, size_t{255}}) {
        for (const char* ext : {".pak", ".paq"}) {
            const std::string name = std::string(length - 4, 'n') + ext;
            SCOPED_TRACE(std::to_string(length) + ext);
            const run_t r = Pack("create " + name + " in/readme.txt in/noise.bin");
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(Pack("verify " + name).status, 0);
            EXPECT_EQ(HiddenFiles("."), 0);
            fs::remove(name);
        }
    }
}

// The name holds the terminal sequence that clears the screen. Printed raw it would act on the
// user's terminal, so the escape byte has to appear as the four characters \x1B.
TEST_F(Kw3pack, NamesFromADamagedArchiveArePrintedEscaped) {
    fixture::WriteFile("ctl.pak", fixture::Pak({{"bad\x1b[2Jname", {1}}, {"ok", {2}}}));
    const run_t list = Pack("list ctl.pak");
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("bad\\x1B[2Jname"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find('\x1b'), std::string::npos);
    const run_t r = Pack("extract ctl.pak x");
    // Listing such a name succeeds, but extracting it is refused. The member named ok is still
    // written, so the refusal covers only the bad name.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("control bytes"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(fixture::ReadFile("x/ok"), bytes_t{2});
}

TEST_F(Kw3pack, VerifyChecksThePakDirectory) {
    // A PAK directory entry takes 64 bytes, so the two members give a directory of 128. Taking 10
    // off leaves 118, which is not a multiple of 64; adding 64 gives 192, which is a whole number
    // of entries and can be caught only by comparing with the file's length.
    const bytes_t good = fixture::Pak({{"one", {1, 2, 3}}, {"two", {4, 5}}});
    struct Case {
        const char* what;
        uint32_t offsetDelta;  // added to the directory offset
        int32_t sizeDelta;     // added to the directory size
        size_t cut;            // bytes cut off the end
    };
    const Case cases[] = {
        {"a size that is no whole number of entries", 0, -10, 0},
        {"a directory cut short", 0, 0, 30},
        {"a directory pointing past the end", 1000, 0, 0},
        {"a directory size past the end", 0, 64, 0},
    };
    // The comma expression writes the file first and then yields the status to compare. This
    // control run shows that the failures below come from the edits and not from the image itself.
    ASSERT_EQ((fixture::WriteFile("good.pak", good), Pack("verify good.pak").status), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a fresh copy, so the edits do not add up.
        bytes_t image = good;
        fixture::EditPakHeader(image, [&](pakheader_t& h) {
            h.SetDirectoryOffset(h.DirectoryOffset() + c.offsetDelta);
            h.SetDirectorySize(static_cast<uint32_t>(h.DirectorySize() + c.sizeDelta));
        });
        image.resize(image.size() - c.cut);
        fixture::WriteFile("bad.pak", image);
        const run_t r = Pack("verify bad.pak");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("directory"), std::string::npos) << r.err;
    }
}

// A song's player is chosen by its name: a member in another format plays as silence, so
// verify reads each song's format from its content.
TEST_F(Kw3pack, VerifyReadsEachSongsFormatFromItsContent) {
    // Makes 2000 zero bytes with the tag at the given offset. The copy does not check its room, so
    // offset plus tag length must stay within 2000; the furthest used here ends at 1084.
    const auto song = [](size_t offset, const std::string& tag) {
        bytes_t v(2000, 0);
        std::copy(tag.begin(), tag.end(), v.begin() + static_cast<long>(offset));
        return v;
    };
    const bytes_t xm = song(0, "Extended Module: tune");
    const bytes_t it = song(0, "IMPM");
    const bytes_t s3m = song(44, "SCRM");
    // A MOD carries its tag at byte 1080, behind the sample headers and the order table, while XM
    // and IT are known by their first bytes and S3M by a tag at byte 44.
    const bytes_t mk = song(1080, "M.K.");
    const bytes_t eight = song(1080, "8CHN");
    const bytes_t plain = song(0, "an old 15-sample song");
    struct Case {
        const char* name;
        // A reference, so the large songs are not copied into the table. The two-byte content of
        // SHORT.XM is a temporary, and brace initialisation keeps it alive as long as the table.
        const bytes_t& content;
        int status;
        const char* message;
    };
    // The untagged song passes as SONG.MOD, because the oldest modules have no tag, but fails as
    // TUNE.IT. SHORT.XM is shorter than the tag it would need, and notes.txt may hold anything
    // because its name is not a song's.
    const Case cases[] = {
        {"MGHOUSE.XM", xm, 0, ""},
        {"MGHOUSE.XM", it, 1, "MGHOUSE.XM is named as XM but holds IT"},
        {"intro.s3m", s3m, 0, ""},
        {"intro.s3m", xm, 1, "named as S3M but holds XM"},
        {"TUNE.IT", it, 0, ""},
        {"TUNE.IT", plain, 1, "holds no known module format"},
        {"SONG.MOD", mk, 0, ""},
        {"SONG.MOD", eight, 0, ""},
        {"SONG.MOD", plain, 0, ""},
        {"SONG.MOD", s3m, 1, "named as MOD but holds S3M"},
        {"SHORT.XM", bytes_t{'E', 'x'}, 1, "holds no known module format"},
        {"notes.txt", it, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.message);
        fixture::WriteFile("songs.pak", fixture::Pak({{"FONT.TGA", {1, 2}}, {c.name, c.content}}));
        const run_t r = Pack("verify songs.pak");
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// "kw3pack create kw3.pak *" in the folder of an earlier kw3.pak: the old archive is not
// packed into the new one, and it stays as it was.
TEST_F(Kw3pack, CreateRefusesToPackItsOwnOutput) {
    ASSERT_EQ(Pack("create kw3.pak in/noise.bin").status, 0);
    const bytes_t before = fixture::ReadFile("kw3.pak");
    // sub has to exist for sub/../kw3.pak to resolve. That row and the ./kw3.pak row spell the
    // same file in two ways, so comparing the names as text would not find the match.
    fs::create_directory("sub");
    for (const char* args :
         {"create kw3.pak kw3.pak in/noise.bin", "create kw3.pak in/noise.bin ./kw3.pak",
          "create sub/../kw3.pak in/runs.dat kw3.pak"}) {
        SCOPED_TRACE(args);
        const run_t r = Pack(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("cannot pack itself"), std::string::npos) << r.err;
        EXPECT_EQ(fixture::ReadFile("kw3.pak"), before);
    }
}

// The trap makes the shell ignore the file size signal, and an ignored signal stays ignored in the
// program it starts. A write past the limit therefore returns an error, and the tool has to clean
// up and report it.
TEST_F(Kw3pack, AFailedWriteLeavesNoCutShortFile) {
    // 200000 bytes lie above the limit with either block size, 51200 or 102400, while small.txt
    // stays far below it.
    fixture::WriteFile("in/big.bin", samples::Noise(200000));
    fixture::WriteFile("in/small.txt", {1});
    ASSERT_EQ(Pack("create kw3.pak in/big.bin in/small.txt").status, 0);
    // Files above 50 KB (100 blocks of 512 bytes or of 1 KB, as the shell counts) cannot be
    // written: the big member fails half-way.
    const run_t r = Pack("extract kw3.pak x", "trap '' XFSZ; ulimit -f 100;");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("big.bin"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists("x/big.bin"));
    // The small member comes after the failed one, so extract has to carry on past a write error.
    EXPECT_EQ(fixture::ReadFile("x/small.txt"), bytes_t{1});
    EXPECT_EQ(HiddenFiles("x"), 0);
    // The same for an archive that cannot be written whole.
    const run_t c = Pack("create out.pak in/big.bin", "trap '' XFSZ; ulimit -f 100;");
    EXPECT_EQ(c.status, 1);
    EXPECT_FALSE(fs::exists("out.pak"));
    EXPECT_EQ(HiddenFiles("."), 0);
}

TEST_F(Kw3pack, AnInterruptedCreateLeavesNothing) {
    // Noise does not shrink when packed, so the .paq crosses the limit as surely as the .pak. With
    // no trap the signal keeps its default action, and code placed after the failing write cannot
    // be relied on to tidy up.
    fixture::WriteFile("in/big.bin", samples::Noise(200000));
    // The file size limit's signal ends the process in the middle of writing the archive.
    for (const char* archive : {"big.pak", "big.paq"}) {
        SCOPED_TRACE(archive);
        const run_t r = Pack(std::string("create ") + archive + " in/big.bin", "ulimit -f 100;");
        // The exact value depends on how the shell passes on a death by signal, so only success is
        // ruled out.
        EXPECT_NE(r.status, 0);
        EXPECT_FALSE(fs::exists(archive));
        EXPECT_EQ(HiddenFiles("."), 0);
    }
}

TEST_F(Kw3pack, AMemberAboveTheDecodeLimitIsStoredAndReadsBack) {
    // Sparse: no disk space for the zeros until kw3pack writes them.
    {
        FILE* f = std::fopen("in/HUGE.BIN", "wb");
        ASSERT_NE(f, nullptr);
        // One byte above the limit, so this is the smallest size that must be stored. The file
        // reads as zeros.
        ASSERT_EQ(::ftruncate(fileno(f), PAQ_MEMBER_LIMIT + 1), 0);
        std::fclose(f);
    }
    ASSERT_EQ(Pack("create kw3.paq in/HUGE.BIN in/readme.txt").status, 0);
    const run_t list = Pack("list kw3.paq");
    EXPECT_NE(list.out.find("HUGE.BIN"), std::string::npos);
    // Zeros would pack very well, so "stored" shows that the size decided. "packed" has to come
    // from the readme, and shows that the limit applies to each member by itself.
    EXPECT_NE(list.out.find("stored"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("packed"), std::string::npos) << list.out;
    EXPECT_EQ(Pack("verify kw3.paq").status, 0);
}

TEST_F(Kw3pack, AFailedCreateLeavesTheOldArchive) {
    ASSERT_EQ(Pack("create kw3.paq in/readme.txt").status, 0);
    const bytes_t before = fixture::ReadFile("kw3.paq");
    // The first input is good and the second is missing, so the failure comes with usable work in
    // hand and must still leave the old archive byte for byte as it was.
    EXPECT_EQ(Pack("create kw3.paq in/readme.txt in/missing.bin").status, 1);
    EXPECT_EQ(fixture::ReadFile("kw3.paq"), before);
    EXPECT_EQ(Pack("create nodir/kw3.paq in/readme.txt").status, 1);
    int entries = 0;
    for (const auto& e : fs::directory_iterator("."))
        entries += e.path().filename().string()[0] == '.';
    EXPECT_EQ(entries, 0);  // no temporary file left behind
}

TEST_F(Kw3pack, VerifyFindsADamagedMember) {
    ASSERT_EQ(Pack("create kw3.paq in/readme.txt").status, 0);
    bytes_t image = fixture::ReadFile("kw3.paq");
    // The exclusive or flips four bits, so the byte changes whatever it was, while the file keeps
    // its length and its tables. Only decoding the member can reveal the damage.
    image[image.size() - 10] ^= 0x5A;  // inside the bit stream
    fixture::WriteFile("kw3.paq", image);
    const run_t r = Pack("verify kw3.paq");
    EXPECT_EQ(r.status, 1);
    // The name is expected in upper case because that is how the .paq stores it.
    EXPECT_NE(r.err.find("README.TXT"), std::string::npos) << r.err;
}

TEST_F(Kw3pack, ExtractStaysInsideItsDirectory) {
    // Four names that lead out of the target in different ways: upwards, from the root, upwards
    // after a harmless first folder, and with a drive prefix. From out, sub/../../up would land
    // beside out itself, which is why up is looked for in the current folder.
    fixture::WriteFile("evil.pak", fixture::Pak({{"../escaped", {1}},
                                                 {"/abs", {2}},
                                                 {"sub/../../up", {3}},
                                                 {"c:name", {4}},
                                                 {"sub/inner.txt", {5}}}));
    const run_t r = Pack("extract evil.pak out");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("escaped"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists("escaped"));
    EXPECT_FALSE(fs::exists("up"));
    EXPECT_FALSE(fs::exists("/abs"));
    // The good member shares the folder name sub with a refused one and comes last, so it proves
    // that extraction went on after four refusals.
    EXPECT_EQ(fixture::ReadFile("out/sub/inner.txt"), bytes_t{5});

    // The name holds a single backslash. It is refused as a separator even though this platform
    // would allow it in a file name.
    fixture::WriteFile("evil.paq", fixture::Kpaq({{"..\\ESCAPED", {1}}, {"OK.TXT", {2}}}));
    EXPECT_EQ(Pack("extract evil.paq out2").status, 1);
    EXPECT_FALSE(fs::exists("ESCAPED"));
    EXPECT_EQ(fixture::ReadFile("out2/OK.TXT"), bytes_t{2});
}

}  // namespace

#endif
