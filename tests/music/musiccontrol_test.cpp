// The fades and song changes against a recording stand-in for the sound kit, the asset
// opener and the clock: what the kit is asked to do, in which order, at which volume.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/errorlog.h"
#include "base/options.h"
#include "io/memfile.h"
#include "music/music.h"
#include "music/soundkit.h"

namespace {

// The kit's entries are plain functions without captures, so what they record and what steers them
// lives in one global, which SetUp replaces for each run.
struct fakekit_t {
    std::vector<std::string> calls;
    std::vector<int> volumes;  // parallel to calls: -1, or the volume of a "volume" call
    std::set<std::string> missing;
    bool initWorks = true;
    bool loadWorks = true;
    soundsettings_t settings{};
    int32_t now = 0;
};
fakekit_t fake;

// The one place that adds calls, so that both lists grow together; Summary reads them by a common
// index.
void Record(const std::string& call, int volume = -1) {
    fake.calls.push_back(call);
    fake.volumes.push_back(volume);
}

// The stand-in's files hold their own names, so a load shows which file it was given.
std::string Contents(binfile& file) {
    std::string text(static_cast<size_t>(file.control(CTL_LENGTH, nullptr, 0)), '\0');
    file.read(text.data(), static_cast<int32_t>(text.size()));
    return text;
}

// The call is noted before the failure switch is looked at, so a refused load still shows in the
// record.
int Load(const char* kind, imsmodule_t& module, binfile& file) {
    Record(std::string(kind) + " " + Contents(file));
    if (!fake.loadWorks) return 0;
    module.sampleCount = 1;
    return 1;
}

int FakeOption(int channel, int number, int value) {
    // A call for any channel or option number but 0 gets -2, which Summary prints as a bare
    // "volume" without a figure. No expected list holds that, so the comparison fails.
    Record("volume", channel == 0 && number == 0 ? value : -2);
    return 1;
}
// The kit stores the address of this variable rather than the function, so it has to be an object
// that outlives the tests' calls.
ims::optionentry_t fakeOption = FakeOption;

// The open is recorded before the missing check, so failed attempts can be counted. The memfile
// passes to the caller; nothing here frees it.
binfile* FakeOpen(const char* name) {
    Record(std::string("open ") + name);
    if (fake.missing.count(name)) return nullptr;
    auto* file = new memfile;
    file->openCopy(name, static_cast<int32_t>(std::strlen(name)));
    return file;
}

// Defaults no real kit has, each field its own, so that a start-up that set any of them
// itself would show.
constexpr soundsettings_t kFakeDefaults = {-7,  101, 102, 103, 104, 105, 106,
                                           107, 108, 109, 110, 111, 112};

// The entries are matched by position, so their order must follow the fields of soundkit_t. S3M
// has its own start, stop and free; a second set, recorded with "XM", also serves MOD and IT.
const soundkit_t kFakeKit = {
    [](soundsettings_t& s) { s = kFakeDefaults; },
    [](const soundsettings_t& s) {
        // The settings are kept even when start-up is about to fail.
        fake.settings = s;
        Record("init");
        return fake.initWorks ? 1 : 0;
    },
    [] { Record("close"); },
    [](imsmodule_t& m, binfile& f) { return Load("loadS3M", m, f); },
    [](imsmodule_t& m, binfile& f) { return Load("loadMOD", m, f); },
    [](imsmodule_t& m, binfile& f) { return Load("loadXM", m, f); },
    [](imsmodule_t& m, binfile& f) { return Load("loadIT", m, f); },
    [](imsmodule_t&) { Record("drop"); },
    [](const imssample_t*, int32_t count) {
        Record("samples " + std::to_string(count));
        return 1;
    },
    [](imsmodule_t&) {
        Record("startS3M");
        return 1;
    },
    [] { Record("stopS3M"); },
    [](imsmodule_t& m) {
        // The module is emptied as it is freed, so no sample count is left over from the old song.
        m = imsmodule_t{};
        Record("freeS3M");
    },
    [](imsmodule_t&) {
        Record("startXM");
        return 1;
    },
    [] { Record("stopXM"); },
    [](imsmodule_t& m) {
        m = imsmodule_t{};
        Record("freeXM");
    },
    &fakeOption,
    FakeOpen,
    [] { return fake.now; },
};

// Runs of volume calls that step by one (or repeat) read as "volume a..b" ("volume a xN").
std::vector<std::string> Summary() {
    std::vector<std::string> out;
    for (size_t i = 0; i < fake.calls.size();) {
        // Calls without a volume are copied as they are, and they also end a run: volumes before
        // and after a "stopS3M" are not joined.
        if (fake.volumes[i] < 0) {
            out.push_back(fake.calls[i++]);
            continue;
        }
        size_t j = i + 1;
        // The first pair sets the direction of the run; a volume with no volume after it gets 0
        // and stands alone.
        const int delta =
            j < fake.calls.size() && fake.volumes[j] >= 0 ? fake.volumes[j] - fake.volumes[i] : 0;
        // A jump of more than one is not gathered: 63 followed by 10 gives "volume 63" and "volume
        // 10", so a skipped fade step shows up.
        if (delta >= -1 && delta <= 1) {
            // The run ends where the step changes. For 62, 61, 62, 63, 63, 63 the result is
            // "volume 62..61", "volume 62..63" and "volume 63 x2".
            while (j < fake.calls.size() && fake.volumes[j] >= 0 &&
                   fake.volumes[j] - fake.volumes[j - 1] == delta)
                ++j;
        }
        const int first = fake.volumes[i], last = fake.volumes[j - 1];
        std::string s = "volume " + std::to_string(first);
        if (j - i > 1) s += delta == 0 ? " x" + std::to_string(j - i) : ".." + std::to_string(last);
        out.push_back(s);
        i = j;
    }
    return out;
}

// Steps: "select N", "tick DT" or "tick DT xN" (the clock moves DT, then one UpdateMusic;
// N times), "play NAME", "stop", "clear" (forget the calls so far).
void Script(const std::vector<std::string>& steps) {
    for (const auto& step : steps) {
        std::istringstream in(step);
        std::string op;
        in >> op;
        if (op == "select") {
            int n;
            in >> n;
            SelectSong(n);
        } else if (op == "tick") {
            int dt, times = 1;
            std::string x;
            in >> dt >> x;
            // Drops the leading x, so "x64" gives 64; without a count the string stays empty and
            // the tick happens once.
            if (!x.empty()) times = std::stoi(x.substr(1));
            for (int i = 0; i < times; ++i) {
                // The clock moves before the update, so "tick 401" makes that update see 401 units
                // more than the last one did.
                fake.now += dt;
                UpdateMusic();
            }
        } else if (op == "play") {
            std::string name;
            in >> name;
            PlayMusicFile(name.c_str());
        } else if (op == "stop") {
            StopMusic();
        } else if (op == "clear") {
            fake.calls.clear();
            fake.volumes.clear();
        } else {
            // FAIL only leaves Script: the remaining steps are dropped, but the test that called
            // it goes on to its checks.
            FAIL() << "unknown step " << step;
        }
    }
}

// The music code keeps its state in globals, so each run puts them back by hand and swaps the fake
// kit in. Tests that loop over cases call SetUp and TearDown themselves.
class MusicControl : public ::testing::Test {
  protected:
    void SetUp() override {
        fake = fakekit_t{};
        soundKit = &kFakeKit;
        soundReady = 0;
        playerKind = 0;
        // No song has this number, so that selecting song 0 counts as a change and gets loaded.
        currentSong = -1;
        wantedSong = -1;
        musicVolume = 0;
        targetVolume = 0;
        lastFadeStep = 0;
        ResetErrorLog();
        ResetOptions();
    }
    void TearDown() override {
        // Must come before the real kit is put back, or the real kit would be asked to close what
        // the fake one started.
        CloseSound();
        soundKit = &imsSoundKit;
        ResetErrorLog();
    }
};

TEST_F(MusicControl, InitSoundSetsItsThreeSettingsAndLeavesTheKitsOwnAlone) {
    for (const int32_t option : {1, 0}) {
        SCOPED_TRACE(option);
        // Each pass needs a fresh record and a sound system that counts as not started; otherwise
        // the second could pass on the first one's settings.
        fake = fakekit_t{};
        soundReady = 0;
        noSound = option;
        InitSound();
        EXPECT_EQ(soundReady, 1);
        const soundsettings_t& s = fake.settings;
        EXPECT_EQ(s.noSound, option);
        EXPECT_EQ(s.bufferLength, 65536);
        EXPECT_EQ(s.secondLength, 61440);
        const soundsettings_t& d = kFakeDefaults;
        // The ten fields besides the three checked above. Both arrays list them in the same order,
        // and the distinct defaults make a swapped pair show.
        const int32_t got[] = {s.setup,   s.rate,    s.stereo, s.bits16, s.interpolation,
                               s.amplify, s.panning, s.reverb, s.chorus, s.surround};
        const int32_t kit[] = {d.setup,   d.rate,    d.stereo, d.bits16, d.interpolation,
                               d.amplify, d.panning, d.reverb, d.chorus, d.surround};
        for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], kit[i]) << "field " << i + 1;
    }
    EXPECT_EQ(ErrorLogCount(), 0);
}

TEST_F(MusicControl, AKitThatDoesNotStartIsFatalAndNothingPlays) {
    fake.initWorks = false;
    InitSound();
    EXPECT_EQ(soundReady, 0);
    ASSERT_EQ(ErrorLogCount(), 1);
    EXPECT_EQ(ErrorLogEntry(0).level, ERR_FATAL);
    EXPECT_STREQ(ErrorLogEntry(0).module, "InitSound()");
    EXPECT_STREQ(ErrorLogEntry(0).message, "IMS-init-failure");
    // 70 ticks are more than the 63 steps of a full fade, so the volume has reached its top and
    // stays there.
    Script({"clear", "play BONUS1.S3M", "select 0", "tick 401 x70"});
    EXPECT_EQ(Summary(), std::vector<std::string>{});
    EXPECT_EQ(musicVolume, 63);  // the fade runs on, unheard
    // A kit that did not start must not be closed either, so the record stays empty.
    CloseSound();
    EXPECT_EQ(Summary(), std::vector<std::string>{});
}

TEST_F(MusicControl, FadesAndSongChanges) {
    // The first slide's song, started and faded in to full volume.
    const std::vector<std::string> song0 = {"select 0", "tick 401 x64", "clear"};
    // An S3M load is followed by "drop" before the samples go to the kit; the lists for MOD and XM
    // files below have no such call.
    const std::vector<std::string> loadSong0 = {"open !QLM-REP.S3M", "loadS3M !QLM-REP.S3M", "drop",
                                                "samples 1", "startS3M"};
    // The old song goes only after volume 0 has been set, and it is freed before the new file is
    // opened.
    const std::vector<std::string> toSong1 = {
        "volume 62..0",       "stopS3M", "freeS3M",   "open BONUS1.S3M",
        "loadS3M BONUS1.S3M", "drop",    "samples 1", "startS3M"};
    struct fadecase_t {
        const char* name;
        std::vector<std::string> steps;
        std::vector<std::string> calls;
        int32_t current, volume, kind;
        const char* missing = "";
    };
    const fadecase_t cases[] = {
        {"the first tick starts the first song, the volume climbs to full",
         {"select 0", "tick 401 x64"},
         [&] {
             auto c = loadSong0;
             c.push_back("volume 1..63");
             return c;
         }(),
         0,
         63,
         1},
        {"a step needs more than 400 units since the last",
         {"select 0", "tick 401", "tick 400 x3", "tick 1"},
         [&] {
             // The song starts at 401. At 801 just 400 units have passed, at 1201 it is 800 and
             // the volume becomes 1, at 1601 again 400, and the last unit makes 401 and volume 2.
             auto c = loadSong0;
             c.push_back("volume 1..2");
             return c;
         }(),
         0,
         2,
         1},
        {"one step per call however long the pause",
         {"select 0", "tick 100000", "tick 100000"},
         [&] {
             // The first long pause starts the song, the second raises the volume by one: lost
             // time is not caught up.
             auto c = loadSong0;
             c.push_back("volume 1");
             return c;
         }(),
         0,
         1,
         1},
        {"a slide of the same song keeps the music at full volume",
         [&] {
             auto s = song0;
             // Four ticks give four calls with 63: the volume is sent again on each step even when
             // it has nowhere to go.
             s.insert(s.end(), {"select 0", "tick 401 x3", "select 0", "tick 401"});
             return s;
         }(),
         {"volume 63 x4"},
         0,
         63,
         1},
        {"another song fades out, changes at silence and fades in",
         [&] {
             auto s = song0;
             // 126 ticks are 63 down to silence, the last of which also changes the song, and 63
             // up again.
             s.insert(s.end(), {"select 1", "tick 401 x126"});
             return s;
         }(),
         [&] {
             auto c = toSong1;
             c.push_back("volume 1..63");
             return c;
         }(),
         1, 63, 1},
        {"asking for song 2 during the fade to song 1: song 1 is never loaded",
         [&] {
             auto s = song0;
             // 10 + 53 makes the same 63 steps as an undisturbed fade: the new wish neither
             // restarts nor lengthens it, and it is read at silence.
             s.insert(s.end(), {"select 1", "tick 401 x10", "select 2", "tick 401 x53"});
             return s;
         }(),
         {"volume 62..0", "stopS3M", "freeS3M", "open 4.MOD", "loadMOD 4.MOD", "samples 1",
          "startXM"},
         2,
         0,
         2},
        {"asking for the playing song again before silence turns the fade round",
         [&] {
             auto s = song0;
             // Ten steps down reach 53, ten of the next twelve climb back to 63 and two hold it.
             // Nothing is stopped or loaded.
             s.insert(s.end(), {"select 1", "tick 401 x10", "select 0", "tick 401 x12"});
             return s;
         }(),
         {"volume 62..53", "volume 54..63", "volume 63 x2"},
         0,
         63,
         1},
        {"no song wanted: fade out and stop; the song's number stays",
         [&] {
             auto s = song0;
             // The further 70 ticks bring the volume back to 63 with nothing playing, which is why
             // no calls follow the stop.
             s.insert(s.end(), {"select -1", "tick 401 x63", "tick 401 x70"});
             return s;
         }(),
         {"volume 62..0", "stopS3M", "freeS3M"},
         0,
         63,
         0},
        {"a missing file: silence, the number is held and the file not tried again",
         [&] {
             auto s = song0;
             // Selecting song 1 again finds it already held as the current number, so the record
             // shows a single "open" in spite of 140 more ticks.
             s.insert(s.end(),
                      {"select 1", "tick 401 x63", "tick 401 x70", "select 1", "tick 401 x70"});
             return s;
         }(),
         {"volume 62..0", "stopS3M", "freeS3M", "open BONUS1.S3M"},
         1,
         63,
         0,
         "BONUS1.S3M"},
        {"the MOD/XM player stops its own way",
         {"select 3", "tick 401 x2", "select 0", "tick 401"},
         {"open MGHOUSE.XM", "loadXM MGHOUSE.XM", "samples 1", "startXM", "volume 1..0", "stopXM",
          "freeXM", "open !QLM-REP.S3M", "loadS3M !QLM-REP.S3M", "drop", "samples 1", "startS3M"},
         0,
         0,
         1},
    };
    for (const auto& c : cases) {
        // The framework sets the fixture up once per test, not per case, so each row is wrapped in
        // its own SetUp and TearDown.
        SetUp();
        fake.missing.insert(c.missing);
        InitSound();
        // Forgets the "init" of the start-up, which the expected lists leave out.
        Script({"clear"});
        Script(c.steps);
        EXPECT_EQ(Summary(), c.calls) << c.name;
        EXPECT_EQ(currentSong, c.current) << c.name;
        EXPECT_EQ(musicVolume, c.volume) << c.name;
        EXPECT_EQ(playerKind, c.kind) << c.name;
        EXPECT_EQ(ErrorLogCount(), 0) << c.name;
        TearDown();
    }
}

TEST_F(MusicControl, TheNameChoosesTheLoaderWhateverItsCase) {
    // The cases pin down mixed names: ".mod" beats a later ".xm", ".xm" counts even inside
    // ".xmas", ".it" loses to a later ".s3m" or ".xm", and a name with no known ending goes to the
    // S3M loader.
    const struct {
        const char* name;
        const char* loader;
        int32_t kind;
    } cases[] = {
        {"4.mod", "loadMOD", 2},       {"4.MOD", "loadMOD", 2},      {"mghouse.Xm", "loadXM", 2},
        {"song.mod.xm", "loadMOD", 2}, {"BONUS1.S3M", "loadS3M", 1}, {"readme", "loadS3M", 1},
        {"a.xmas", "loadXM", 2},       {"SONG2.IT", "loadIT", 2},    {"song2.it", "loadIT", 2},
        {"x.it.s3m", "loadS3M", 1},    {"a.it.xm", "loadXM", 2},
    };
    for (const auto& c : cases) {
        SetUp();
        InitSound();
        Script({"clear", std::string("play ") + c.name});
        // Guards the index below: entry 0 is the open, entry 1 the load. If it fails, the
        // framework's own TearDown still cleans up.
        ASSERT_GE(fake.calls.size(), 2u) << c.name;
        EXPECT_EQ(fake.calls[1], std::string(c.loader) + " " + c.name);
        EXPECT_EQ(playerKind, c.kind) << c.name;
        TearDown();
    }
}

TEST_F(MusicControl, AnUnreadableModuleIsNotStarted) {
    fake.loadWorks = false;
    InitSound();
    Script({"clear", "play MGHOUSE.XM", "play BONUS1.S3M"});
    // After a refused load there is no upload, start or free, and the second play finds nothing to
    // stop.
    EXPECT_EQ(Summary(), (std::vector<std::string>{"open MGHOUSE.XM", "loadXM MGHOUSE.XM",
                                                   "open BONUS1.S3M", "loadS3M BONUS1.S3M"}));
    EXPECT_EQ(playerKind, 0);
}

TEST_F(MusicControl, PlayingStopsWhatPlaysAndCloseStopsBeforeClosing) {
    InitSound();
    Script({"clear", "play BONUS1.S3M", "play 4.MOD"});
    SetPlayerVolume(40);
    CloseSound();
    // The volume goes out while the MOD plays; the close then stops and frees that module before
    // the kit itself is closed.
    EXPECT_EQ(Summary(), (std::vector<std::string>{
                             "open BONUS1.S3M", "loadS3M BONUS1.S3M", "drop", "samples 1",
                             "startS3M", "stopS3M", "freeS3M", "open 4.MOD", "loadMOD 4.MOD",
                             "samples 1", "startXM", "volume 40", "stopXM", "freeXM", "close"}));
    EXPECT_EQ(soundReady, 0);
    EXPECT_EQ(playerKind, 0);
    Script({"clear"});
    SetPlayerVolume(10);  // nothing plays: the option entry is not called
    EXPECT_EQ(Summary(), std::vector<std::string>{});
}

}  // namespace
