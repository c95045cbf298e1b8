/*
 * Runs the packer as a child process on sample files and checks its exit status, its error text
 * and the files it leaves behind. The fixture writes the samples under "in", and Pack runs one
 * command line and brings back the results. The round trip also opens the packed files through
 * OpenAsset, so packer and loader must agree on both archive formats. That loader keeps global
 * state, which TearDown has to clear before another archive is opened.
 */
#ifdef KW3_HAS_KW3PACK

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/errorlog.h"
#include "archives.h"
#include "io/binfpaq.h"
#include "samples.h"

namespace {

namespace fs = std::filesystem;
using bytes_t = std::vector<uint8_t>;

struct run_t {
    int status;
    std::string err;
};

// The line goes through the shell, so quotes inside args work and both output files are
// overwritten by each call. A status of -1 means the shell itself did not exit normally.
run_t Pack(const std::string& args) {
    const std::string cmd = std::string(kw3pack_PATH) + " " + args + " >out.txt 2>err.txt";
    const int raw = std::system(cmd.c_str());
    const bytes_t err = fixture::ReadFile("err.txt");
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(err.begin(), err.end())};
}

const std::vector<std::pair<std::string, bytes_t>>& Inputs() {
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

class Kw3pack : public testing::Test {
  protected:
    // Each name is added with a leading space, so files can be appended straight after an archive
    // name.
    void SetUp() override {
        fs::create_directory("in");
        for (const auto& [name, bytes] : Inputs()) {
            fixture::WriteFile("in/" + name, bytes);
            files += " in/" + name;
        }
    }
    // Also called by hand between the passes of the round trip, so it has to stand being run
    // twice.
    void TearDown() override {
        FreePakDirectory();
        ClosePaqArchive();
        paqPresent = 0;
        ResetErrorLog();
    }
    fixture::scratchdir_t dir;
    std::string files;
};

TEST_F(Kw3pack, EveryFileReadsBackThroughOpenAssetAndExtract) {
    for (const char* archive : {"kw3.paq", "kw3.pak"}) {
        SCOPED_TRACE(archive);
        ASSERT_EQ(Pack(std::string("create ") + archive + files).status, 0);
        ASSERT_EQ(Pack(std::string("verify ") + archive).status, 0);
        ASSERT_EQ(Pack(std::string("list ") + archive).status, 0);
        ASSERT_EQ(Pack(std::string("extract ") + archive + " x").status, 0);

        ResetErrorLog();
        LoadPakDirectory();
        OpenPaqArchive();
        const bool kpaq = std::string(archive) == "kw3.paq";
        for (const auto& [name, bytes] : Inputs()) {
            SCOPED_TRACE(name);
            std::string stored = name;
            // KPAQ keeps names in upper case, so Mixed.Case is extracted as MIXED.CASE; a PAK
            // keeps the name as given.
            if (kpaq) {
                for (char& c : stored)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            EXPECT_EQ(fixture::ReadFile("x/" + stored), bytes);
            // Released at the end of each pass, before TearDown closes the archive it may read
            // from.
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
        // Close first, then delete both archive and output, so the second format cannot pass on
        // what the first one left.
        TearDown();
        fs::remove(archive);
        fs::remove_all("x");
    }
    // Compressible members really were compressed.
    ASSERT_EQ(Pack("create kw3.paq" + files).status, 0);
    // The bound is 146800 bytes: noise at full size, runs at a quarter, text at half and 76800 for
    // the picture. The module has no term of its own, so it must fit into what the others save.
    EXPECT_LT(fs::file_size("kw3.paq"), 30000u + 80000u / 4 + 40000u / 2 + 160u * 120u * 4u);
}

TEST_F(Kw3pack, BadUsageAndBadNames) {
    struct Case {
        std::string args;
        int status;
        std::string mentions;
    };
    // Status 2 is for a command line or name that is refused, 1 for a file that cannot be read.
    // The name thirteen.chr_ has 13 characters.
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
    };
    // These files exist, so a refusal must come from the name and not from a failed read.
    fixture::WriteFile("in/thirteen.chr_", {1});
    fixture::WriteFile("in/drive:name", {1});
    fixture::WriteFile("in/" + std::string(56, 'n'), {1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const run_t r = Pack(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
    EXPECT_EQ(Pack("--help").status, 0);
    EXPECT_FALSE(fs::exists("a.paq"));
    EXPECT_FALSE(fs::exists("a.pak"));
}

TEST_F(Kw3pack, AFailedCreateLeavesTheOldArchive) {
    ASSERT_EQ(Pack("create kw3.paq in/readme.txt").status, 0);
    const bytes_t before = fixture::ReadFile("kw3.paq");
    // The readable file comes first, so the failure strikes with one good member already named.
    EXPECT_EQ(Pack("create kw3.paq in/readme.txt in/missing.bin").status, 1);
    EXPECT_EQ(fixture::ReadFile("kw3.paq"), before);
    EXPECT_EQ(Pack("create nodir/kw3.paq in/readme.txt").status, 1);
    int entries = 0;
    // Counts names that begin with a dot; the iterator itself skips "." and "..".
    for (const auto& e : fs::directory_iterator("."))
        entries += e.path().filename().string()[0] == '.';
    EXPECT_EQ(entries, 0);  // no temporary file left behind
}

TEST_F(Kw3pack, VerifyFindsADamagedMember) {
    ASSERT_EQ(Pack("create kw3.paq in/readme.txt").status, 0);
    bytes_t image = fixture::ReadFile("kw3.paq");
    image[image.size() - 10] ^= 0x5A;  // inside the bit stream
    fixture::WriteFile("kw3.paq", image);
    const run_t r = Pack("verify kw3.paq");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("README.TXT"), std::string::npos) << r.err;
}

TEST_F(Kw3pack, ExtractStaysInsideItsDirectory) {
    // From out, "sub/../../up" climbs to up beside it, which is checked below. The good entry
    // comes last, so it appears only if extraction carries on past the refused ones.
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
    EXPECT_EQ(fixture::ReadFile("out/sub/inner.txt"), bytes_t{5});

    fixture::WriteFile("evil.paq", fixture::Kpaq({{"..\\ESCAPED", {1}}, {"OK.TXT", {2}}}));
    EXPECT_EQ(Pack("extract evil.paq out2").status, 1);
    EXPECT_FALSE(fs::exists("ESCAPED"));
    EXPECT_EQ(fixture::ReadFile("out2/OK.TXT"), bytes_t{2});
}

}  // namespace

#endif
