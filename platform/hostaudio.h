// The host's audio output as the sound kit sees it: one output stream that the host pulls
// from on its own audio thread. Implemented once per host (platform/sdl, platform/sim).
#pragma once

#include <cstdint>

namespace machine::hostaudio {

// Fills exactly bytes bytes of interleaved samples in the format the output was opened
// with. Runs on the host's audio thread (the main thread in the simulated PC), with the
// output locked: it must not allocate, block or touch files.
using audiopull_t = void (*)(uint8_t* stream, int bytes);

// Opens the host's default output at rate_hz with channels (1 or 2) and bits (8 unsigned
// or 16 signed, native order) per sample, asking for blocks of about frames frames. The
// pull callback starts running at once. Returns false when no output could be opened.
bool OpenAudio(int rate_hz, int channels, int bits, int frames, audiopull_t pull);

// Stops the callback and releases the output; nothing is pulled afterwards.
void CloseAudio();

// Keeps the callback from running between the two calls, so that state it reads can be
// changed as a whole. Held briefly; cheap when no output is open.
void LockAudio();
void UnlockAudio();

}  // namespace machine::hostaudio
