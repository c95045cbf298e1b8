// Where the run's folder holds neither archive, the program starts in its data folder,
// as a DOS launcher changes into the program's folder; the surroundings' files named on
// the environment stay where the user meant them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/subprocess.h"
#include "support/testdir.h"

namespace fs = std::filesystem;

namespace {

const char kMissing[] = "kw3.pak is missing or corrupted!";

class DataFolder : public testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(fs::path(KW3_BINARY_DIR) / "kw3.paq")) {
            GTEST_SKIP() << "the default content is not built";
        }
        dir = MakeTempDir("datadir");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { RemoveTestFolder(dir); }
    // Two seconds of the show on the simulated PC, from the folder dir.
    runresult_t Run(const std::string& env) {
        return RunProgram(KW3SIM_PATH, "-nosound", dir, env + " KW3_SIM_LIMIT=2");
    }
    std::string dir;
};

TEST_F(DataFolder, AnEmptyFolderRunsTheShowFromBesideTheExecutable) {
    // The capture folder is named relative to where the program was started.
    const runresult_t r = Run("-u KW3_DATADIR KW3_CAPTURE=cap KW3_CAPTURE_FRAMES=60");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find(kMissing), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(fs::path(dir) / "cap" / "frame-000060.png"));
    EXPECT_FALSE(fs::exists(fs::path(KW3_BINARY_DIR) / "cap"));
}

TEST_F(DataFolder, ItIsNamedByKw3DatadirAndAnEmptyValueTurnsItOff) {
    const testdir_t data;
    ASSERT_TRUE(CopyShowArchives(data.path()));
    const runresult_t named = Run("KW3_DATADIR=" + data.path());
    EXPECT_EQ(named.status, 0) << named.out;
    const runresult_t off = Run("KW3_DATADIR=");
    EXPECT_EQ(off.status, 2);
    EXPECT_NE(off.out.find(kMissing), std::string::npos) << off.out;
}

TEST_F(DataFolder, AFolderWithAnArchiveKeepsTheProgramThere) {
    // Only the PAK archive here: the show stays, and misses the other one.
    fs::copy_file(fs::path(KW3_BINARY_DIR) / "kw3.pak", fs::path(dir) / "kw3.pak");
    const runresult_t r = Run("-u KW3_DATADIR");
    EXPECT_NE(r.out.find("kw3.paq is missing or corrupted!"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(kMissing), std::string::npos) << r.out;
}

// The missing-archive warning is followed by the folders looked in: the start folder,
// then the data folder tried.
TEST_F(DataFolder, AMissingArchiveNamesTheFoldersLookedIn) {
    const testdir_t data;
    const runresult_t r = Run("KW3_DATADIR=" + data.path());
    EXPECT_EQ(r.status, 2);
    const std::string expected =
        std::string("WARNING: \"") + kMissing +
        "\" in module \"main\"\n"
        "WARNING: \"kw3.paq is missing or corrupted!\" in module \"main\"\n"
        "         \"archives looked for in " +
        dir + "\" in module \"main\"\n" + "         \"archives looked for in " + data.path() +
        "\" in module \"main\"\n";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
}

// An archive cut short or with a damaged directory is named as missing or corrupted at the
// start, and the show goes on as it does without it.
TEST_F(DataFolder, ADamagedArchiveIsNamedAndTheShowGoesOn) {
    struct Case {
        const char* what;
        const char* archive;
        int64_t keep;  // bytes kept; negative: that many cut off the end
        const char* warning;
    };
    const Case cases[] = {
        {"kw3.pak cut short", "kw3.pak", -1000, kMissing},
        {"kw3.paq cut short", "kw3.paq", -1000, "kw3.paq is missing or corrupted!"},
        {"kw3.paq cut in its directory", "kw3.paq", 40, "kw3.paq is missing or corrupted!"},
        {"kw3.pak without its directory", "kw3.pak", 12, kMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(CopyShowArchives(dir));
        const fs::path damaged = fs::path(dir) / c.archive;
        const auto size = static_cast<int64_t>(fs::file_size(damaged));
        fs::resize_file(damaged, static_cast<uintmax_t>(c.keep < 0 ? size + c.keep : c.keep));
        const runresult_t r = Run("-u KW3_DATADIR");
        EXPECT_NE(r.out.find(std::string("WARNING: \"") + c.warning + "\" in module \"main\"\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("failed. just FAILED."), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("have a nice, healthy dos.\n"), std::string::npos) << r.out;
    }
}

}  // namespace
