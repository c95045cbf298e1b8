// The outro on the simulated PC: the hand-over to the credits' song, the scroll with its
// layout, the key that ends it, and the fade to white with the falling volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "extras_fixture.h"
#include "io/memfile.h"
#include "music/soundkit.h"
#include "platform/inputscript.h"
#include "report/outro.h"

namespace {

using extras::Blue;
using extras::Green;
using extras::PixelOf;
using extras::Red;

// What the music control asks of the kit, with the volume of each volume call and the
// virtual time of each call.
struct kitlog_t {
    std::vector<std::string> calls;
    std::vector<int> volumes;  // -1 where the call is not a volume
    std::vector<int64_t> at_ns;
};
kitlog_t kitLog;

void Note(const std::string& call, int volume = -1) {
    kitLog.calls.push_back(call);
    kitLog.volumes.push_back(volume);
    kitLog.at_ns.push_back(machine::sim::Now_ns());
}

int RecordVolume(int, int, int value) {
    Note("volume", value);
    return 1;
}
ims::optionentry_t recordVolume = RecordVolume;

const soundkit_t kRecordingKit = {
    ims::DefaultSettings,
    [](const soundsettings_t&) { return 1; },
    [] {},
    [](imsmodule_t& m, binfile&) { return m.sampleCount = 1, 1; },
    [](imsmodule_t& m, binfile&) {
        Note("loadMOD");
        return m.sampleCount = 1, 1;
    },
    [](imsmodule_t& m, binfile&) { return m.sampleCount = 1, 1; },
    [](imsmodule_t& m, binfile&) { return m.sampleCount = 1, 1; },
    [](imsmodule_t&) {},
    [](const imssample_t*, int32_t) { return 1; },
    [](imsmodule_t&) { return 1; },
    [] { Note("stopS3M"); },
    [](imsmodule_t& m) { m = imsmodule_t{}; },
    [](imsmodule_t&) {
        Note("startXM");
        return 1;
    },
    [] { Note("stopXM"); },
    [](imsmodule_t& m) { m = imsmodule_t{}; },
    &recordVolume,
    [](const char* name) -> binfile* {
        Note(std::string("open ") + name);
        auto* file = new memfile;
        file->openCopy(name, static_cast<int32_t>(std::strlen(name)));
        return file;
    },
    GetTime,
};

int IndexOf(const std::string& call) {
    for (size_t i = 0; i < kitLog.calls.size(); ++i) {
        if (kitLog.calls[i] == call) return static_cast<int>(i);
    }
    return -1;
}

std::vector<int> VolumesBetween(int from, int to) {
    std::vector<int> out;
    for (int i = from + 1; i < to; ++i) {
        if (kitLog.volumes[i] >= 0) out.push_back(kitLog.volumes[i]);
    }
    return out;
}

class OutroRun : public ExtrasTest {
  protected:
    void SetUp() override {
        ExtrasTest::SetUp();
        OpenDisplay(32);
        SetFontImage(extras::BlockFont());
        // Steep in y, so that background taken from the wrong row shows.
        image_c& back = *vesa->backBuffer;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const uint8_t px[4] = {static_cast<uint8_t>(y * 7), static_cast<uint8_t>(x / 3),
                                       static_cast<uint8_t>(200 - y / 4), 255};
                std::memcpy(back.pixels + (static_cast<size_t>(y) * 640 + x) * 4, px, 4);
            }
        }
        original.assign(back.pixels, back.pixels + 640 * 480 * 4);
        tinted = original;
        TintRow(640 * 480, tinted.data());

        // The show's first song plays at full volume.
        kitLog = {};
        soundKit = &kRecordingKit;
        soundReady = 1;
        PlayMusicFile(musicFiles[0]);
        currentSong = wantedSong = 0;
        musicVolume = targetVolume = 63;
        kitLog = {};
    }
    void TearDown() override {
        StopMusic();
        soundReady = 0;
        soundKit = &imsSoundKit;
        ExtrasTest::TearDown();
    }

    bool AllWhite() const {
        const image_c& back = *vesa->backBuffer;
        for (int32_t i = 0; i < 640 * 480; ++i) {
            const uint8_t* p = back.pixels + static_cast<size_t>(i) * 4;
            if (p[0] != 255 || p[1] != 255 || p[2] != 255) return false;
        }
        return true;
    }

    // The colour bytes of a frame's pixel against the tinted picture's, within one step
    // (the cross-fade ends one step short of it where nothing was erased since).
    bool IsTinted(const std::vector<uint8_t>& frame, int x, int y) const {
        const uint32_t got = PixelOf(frame, x, y), want = PixelOf(tinted, x, y);
        return std::abs(Blue(got) - Blue(want)) <= 1 && std::abs(Green(got) - Green(want)) <= 1 &&
               std::abs(Red(got) - Red(want)) <= 1;
    }
    static bool IsText(const std::vector<uint8_t>& frame, int x, int y) {
        const uint32_t p = PixelOf(frame, x, y);
        return Blue(p) >= 250 && Green(p) >= 250 && Red(p) >= 250;
    }

    void CheckCreditsScroll();

    std::vector<uint8_t> original, tinted;
};

TEST_F(OutroRun, AKeyEndsTheCreditsAndTheMusicFadesWithThePicture) {
    struct Case {
        const char* name;
        double keyAt;  // < 0: pressed before the outro starts, while the show's song fades
        double lo, hi;
    } cases[] = {
        // tint and hand-over about 1 s, cross-fade 2.66 s, fade to white 2 s
        {"key during the fade-out: no scroll at all", -1, 4.5, 7.0},
        {"key during the scroll", 30.0, 31.9, 32.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t start = machine::sim::Now_ns();
        machine::ResetInput(start);
        extras::snapshots_t at({12.0});
        if (c.keyAt < 0) {
            machine::PushKey('x');
            // Each reading of the simulated clock lets a step of time pass; at the usual 1 ms
            // the 480 rows of the tint alone would outlast the fade-out. A finer step keeps
            // the tint as short as it is on the machine, and the key ends the fade-out.
            machine::sim::SetStep_ns(50'000);
            at.DoAt(0.1, [] { machine::sim::SetStep_ns(1'000'000); });
        } else {
            ASSERT_EQ(machine::ParseInputScript(std::to_string(c.keyAt) + " key space\n", "keys"),
                      0);
        }
        PlayOutro();
        const double seconds = extras::SecondsSince(start);
        EXPECT_GE(seconds, c.lo);
        EXPECT_LE(seconds, c.hi);
        EXPECT_TRUE(AllWhite());
        if (c.keyAt > 12.0) {
            ASSERT_FALSE(at.taken[0].empty());
            int text = 0;
            for (int y = 0; y < 480; ++y) text += IsText(at.taken[0], 104, y);
            EXPECT_EQ(text, 40) << "12 s in, the credits scroll";
        }
        EXPECT_EQ(machine::KeyWaiting(), 0) << "the outro reads every waiting key";
        EXPECT_EQ(fineTimeUsers, 1);
        EXPECT_EQ(wantedSong, -1);

        // The show's song is stopped, the third file started, and its volume falls to 0
        // with the picture before it is stopped.
        const int stopShow = IndexOf("stopS3M"), open = IndexOf("open 4.MOD"),
                  start3 = IndexOf("startXM"), stop3 = IndexOf("stopXM");
        ASSERT_GE(stopShow, 0);
        ASSERT_GT(open, stopShow);
        ASSERT_EQ(kitLog.calls[open + 1], "loadMOD");
        ASSERT_GT(start3, open);
        ASSERT_GT(stop3, start3);
        const std::vector<int> fadeOut = VolumesBetween(-1, stopShow);
        if (c.keyAt < 0) {
            ASSERT_FALSE(fadeOut.empty());
            EXPECT_GT(fadeOut.back(), 30) << "the key cut the show's fade-out short";
        } else {
            ASSERT_FALSE(fadeOut.empty());
            EXPECT_EQ(fadeOut.back(), 0) << "the show's song faded to silence first";
        }
        const std::vector<int> later = VolumesBetween(start3, stop3);
        ASSERT_FALSE(later.empty());
        EXPECT_EQ(later.front(), 63);
        EXPECT_EQ(later.back(), 0);
        // 63 - k / 4 while k runs evenly up to 255: down one level at a time, none skipped,
        // and half way (32) when half of the fade's frames are done.
        for (size_t i = 1; i < later.size(); ++i) {
            ASSERT_LE(later[i], later[i - 1]) << i;
            ASSERT_GE(later[i], later[i - 1] - 1) << i;
        }
        const auto half = std::find(later.begin(), later.end(), 32) - later.begin();
        EXPECT_NEAR(double(half) / double(later.size()), 0.5, 0.05);

        kitLog = {};
        PlayMusicFile(musicFiles[0]);
        currentSong = wantedSong = 0;
        musicVolume = targetVolume = 63;
        kitLog = {};
        fineTimeUsers = 0;
        std::memcpy(vesa->backBuffer->pixels, original.data(), original.size());
    }
}

TEST_F(OutroRun, CreditsScrollToTheirEndAndWaitForAKey) {
    CheckCreditsScroll();
}

// A song that had only just started (its volume still rising) fades out before the tint is
// done, and the music control turns the volume up again once the song is stopped: the outro
// must not wait for a silence that has passed. It hands over to the credits' song by itself,
// long before the key that then ends the scroll.
TEST_F(OutroRun, ASilenceDuringTheTintIsNotWaitedFor) {
    musicVolume = 5;
    const int64_t start = machine::sim::Now_ns();
    machine::ResetInput(start);
    ASSERT_EQ(machine::ParseInputScript("5.0 key space\n", "keys"), 0);
    // Past the hand-over no frame is looked at; a coarser clock step makes fewer of them.
    extras::snapshots_t at({});
    at.DoAt(1.5, [] { machine::sim::SetStep_ns(10'000'000); });
    PlayOutro();
    EXPECT_NEAR(extras::SecondsSince(start), 7.0, 0.3) << "2 s of fade after the key";
    EXPECT_TRUE(AllWhite());

    const int stopShow = IndexOf("stopS3M"), start3 = IndexOf("startXM");
    ASSERT_GE(stopShow, 0);
    ASSERT_GT(start3, stopShow);
    const std::vector<int> fadeOut = VolumesBetween(-1, stopShow);
    ASSERT_FALSE(fadeOut.empty());
    EXPECT_EQ(fadeOut.back(), 0) << "the show's song faded to silence first";
    // The tint and the hand-over take about a second.
    EXPECT_LT((kitLog.at_ns[start3] - start) / 1e9, 1.5) << "the credits' song waited";
}

void OutroRun::CheckCreditsScroll() {
    const int64_t start = machine::sim::Now_ns();
    machine::ResetInput(start);
    ASSERT_EQ(machine::ParseInputScript("70.0 key space\n", "keys"), 0);
    // 12 s in, the thanks are on screen; from about 59 s on the scroll has stopped.
    extras::snapshots_t at({12.0, 66.0});
    PlayOutro();
    EXPECT_NEAR(extras::SecondsSince(start), 72.0, 0.3) << "2 s of fade after the key";
    EXPECT_TRUE(AllWhite());
    ASSERT_FALSE(at.taken[0].empty());
    ASSERT_FALSE(at.taken[1].empty());

    // The two-column thanks: "Wenna" from column 100 (40 pixels), its "for ..." from 200 on
    // the same rows, nothing in between.
    const std::vector<uint8_t>& thanks = at.taken[0];
    int rows = 0;
    for (int y = 0; y < 480; ++y) {
        if (!IsText(thanks, 104, y)) continue;
        ++rows;
        EXPECT_TRUE(IsText(thanks, 204, y)) << "row " << y;
        EXPECT_FALSE(IsText(thanks, 170, y)) << "row " << y;
        EXPECT_FALSE(IsText(thanks, 99, y)) << "row " << y;
    }
    EXPECT_EQ(rows, 40) << "two lines of the left column, 20 rows each";

    // At the end only the closing line is left, centred at row 240: "see you next winter!"
    // is 17 glyphs of 8 and 3 spaces of 6, 154 pixels, so it starts at column 243.
    const std::vector<uint8_t>& last = at.taken[1];
    for (int y = 240; y < 260; ++y) {
        ASSERT_TRUE(IsText(last, 243, y)) << "row " << y;
        ASSERT_TRUE(IsText(last, 396, y)) << "row " << y;
        ASSERT_FALSE(IsText(last, 242, y)) << "row " << y;
        ASSERT_FALSE(IsText(last, 397, y)) << "row " << y;
    }
    EXPECT_FALSE(IsText(last, 300, 239));
    EXPECT_FALSE(IsText(last, 300, 260));
    // Everything else is the tinted picture again, at the top as well: every line that left
    // the screen was erased with the background of its own rows.
    for (int y = 0; y < 480; ++y) {
        if (y >= 240 && y < 260) continue;
        for (int x = 0; x < 640; x += 3) ASSERT_TRUE(IsTinted(last, x, y)) << x << ", " << y;
    }
}

}  // namespace
