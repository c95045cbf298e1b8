// A capture, recording or input script that cannot be written or read ends the run with a
// failure in the log and exit status 2, never as if the run had gone well.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/subprocess.h"
#include "support/testdir.h"

namespace {

TEST(SurroundingsFailure, EndsTheRunWithAFailureInTheLog) {
    // What stands where a file is to be written: a folder, or a link to /dev/full, a disk
    // that takes the open and refuses every write.
    enum class inway_t { folder, fullDisk };
    struct Case {
        const char* what;
        std::string env;      // relative names are inside the run's folder
        const char* prepare;  // a name to put something in the way of, or ""
        std::string entry;    // the log line
        inway_t inway = inway_t::folder;
    };
    const Case cases[] = {
        {"capture folder", "KW3_CAPTURE=/proc/cap", "",
         "FAILURE: \"cannot create /proc/cap: No such file or directory\" in module "
         "\"KW3_CAPTURE\""},
        {"raw stream", "KW3_CAPTURE_RAW=/proc/x.raw", "",
         "FAILURE: \"cannot open /proc/x.raw: No such file or directory\" in module "
         "\"KW3_CAPTURE_RAW\""},
        {"recording", "KW3_RECORD=/proc/rec.txt", "",
         "FAILURE: \"cannot record input to /proc/rec.txt: No such file or directory\" in "
         "module \"KW3_RECORD\""},
        {"a frame", "KW3_CAPTURE=cap", "cap/frame-000060.png",
         "frame-000060.png: Is a directory\" in module \"KW3_CAPTURE\""},
        {"the sound", "KW3_CAPTURE=cap KW3_CAPTURE_FRAMES=0", "cap/audio.wav",
         "audio.wav: Is a directory\" in module \"KW3_CAPTURE\""},
        {"the sound on a full disk", "KW3_CAPTURE=cap KW3_CAPTURE_FRAMES=0", "cap/audio.wav",
         "audio.wav failed: No space left on device\" in module \"KW3_CAPTURE\"",
         inway_t::fullDisk},
        {"the recording on a full disk", "KW3_RECORD=/dev/full", "",
         "FAILURE: \"writing /dev/full failed: No space left on device\" in module "
         "\"KW3_RECORD\""},
        // A WAV counts its bytes in 32 bits; a longer run would wrap them.
        {"a run longer than a WAV holds", "KW3_CAPTURE=cap KW3_SIM_LIMIT=30000", "",
         "FAILURE: \"audio.wav holds 24347 s of sound: KW3_SIM_LIMIT=30000 must be at most "
         "24047\" in module \"KW3_CAPTURE\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testdir_t folder;
        const std::string dir = folder.path();
        if (!CopyShowArchives(dir)) GTEST_SKIP() << "the default content is not built";
        const std::filesystem::path inway = dir + "/" + c.prepare;
        if (*c.prepare && c.inway == inway_t::folder) std::filesystem::create_directories(inway);
        if (*c.prepare && c.inway == inway_t::fullDisk) {
            std::filesystem::create_directories(inway.parent_path());
            std::filesystem::create_symlink("/dev/full", inway);
        }
        std::ofstream(dir + "/script.txt") << "3.0 close\n";
        const runresult_t r =
            RunProgram(KW3SIM_PATH, "-nosound", dir, c.env + " KW3_PLAYBACK=script.txt");
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_NE(r.out.find(c.entry + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("have a nice, healthy dos.\n"), std::string::npos) << r.out;
    }
}

// A script that is no file of input: before, a folder was taken as an empty script and a
// device such as /dev/zero was read until memory ran out.
TEST(SurroundingsFailure, AnInputScriptThatCannotBeReadFails) {
    struct Case {
        const char* what;
        const char* script;
        const char* entry;  // the log line, after the script's name
    };
    const Case cases[] = {
        {"missing", "missing.txt", ": No such file or directory\" in module \"KW3_PLAYBACK\""},
        {"a folder", "folder", " is a folder\" in module \"KW3_PLAYBACK\""},
        {"too large", "large.txt",
         " is larger than 64 MB, the most a script may hold\" in module \"KW3_PLAYBACK\""},
    };
    const testdir_t folder;
    const std::string dir = folder.path();
    if (!CopyShowArchives(dir)) GTEST_SKIP() << "the default content is not built";
    std::filesystem::create_directory(dir + "/folder");
    // Sparse: a byte past the most a script may hold costs no disk.
    std::ofstream(dir + "/large.txt").put('#');
    std::filesystem::resize_file(dir + "/large.txt", (std::uintmax_t{64} << 20) + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const runresult_t r =
            RunProgram("timeout", std::string("60 '") + KW3SIM_PATH + "' -nosound", dir,
                       std::string("KW3_PLAYBACK=") + c.script);
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_NE(r.out.find(std::string(c.script) + c.entry + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("have a nice, healthy dos.\n"), std::string::npos) << r.out;
    }
}

// The frame stream's reader goes away (an encoder that failed): the video cannot be made.
TEST(SurroundingsFailure, AFrameStreamWithoutAReaderFails) {
    const testdir_t folder;
    const std::string dir = folder.path();
    if (!CopyShowArchives(dir)) GTEST_SKIP() << "the default content is not built";
    std::ofstream(dir + "/script.txt") << "3.0 close\n";
    const std::string run = std::string("(KW3_PLAYBACK=script.txt KW3_CAPTURE_RAW=/dev/fd/3 '") +
                            KW3SIM_PATH + "' -nosound 3>&1 >log.txt; echo \\$? >status.txt)";
    const runresult_t r = RunProgram("sh", "-c \"" + run + " | head -c 1000 >/dev/null\"", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream status(dir + "/status.txt");
    int code = -1;
    status >> code;
    EXPECT_EQ(code, 2);
    std::ifstream log(dir + "/log.txt");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("FAILURE: \"writing failed: Broken pipe\" in module \"KW3_CAPTURE_RAW\"\n"),
              std::string::npos)
        << text;
}

}  // namespace
