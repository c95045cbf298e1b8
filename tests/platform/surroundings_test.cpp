// A capture or recording that cannot be written ends the run with a failure in the log and
// exit status 2, never as if the run had gone well.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/subprocess.h"
#include "support/testdir.h"

namespace {

TEST(SurroundingsFailure, EndsTheRunWithAFailureInTheLog) {
    struct Case {
        const char* what;
        std::string env;      // relative names are inside the run's folder
        const char* prepare;  // a folder to make in the way of a file, or ""
        std::string entry;    // the log line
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testdir_t folder;
        const std::string dir = folder.path();
        if (!CopyShowArchives(dir)) GTEST_SKIP() << "the default content is not built";
        if (*c.prepare) std::filesystem::create_directories(dir + "/" + c.prepare);
        std::ofstream(dir + "/script.txt") << "3.0 close\n";
        const runresult_t r =
            RunProgram(KW3SIM_PATH, "-nosound", dir, c.env + " KW3_PLAYBACK=script.txt");
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_NE(r.out.find(c.entry + "\n"), std::string::npos) << r.out;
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
