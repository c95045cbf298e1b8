// The windowed program itself, on SDL's dummy video and audio drivers: it opens its
// display, plays into the intro and ends the normal way when the window is closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/subprocess.h"
#include "support/testdir.h"

namespace fs = std::filesystem;

namespace {

TEST(SdlHost, ClosingTheWindowEndsTheRunThroughShutdown) {
    const testdir_t folder;
    const std::string dir = folder.path();
    if (!CopyShowArchives(dir)) GTEST_SKIP() << "the default content is not built";
    std::ofstream(fs::path(dir) / "script.txt") << "0.5 move 320 240\n1.0 close\n";

    // A run that missed the close would go on for the hour of the show's posing time.
    const runresult_t r =
        RunProgram("timeout", std::string("60 '") + KW3REPORT_PATH + "' -nosound", dir,
                   "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KW3_PLAYBACK=script.txt");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("VORN-KW3-REPORT 1.2\n", 0), 0u) << r.out;  // an empty log first
    EXPECT_NE(r.out.find("have a nice, healthy dos.\n"), std::string::npos) << r.out;

    const runresult_t bad = RunProgram(KW3REPORT_PATH, "-x", dir, "SDL_VIDEODRIVER=dummy");
    EXPECT_EQ(bad.status, 3);
    EXPECT_NE(bad.out.find("FATAL  : \"unknown parameter\" in module \"main\"\n"),
              std::string::npos)
        << bad.out;
}

// No display and no driver asked for: SDL would fall back to a driver that shows nothing
// and the show would run unseen. The card refuses the modes, and start-up ends its own way.
TEST(SdlHost, WithoutADisplayNoModeCanBeSet) {
    const testdir_t folder;
    const std::string dir = folder.path();
    if (!CopyShowArchives(dir)) GTEST_SKIP() << "the default content is not built";
    const runresult_t r =
        RunProgram("timeout", std::string("60 '") + KW3REPORT_PATH + "' -nosound", dir,
                   "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy");
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    for (const char* line : {"WARNING: \"SetMode 640x480x32 failed!\" in module \"main\"\n",
                             "WARNING: \"SetMode 640x480x16 failed!\" in module \"main\"\n",
                             "WARNING: \"SetMode 640x480x15 failed!\" in module \"main\"\n",
                             "FATAL  : \"no usable mode found!\" in module \"main\"\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    }
    EXPECT_NE(r.out.find("have a nice, healthy dos.\n"), std::string::npos) << r.out;
    // One line of ours, however many modes were tried (SDL may add its own).
    const size_t at = r.err.find("kw3report: no display found");
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("kw3report:", at + 1), std::string::npos) << r.err;
}

// Ctrl-C at the terminal (SIGINT) and a polite kill (SIGTERM) are the DOS break: the run
// ends through the shutdown with its exit text, as closing the window does.
TEST(SdlHost, InterruptEndsTheRunThroughShutdown) {
    const testdir_t folder;
    const std::string dir = folder.path();
    if (!CopyShowArchives(dir)) GTEST_SKIP() << "the default content is not built";
    for (const char* signal : {"INT", "TERM"}) {
        SCOPED_TRACE(signal);
        const runresult_t r = RunProgram(
            "timeout",
            std::string("--preserve-status -s ") + signal + " 2 '" + KW3REPORT_PATH + "' -nosound",
            dir, "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out.rfind("VORN-KW3-REPORT 1.2\n", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("have a nice, healthy dos.\n"), std::string::npos) << r.out;
    }
}

// SDL that could not start (too little memory for its threads) turns no signal into a quit
// request; the break still ends the run through the shutdown. Near such a limit the show
// may run out of memory on its own, so a few limits are tried for a run that SDL's failure
// alone decides: one that ends through the break (0) or one killed 10 s after the signal
// it ignored (137). The address sanitizer cannot run under a memory limit at all.
TEST(SdlHost, InterruptEndsTheRunWhenSdlCouldNotStart) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under a memory limit";
#endif
    const testdir_t folder;
    const std::string dir = folder.path();
    if (!CopyShowArchives(dir)) GTEST_SKIP() << "the default content is not built";
    for (const char* signal : {"INT", "TERM"}) {
        SCOPED_TRACE(signal);
        bool decided = false;
        for (int limit_kb = 46000; limit_kb <= 56000; limit_kb += 250) {
            const runresult_t r = RunProgram("sh",
                                             "-c \"ulimit -v " + std::to_string(limit_kb) +
                                                 "; exec timeout --preserve-status -k 10 -s " +
                                                 signal + " 3 '" + KW3REPORT_PATH + "' -nosound\"",
                                             dir, "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy");
            if (r.err.find("kw3report: SDL could not start") == std::string::npos) continue;
            if (r.status != 0 && r.status != 137) continue;
            SCOPED_TRACE(limit_kb);
            decided = true;
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_NE(r.out.find("have a nice, healthy dos.\n"), std::string::npos) << r.out;
            break;
        }
        if (!decided) GTEST_SKIP() << "no limit made SDL fail while the show could run";
    }
}

// Without a sound card SDL's ALSA backend fails, and libasound used to print each step of
// it ("ALSA lib pcm.c:...") before the sound kit's own notice. Only the notice remains.
TEST(SdlHost, NoSoundCardGivesOneNoticeAndNoAlsaLines) {
    const testdir_t folder;
    const std::string dir = folder.path();
    if (!CopyShowArchives(dir)) GTEST_SKIP() << "the default content is not built";
    std::ofstream(fs::path(dir) / "script.txt") << "1.0 close\n";
    const runresult_t r =
        RunProgram("timeout", std::string("60 '") + KW3REPORT_PATH + "'", dir,
                   "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=alsa KW3_PLAYBACK=script.txt");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string notice = "IMS: no audio output could be opened; the music plays silently\n";
    if (r.err.find(notice) == std::string::npos) GTEST_SKIP() << "this machine has a sound card";
    EXPECT_EQ(r.err, notice);
}

}  // namespace
