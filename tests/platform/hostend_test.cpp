// How a run ends from outside, and the simulated PC's surroundings: SIGINT and SIGTERM to
// kw3sim end the run through the program's shutdown (the log, the exit text, a complete
// audio.wav), its environment values are bounded, and a recording replays as itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "io/endian.h"
#include "support/subprocess.h"
#include "support/testdir.h"

namespace {

TEST(SimSignals, InterruptAndTerminateEndTheRunThroughShutdown) {
    for (const char* signal : {"INT", "TERM"}) {
        SCOPED_TRACE(signal);
        const testdir_t folder;
        const std::string dir = folder.path();
        if (!CopyShowArchives(dir)) GTEST_SKIP() << "the default content is not built";
        // The show waits for the posing time, an hour; the signal comes a second in.
        const runresult_t r = RunProgram(
            "timeout", std::string("--preserve-status -s ") + signal + " 1 '" + KW3SIM_PATH + "'",
            dir, "KW3_CAPTURE=" + dir + "/cap KW3_CAPTURE_FRAMES=0 KW3_SIM_LIMIT=20000");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out.rfind("VORN-KW3-REPORT 1.2\n", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("have a nice, healthy dos.\n"), std::string::npos) << r.out;
        std::ifstream in(dir + "/cap/audio.wav", std::ios::binary);
        const std::string wav((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        ASSERT_GT(wav.size(), 44u);
        EXPECT_EQ(GetLE32(wav.data() + 4), wav.size() - 8);
        EXPECT_EQ(GetLE32(wav.data() + 40), wav.size() - 44);
    }
}

// Out of range or not a number: said once on stderr, the default used. Before, 10^10 s
// overflowed and ended the run at its first service point.
TEST(SimEnvironment, LimitAndStepAreBounded) {
    struct envcase_t {
        const char* env;
        const char* message;  // "" for none
    };
    const envcase_t cases[] = {
        {"KW3_SIM_LIMIT=10000000000",
         "kw3sim: KW3_SIM_LIMIT wants a whole number of seconds from 1 to 1000000; using 900\n"},
        {"KW3_SIM_LIMIT=0", "KW3_SIM_LIMIT wants"},
        {"KW3_SIM_LIMIT=-3", "KW3_SIM_LIMIT wants"},
        {"KW3_SIM_LIMIT=12s", "KW3_SIM_LIMIT wants"},
        {"KW3_SIM_LIMIT=99999999999999999999", "KW3_SIM_LIMIT wants"},
        {"KW3_SIM_LIMIT=1000000", ""},
        {"KW3_SIM_STEP_US=0",
         "kw3sim: KW3_SIM_STEP_US wants a whole number of microseconds from 1 to 1000000; "
         "using 1000\n"},
        {"KW3_SIM_STEP_US=10000000", "KW3_SIM_STEP_US wants"},
        {"KW3_SIM_STEP_US=fast", "KW3_SIM_STEP_US wants"},
        {"KW3_SIM_STEP_US=500", ""},
    };
    const testdir_t folder;
    const std::string dir = folder.path();
    std::ofstream(dir + "/close.txt") << "0.5 close\n";
    for (const envcase_t& c : cases) {
        SCOPED_TRACE(c.env);
        // Without archives the start-up stops at the cursor picture; the close ends a run
        // that got further.
        const runresult_t r = RunProgram(KW3SIM_PATH, "-nosound", dir,
                                         std::string(c.env) + " KW3_PLAYBACK=close.txt");
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_NE(r.out.find("have a nice, healthy dos.\n"), std::string::npos);
        if (*c.message) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A recording is a script: it holds every event at the time the PC took it in, keys by
// name where they have one, and replayed it takes in the same input, so the run is the
// same and records itself again.
TEST(SimRecording, ARecordingReplaysAsItself) {
    const testdir_t folder;
    const std::string dir = folder.path();
    if (!CopyShowArchives(dir)) GTEST_SKIP() << "the default content is not built";
    std::ofstream(dir + "/script.txt") << "0.5 key right\n"
                                          "0.6 move 100 200\n"
                                          "0.7 down left\n"
                                          "0.75 up left\n"
                                          "1.0 key 61\n"
                                          "1.2 key f3\n"
                                          "2.0 close\n";
    const runresult_t first =
        RunProgram(KW3SIM_PATH, "-nosound", dir, "KW3_PLAYBACK=script.txt KW3_RECORD=first.txt");
    EXPECT_NE(first.out.find("have a nice, healthy dos.\n"), std::string::npos) << first.out;
    EXPECT_EQ(ReadText(dir + "/first.txt"),
              "# KW3 Report input, seconds since the start\n"
              "0.500 key right\n"
              "0.600 move 100 200\n"
              "0.700 down left\n"
              "0.750 up left\n"
              "1.000 key 61\n"
              "1.200 key f3\n"
              "2.000 close\n");
    const runresult_t again =
        RunProgram(KW3SIM_PATH, "-nosound", dir, "KW3_PLAYBACK=first.txt KW3_RECORD=again.txt");
    EXPECT_EQ(again.status, first.status);
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(ReadText(dir + "/again.txt"), ReadText(dir + "/first.txt"));
}

}  // namespace
