// The music as the simulated PC's sound card hears it: the real kit, modules opened by
// name from the working directory, the fades driven by the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/errorlog.h"
#include "base/options.h"
#include "base/timebase.h"
#include "io/endian.h"
#include "music/assetdir.h"
#include "music/modules.h"
#include "music/music.h"
#include "music/soundkit.h"
#include "platform/service.h"
#include "platform/sim/audio_sim.h"
#include "platform/sim/host_sim.h"
#include "support/subprocess.h"
#include "support/testdir.h"

namespace {

using namespace testmodules;
namespace audio = machine::sim::audio;

// Whole division: at 44100 frames a second this is 44, so spans built from it are slightly shorter
// than their milliseconds say.
constexpr int64_t kMs = audio::kRate_hz / 1000;

int64_t Now() {
    // Rendering has to catch up with the virtual clock first, or the count would lag behind the
    // present.
    audio::Catch();
    return audio::FramesRendered();
}

// The main loop's music tick, as often as the clock lets it, for ms of virtual time.
void Tick(int ms) {
    // The loop itself does not move the clock. It ends because virtual time passes while
    // UpdateMusic runs, and may overshoot a little.
    const int64_t end = machine::sim::Now_ns() + int64_t{ms} * 1'000'000;
    while (machine::sim::Now_ns() < end) UpdateMusic();
}

double Rms(int64_t first, int64_t count) {
    return audio::Rms(first, count);
}

class MusicSim : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetErrorLog();
        ResetOptions();
        fineTimeUsers = 0;
        playerKind = 0;
        currentSong = -1;
        wantedSong = -1;
        musicVolume = 0;
        targetVolume = 0;
        // The present time rather than 0, so the first fade step is not measured from the start of
        // the virtual clock.
        lastFadeStep = GetTime();
    }
    void TearDown() override {
        CloseSound();
        // Checked after closing, so every test here also requires that nothing was logged from
        // start-up to shutdown.
        EXPECT_EQ(ErrorLogCount(), 0);
    }
    // Two different songs, so a change can be heard.
    assetdir_t dir{{{"!QLM-REP.S3M", MakeS3M()},
                    {"BONUS1.S3M", MakeS3M({{Wave(2, 4096, 64), true}, {Wave(1, 4096), true}})}},
                   {},
                   {}};
};

TEST_F(MusicSim, TheFirstSongIsHeardAndFadesToSilenceBeforeTheNext) {
    InitSound();
    ASSERT_EQ(soundReady, 1);
    const int64_t start = Now();
    SelectSong(0);
    Tick(1000);
    ASSERT_EQ(playerKind, 1);
    ASSERT_EQ(musicVolume, 63);
    const int64_t full = Now();
    // Looks back over the last 100 ms, when the fade-in is over, and serves as the yardstick for
    // the quiet spans below.
    const double fullRms = Rms(full - 100 * kMs, 100 * kMs);
    EXPECT_GT(fullRms, 1000.0);
    EXPECT_LT(Rms(start, 10 * kMs), fullRms / 10) << "the song fades in from silence";

    SelectSong(1);
    std::vector<double> fading;
    int64_t last = Now();
    // Five seconds of virtual time bound the wait, so a song that does not change fails the
    // assertion instead of hanging.
    const int64_t deadline = machine::sim::Now_ns() + 5'000'000'000;
    while (currentSong != 1 && machine::sim::Now_ns() < deadline) {
        UpdateMusic();
        // Loudness is taken in blocks of at least 100 ms, over the true length of each, so a late
        // update does not skew the value.
        if (Now() - last >= 100 * kMs) {
            fading.push_back(Rms(last, Now() - last));
            last = Now();
        }
    }
    ASSERT_EQ(currentSong, 1);
    const int64_t change = Now();
    ASSERT_GE(fading.size(), 4u);
    // Each block must be strictly quieter than the one before: a pause or a rise in the fade
    // fails.
    for (size_t i = 1; i < fading.size(); ++i) EXPECT_LT(fading[i], fading[i - 1]) << i;
    // The last step before the change plays at 1/63 of full volume.
    const double loudest = std::max(fullRms, fading[0]);
    // 1/63 is about 1.6 percent, so the 5 percent limit leaves room for the difference between the
    // waveforms.
    EXPECT_LT(Rms(change - 10 * kMs, 10 * kMs), loudest * 0.05) << "silent when the songs change";
    EXPECT_EQ(playerKind, 1);

    Tick(1000);
    EXPECT_EQ(musicVolume, 63);
    EXPECT_GT(Rms(Now() - 100 * kMs, 100 * kMs), 1000.0) << "the next song is heard";
}

TEST_F(MusicSim, NoSongWantedEndsInSilence) {
    InitSound();
    SelectSong(0);
    Tick(1000);
    SelectSong(-1);
    Tick(1000);
    EXPECT_EQ(playerKind, 0);
    EXPECT_EQ(currentSong, 0);
    // The fade has ended well within the last second, so its final 300 ms must be exactly zero,
    // not merely quiet.
    EXPECT_EQ(audio::Peak(Now() - 300 * kMs, 300 * kMs), 0);
}

TEST_F(MusicSim, NoSoundRunsTheFadesAndRendersNothing) {
    noSound = 1;
    InitSound();
    ASSERT_EQ(soundReady, 1);
    const int64_t start = Now();
    SelectSong(0);
    Tick(1000);
    EXPECT_EQ(playerKind, 1);
    EXPECT_EQ(musicVolume, 63);
    SelectSong(1);
    Tick(1500);
    EXPECT_EQ(currentSong, 1);
    EXPECT_EQ(musicVolume, 63);
    // The two ticks cover 2500 ms; asking for 2400 leaves room for the rounding in kMs.
    EXPECT_GE(Now() - start, 2400 * kMs) << "the card still renders, in step with the clock";
    EXPECT_EQ(audio::Peak(start, Now() - start), 0);
}

TEST(SimAudio, SampleNBelongsToVirtualTimeNOver44100) {
    audio::Catch();
    EXPECT_EQ(audio::FramesRendered(), audio::FrameAt(machine::sim::Now_ns()));
    // Checks the relation again at an arbitrary later moment, not just at the start.
    for (int i = 0; i < 777; ++i) machine::ServicePoint();
    audio::Catch();
    EXPECT_EQ(audio::FramesRendered(), audio::FrameAt(machine::sim::Now_ns()));
    EXPECT_EQ(audio::FrameAt(1'000'000'000), 44100);
    // One nanosecond short of a second must give 44099: frame numbers are rounded down, so a frame
    // counts once its time has come.
    EXPECT_EQ(audio::FrameAt(999'999'999), 44099);
}

}  // namespace

namespace {

TEST(SimAudio, CaptureWritesACompleteWavFile) {
    const testdir_t folder;
    const std::string dir = folder.path();
    const runresult_t run =
        RunProgram(KW3SIM_PATH, "-nosound", dir, "KW3_CAPTURE=" + dir + " KW3_SIM_LIMIT=2");
    ASSERT_GE(run.status, 0) << run.err;
    std::FILE* f = std::fopen((dir + "/audio.wav").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string wav;
    char chunk[4096];
    // Appends by count, because the sound data can contain zero bytes.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) wav.append(chunk, n);
    std::fclose(f);
    // The fixed offsets below all lie in the 44-byte header, so a shorter file must stop the test
    // here.
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes, and the data size further down leaves out
    // the whole header. Both match only if they were filled in after the last sample.
    EXPECT_EQ(GetLE32(wav.data() + 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(GetLE16(wav.data() + 22), 2u);
    EXPECT_EQ(GetLE32(wav.data() + 24), 44100u);
    EXPECT_EQ(GetLE16(wav.data() + 34), 16u);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(GetLE32(wav.data() + 40), wav.size() - 44);
    // Two channels of 16 bits make 4 bytes a frame, so a remainder would mean a frame cut short.
    EXPECT_EQ((wav.size() - 44) % 4, 0u);
}

}  // namespace
