// The surroundings' settings from the environment (README and the man page list them),
// read once when the PC boots. Each part of the PC takes its own from here and says itself
// what is wrong with a value.
#pragma once

#include <cstdint>
#include <string>

namespace machine {

// A variable as it was at boot.
struct setting_t {
    bool set = false;
    std::string value;

    // The value, or null when the variable was unset or empty.
    const char* get() const { return set && !value.empty() ? value.c_str() : nullptr; }
};

struct environment_t {
    setting_t dataDir;         // KW3_DATADIR; set and empty: no data folder
    setting_t capture;         // KW3_CAPTURE
    setting_t captureFrames;   // KW3_CAPTURE_FRAMES
    setting_t captureRaw;      // KW3_CAPTURE_RAW
    setting_t playback;        // KW3_PLAYBACK
    setting_t record;          // KW3_RECORD
    setting_t scale;           // KW3_SCALE
    setting_t fullscreen;      // KW3_FULLSCREEN
    setting_t simStep;         // KW3_SIM_STEP_US
    setting_t simLimit;        // KW3_SIM_LIMIT
    setting_t simCpu;          // KW3_SIM_CPU
    setting_t simStage;        // KW3_SIM_STAGE
    setting_t videoDriver;     // SDL_VIDEODRIVER, which SDL reads as well
    setting_t diskAudioFile;   // SDL_DISKAUDIOFILE, which SDL reads
    setting_t display;         // DISPLAY, X11's, which SDL reads
    setting_t waylandDisplay;  // WAYLAND_DISPLAY, which SDL reads
};

// text as a whole number from lo to hi, all of it: "3abc", "" and values past the range
// (also those past 64 bits) are false, and *out is then left alone.
bool WholeNumber(const char* text, int64_t lo, int64_t hi, int64_t* out);

// What ReadEnvironment found; every setting unset before it ran.
const environment_t& Environment();

// Reads every variable of the list above (once, at boot).
void ReadEnvironment();

}  // namespace machine
