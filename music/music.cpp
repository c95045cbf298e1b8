/*
 * Plays one song at a time and fades between songs, reaching the kit, the files and the clock
 * through the soundKit table. SelectSong only records a wish; UpdateMusic, called repeatedly,
 * steps the volume and changes songs once it reaches 0. PlayMusicFile picks loader and player by
 * file name, and playerKind then tells StopMusic which module to release. InitSound must succeed
 * first, or nothing plays.
 */
#include "music/music.h"

#include <cctype>
#include <string>

#include "base/errorlog.h"
#include "base/options.h"
#include "base/timebase.h"
#include "io/binfile.h"
#include "io/binfpaq.h"
#include "music/binfilereader.h"
#include "music/soundkit.h"

const char* const defaultMusicFiles[SONG_COUNT] = {"!QLM-REP.S3M", "BONUS1.S3M", "4.MOD",
                                                   "MGHOUSE.XM"};
const char* const* musicFiles = defaultMusicFiles;
int32_t musicFileCount = SONG_COUNT;

int soundReady = 0;
int32_t playerKind = 0;
int32_t currentSong = -1;
int32_t wantedSong = -1;
int32_t musicVolume = 0;
int32_t targetVolume = 0;
int32_t lastFadeStep = 0;

imsmodule_t s3mModule;
// Also holds MOD and IT modules, which run on the same player.
imsmodule_t xmModule;

const soundkit_t imsSoundKit = {
    ims::DefaultSettings,
    ims::Init,
    ims::Close,
    LoadS3MFile,
    LoadMODFile,
    LoadXMFile,
    LoadITFile,
    ims::DropEmptySamples,
    ims::LoadSamples,
    ims::StartS3M,
    ims::StopS3M,
    ims::FreeS3M,
    ims::StartXM,
    ims::StopXM,
    ims::FreeXM,
    &ims::option,
    OpenAsset,
    GetTime,
};

const soundkit_t* soundKit = &imsSoundKit;

namespace {

constexpr int32_t kFullVolume = 63;
// The volume moves one level per step, a step at most every 400/65536 s (GetTime units):
// a full fade of 63 levels takes about 0.39 s.
constexpr int32_t kFadeStepTime = 400;

}  // namespace

void InitSound() {
    soundsettings_t settings;
    soundKit->defaultSettings(settings);
    settings.noSound = noSound;
    settings.bufferLength = 65536;
    settings.secondLength = 61440;
    if (!soundKit->init(settings)) {
        ReportError(ERR_FATAL, "InitSound()", "IMS-init-failure");
        return;
    }
    soundReady = 1;
}

// Returns 0 if the file can't be opened or loaded, else the player's start result. The old song is
// stopped first, so a failure leaves silence.
int PlayMusicFile(const char* name) {
    if (!soundReady || !name) return 0;
    if (playerKind != 0) StopMusic();
    binfile* file = soundKit->openAsset(name);
    if (!file) return 0;

    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Matches anywhere in the name, and MOD is tested before XM: "a.mod.xm" loads as a MOD.
    const bool isMod = upper.find(".MOD") != std::string::npos;
    const bool isXm = upper.find(".XM") != std::string::npos;
    // A report of one's own may bring IT modules; the default songs never end in ".IT".
    const bool isIt =
        !isMod && !isXm && upper.size() > 3 && upper.compare(upper.size() - 3, 3, ".IT") == 0;
    int loaded = 0;
    if (isMod) {
        loaded = soundKit->loadMOD(xmModule, *file);
    } else if (isXm) {
        loaded = soundKit->loadXM(xmModule, *file);
    } else if (isIt) {
        loaded = soundKit->loadIT(xmModule, *file);
    } else {
        loaded = soundKit->loadS3M(s3mModule, *file);
    }
    // Released before the result is checked, so a failed load doesn't leak the stream.
    file->close();
    delete file;
    if (!loaded) return 0;

    if (isMod || isXm || isIt) {
        soundKit->loadSamples(xmModule.samples, xmModule.sampleCount);
        const int started = soundKit->startXM(xmModule);
        // Set even when the start fails, so that StopMusic still frees the loaded module.
        playerKind = 2;
        return started;
    }
    soundKit->dropEmptySamples(s3mModule);
    soundKit->loadSamples(s3mModule.samples, s3mModule.sampleCount);
    const int started = soundKit->startS3M(s3mModule);
    playerKind = 1;
    return started;
}

void StopMusic() {
    if (!soundReady) return;
    if (playerKind == 1) {
        soundKit->stopS3M();
        soundKit->freeS3M(s3mModule);
    } else if (playerKind == 2) {
        soundKit->stopXM();
        soundKit->freeXM(xmModule);
    }
    playerKind = 0;
}

void CloseSound() {
    // Must come before soundReady is cleared, because StopMusic does nothing without it.
    if (playerKind != 0) StopMusic();
    if (soundReady) soundKit->close();
    soundReady = 0;
}

void SelectSong(int32_t n) {
    wantedSong = n;
    // Choosing the current song again during its fade-out turns the volume back up: at level 40
    // the target goes from 0 to 63, and no reload happens.
    targetVolume = n == currentSong ? kFullVolume : 0;
}

void UpdateMusic() {
    // The clock wraps after about nine hours; the difference wraps with it.
    const auto sinceStep = static_cast<int32_t>(static_cast<uint32_t>(soundKit->getTime()) -
                                                static_cast<uint32_t>(lastFadeStep));
    // However late the call, the volume moves one level, since lastFadeStep jumps to the present.
    if (sinceStep > kFadeStepTime) {
        lastFadeStep = soundKit->getTime();
        if (musicVolume > targetVolume) {
            --musicVolume;
        } else if (musicVolume < targetVolume) {
            ++musicVolume;
        }
        if (currentSong != -1 && playerKind != 0) SetPlayerVolume(musicVolume);
    }
    // Checked after the step, so the change comes in the same call that reaches 0. At startup the
    // volume is already 0 and the first song starts at once.
    if (musicVolume <= 0 && wantedSong != currentSong) {
        if (currentSong != -1) StopMusic();
        if (wantedSong != -1) {
            // Set whether or not the file plays, so a missing song isn't tried again on every
            // update.
            currentSong = wantedSong;
            // A number outside the table plays nothing, as a missing file would.
            if (wantedSong >= 0 && wantedSong < musicFileCount)
                PlayMusicFile(musicFiles[wantedSong]);
        }
        targetVolume = kFullVolume;
    }
}

void SetPlayerVolume(int32_t v) {
    if (playerKind == 0) return;
    // Read on each call, as the kit fills it in only once started.
    const ims::optionentry_t entry = *soundKit->option;
    if (entry) entry(0, 0, v);
}
