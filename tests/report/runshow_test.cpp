// RunShow in this process on the simulated PC with the default content, watched from a
// service point: which picture is up and which song plays, moment by moment.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errorlog.h"
#include "base/options.h"
#include "base/timebase.h"
#include "gfx/blend.h"
#include "gfx/font.h"
#include "gfx/vesa.h"
#include "input/eventmanager.h"
#include "input/mouse.h"
#include "input/textbox.h"
#include "io/binfpaq.h"
#include "music/music.h"
#include "platform/inputscript.h"
#include "platform/keyboard.h"
#include "platform/service.h"
#include "platform/sim/host_sim.h"
#include "platform/sim/stage.h"
#include "report/show.h"
#include "report/slides.h"
#include "support/testdir.h"

namespace fs = std::filesystem;

namespace {

struct moment_t {
    int64_t at_ns;
    const void* picture;
    int32_t song;    // playing
    int32_t wanted;  // asked for
};

std::vector<moment_t>* journal = nullptr;

void Watch(int64_t now_ns) {
    if (!journal) return;
    if (journal->empty() || journal->back().picture != slidePictureWidget ||
        journal->back().song != currentSong || journal->back().wanted != wantedSong) {
        journal->push_back({now_ns, slidePictureWidget, currentSong, wantedSong});
    }
}

class RunShowHere : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path build = KW3_BINARY_DIR;
        if (!fs::exists(build / "kw3.pak")) GTEST_SKIP() << "no default content in the build";
        dir = std::make_unique<testdir_t>(testdir_t::ENTER);
        fs::copy_file(build / "kw3.pak", "kw3.pak");
        fs::copy_file(build / "kw3.paq", "kw3.paq");

        machine::sim::Reset();
        resetAt_ns = machine::sim::Now_ns();
        ResetErrorLog();
        if (!blendTable) InitBlendTables();
        currentSong = wantedSong = -1;
        musicVolume = targetVolume = 0;
        ASSERT_EQ(LoadPakDirectory(), 1);
        OpenPaqArchive();
        saved = {vesa, mouse, eventManager};
        vesa = new vesa_c;
        ASSERT_EQ(vesa->SetMode(640, 480, 32), 1);
        mouse = nullptr;
        eventManager = new eventmanager_c;
        InitFont();
        ASSERT_EQ(MaxErrorLevel(), ERR_NOTE);

        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            machine::AddServiceHook(1000, Watch);
        }
    }

    void TearDown() override {
        journal = nullptr;
        fineTimeUsers = 0;  // the credits leave the fine clock on for the rest of a run
        if (!dir) return;
        FreeFont();
        delete eventManager;
        delete vesa;
        vesa = saved.vesa;
        mouse = saved.mouse;
        eventManager = saved.events;
        FreePakDirectory();
        ClosePaqArchive();
        paqPresent = 0;  // the program never opens an asset after closing; the next test does
        dir.reset();
    }

    struct {
        vesa_c* vesa;
        mouse_c* mouse;
        eventmanager_c* events;
    } saved{};
    // The show on this input script, watched from its start (start).
    std::vector<moment_t> Run(const char* script) {
        machine::ParseInputScript(script, "test");
        std::vector<moment_t> seen;
        journal = &seen;
        start = machine::sim::Now_ns();
        RunShow();
        journal = nullptr;
        return seen;
    }

    std::unique_ptr<testdir_t> dir;
    int64_t resetAt_ns = 0;
    int64_t start = 0;
};

// Picture number (0, 1, ... in the order they came up) and song, each change once, for the
// moments before the given time since start_ns.
std::vector<std::pair<int, int32_t>> Steps(const std::vector<moment_t>& seen, int64_t start_ns,
                                           int64_t until_ns, std::vector<const void*>* pictures) {
    std::vector<std::pair<int, int32_t>> steps;
    for (const moment_t& m : seen) {
        if (m.at_ns - start_ns >= until_ns) break;
        if (!m.picture) continue;
        if (pictures->empty() || pictures->back() != m.picture) pictures->push_back(m.picture);
        const int picture = static_cast<int>(pictures->size()) - 1;
        if (steps.empty() || steps.back() != std::make_pair(picture, m.song)) {
            steps.emplace_back(picture, m.song);
        }
    }
    return steps;
}

bool SongEverWanted(const std::vector<moment_t>& seen, int32_t song) {
    for (const moment_t& m : seen) {
        if (m.wanted == song) return true;
    }
    return false;
}

TEST_F(RunShowHere, LeftKeyFadesToSlideEightThenTheSongChanges) {
    // A key left over from the intro must not count.
    machine::PushKey(0);
    machine::PushKey(75);
    // Esc leaves the show; the credits that follow wait for a key.
    const std::vector<moment_t> seen = Run("1.0 key left\n3.0 key esc\n3.5 key space\n");

    // Slide 9 with song 0, then slide 8 (still song 0 through the picture's fade), then song 1.
    std::vector<const void*> pictures;
    const auto steps = Steps(seen, start, 3'000'000'000, &pictures);
    const std::vector<std::pair<int, int32_t>> expected = {{0, -1}, {0, 0}, {1, 0}, {1, 1}};
    EXPECT_EQ(steps, expected);

    ASSERT_EQ(pictures.size(), 2u);
    int64_t secondPicture = -1;
    int64_t songOne = -1;
    for (const moment_t& m : seen) {
        if (m.picture == pictures[1] && secondPicture < 0) secondPicture = m.at_ns - start;
        if (m.song == 1 && songOne < 0) songOne = m.at_ns - start;
    }
    // The picture is replaced once its half-second fade is over; the music only then fades.
    EXPECT_GE(secondPicture, 1'450'000'000);
    EXPECT_LT(secondPicture, 1'700'000'000);
    EXPECT_GT(songOne, secondPicture + 300'000'000);
    EXPECT_LT(songOne, secondPicture + 1'500'000'000);
    EXPECT_TRUE(SongEverWanted(seen, 2)) << "the credits played their song";
    EXPECT_EQ(wantedSong, -1) << "the outro ends by asking for silence";
    EXPECT_EQ(uiRoot, nullptr) << "the widgets are gone with the show";
    EXPECT_EQ(slidePictureWidget, nullptr);
    EXPECT_EQ(MaxErrorLevel(), ERR_NOTE);
}

TEST_F(RunShowHere, DegreeKeyEndsTheShowWithoutTheCredits) {
    // The credits would wait for a key that never comes; the PC's break ends such a wait
    // (and fails the test) long before the scroll would be over.
    machine::sim::SetLimit_ns(machine::sim::Now_ns() - resetAt_ns + 20'000'000'000);
    const std::vector<moment_t> seen = Run("1.0 key 248\n");

    EXPECT_LT(machine::sim::Now_ns() - start, 2'000'000'000) << "ended at the key";
    EXPECT_FALSE(SongEverWanted(seen, 2)) << "the credits' song never started";
    EXPECT_EQ(wantedSong, 0) << "the last wish is slide 9's song, not the outro's silence";
    EXPECT_EQ(uiRoot, nullptr);
    EXPECT_EQ(MaxErrorLevel(), ERR_NOTE);
}

}  // namespace
