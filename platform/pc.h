// The emulated PC as a whole: its devices are wired to the service points at boot, and the
// surroundings (input scripts, recording, frame capture) are taken from the environment.
#pragma once

#include <cstdint>

namespace machine {

// Called by Boot once the host is up. Puts the data folder behind the current folder, then
// reads KW3_PLAYBACK, KW3_RECORD, KW3_CAPTURE and KW3_CAPTURE_RAW.
void BootPc(int64_t start_ns);

// Every device back to its power-on state and the default answers; the program's clocks
// (refresh, scripts) count from start_ns.
void ResetPc(int64_t start_ns);

}  // namespace machine
