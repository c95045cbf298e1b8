/*
 * Copies the environment variables into one shared snapshot, which Environment hands out by
 * reference, and parses numeric text strictly.
 */
#include "platform/environment.h"

#include <cerrno>
#include <cstdlib>

namespace machine {
namespace {

environment_t environment;

// Keeps an unset variable (null from getenv) apart from one set to an empty string.
setting_t Read(const char* name) {
    const char* v = std::getenv(name);
    return v ? setting_t{true, v} : setting_t{};
}

}  // namespace

bool WholeNumber(const char* text, int64_t lo, int64_t hi, int64_t* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // Cleared first because strtoll sets errno on overflow but never resets it on success.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    // Text without digits, such as "-", leaves end at text. " 7" passes, as strtoll skips leading
    // blanks, but "7 " fails on the leftover.
    if (end == text || *end != 0 || errno != 0 || v < lo || v > hi) return false;
    *out = v;
    return true;
}

const environment_t& Environment() {
    return environment;
}

void ReadEnvironment() {
    environment_t& e = environment;
    e.dataDir = Read("KW3_DATADIR");
    e.capture = Read("KW3_CAPTURE");
    e.captureFrames = Read("KW3_CAPTURE_FRAMES");
    e.captureRaw = Read("KW3_CAPTURE_RAW");
    e.playback = Read("KW3_PLAYBACK");
    e.record = Read("KW3_RECORD");
    e.scale = Read("KW3_SCALE");
    e.fullscreen = Read("KW3_FULLSCREEN");
    e.simStep = Read("KW3_SIM_STEP_US");
    e.simLimit = Read("KW3_SIM_LIMIT");
    e.simCpu = Read("KW3_SIM_CPU");
    e.simStage = Read("KW3_SIM_STAGE");
    e.videoDriver = Read("SDL_VIDEODRIVER");
    e.diskAudioFile = Read("SDL_DISKAUDIOFILE");
    e.display = Read("DISPLAY");
    e.waylandDisplay = Read("WAYLAND_DISPLAY");
}

}  // namespace machine
