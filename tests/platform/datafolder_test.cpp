// What the run's folder lacks, file by file, the program reads from its data folder, as if
// a DOS launcher had put the program's folder behind the user's; the surroundings' files
// named on the environment stay where the user meant them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

// File by file: the current folder first, its plain files and its archives, matched as
// every open matches (any case, regular files only); the data folder only for what it lacks.
TEST_F(DataFolder, EachFileComesFromTheCurrentFolderFirst) {
    const fs::path built(KW3_BINARY_DIR);
    auto garbage = [](const fs::path& file) { std::ofstream(file) << "not what it is named\n"; };
    struct Case {
        const char* what;
        std::function<void(const fs::path& here, const fs::path& data)> prepare;
        int status;
        const char* expected;  // in the log, or ""
    };
    const Case cases[] = {
        {"only the PAK here",
         [&](const fs::path& here, const fs::path& data) {
             fs::copy_file(built / "kw3.pak", here / "kw3.pak");
             garbage(data / "kw3.pak");
             fs::copy_file(built / "kw3.paq", data / "kw3.paq");
         },
         0, ""},
        {"a cursor of our own here",
         [&](const fs::path& here, const fs::path& data) {
             garbage(here / "MOUSE.TGA");
             ASSERT_TRUE(CopyShowArchives(data.string()));
         },
         2, "\"mouse tga load failed!\""},
        {"archives here, a plain file of an asset's name there",
         [&](const fs::path& here, const fs::path& data) {
             ASSERT_TRUE(CopyShowArchives(here.string()));
             garbage(data / "MOUSE.TGA");
         },
         0, ""},
        {"upper-case archives here",
         [&](const fs::path& here, const fs::path& data) {
             fs::copy_file(built / "kw3.pak", here / "KW3.PAK");
             fs::copy_file(built / "kw3.paq", here / "KW3.PAQ");
             garbage(data / "kw3.pak");
             garbage(data / "kw3.paq");
         },
         0, ""},
        {"a folder and a FIFO of the archives' names here",
         [&](const fs::path& here, const fs::path& data) {
             fs::create_directory(here / "kw3.pak");
             ASSERT_EQ(::mkfifo((here / "kw3.paq").c_str(), 0600), 0);
             ASSERT_TRUE(CopyShowArchives(data.string()));
         },
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const testdir_t data;
        c.prepare(dir, data.path());
        const runresult_t r = Run("KW3_DATADIR=" + data.path());
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_EQ(r.out.find("is missing or corrupted!"), std::string::npos) << r.out;
        if (*c.expected) {
            EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
        }
        EXPECT_NE(r.out.find("have a nice, healthy dos.\n"), std::string::npos) << r.out;
    }
}

// A KW3_DATADIR that names no readable folder is said at start; the show goes on from the
// current folder.
TEST_F(DataFolder, AnUnusableKw3DatadirIsSaid) {
    ASSERT_TRUE(CopyShowArchives(dir));
    std::ofstream(fs::path(dir) / "a-file") << "x\n";
    fs::create_directory(fs::path(dir) / "locked");
    fs::permissions(fs::path(dir) / "locked", fs::perms::none);
    const struct {
        std::string folder;
        const char* reason;
    } cases[] = {
        {dir + "/missing", "No such file or directory"},
        {dir + "/a-file", "Not a directory"},
        {dir + "/locked", "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // The superuser reads any folder.
        if (std::string(c.reason) == "Permission denied" && ::geteuid() == 0) continue;
        const runresult_t r = Run("KW3_DATADIR=" + c.folder);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.err.find("kw3: KW3_DATADIR: cannot read the folder " + c.folder + ": " +
                             c.reason + "\n"),
                  std::string::npos)
            << r.err;
    }
    fs::permissions(fs::path(dir) / "locked", fs::perms::owner_all);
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
