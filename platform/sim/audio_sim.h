// The simulated PC's sound card: 44.1 kHz, stereo, 16 bit, rendered into memory in step
// with the virtual clock (sample n belongs to virtual time n/44100 s). Silence is rendered
// while no output is open, so the track always lines up with the clock. With KW3_CAPTURE=DIR
// the track is also written to DIR/audio.wav.
#pragma once

#include <cstdint>
#include <vector>

namespace machine::sim::audio {

inline constexpr int kRate_hz = 44100;
inline constexpr int kChannels = 2;

// Frames (one sample per channel) rendered since boot.
int64_t FramesRendered();

// The frame that plays at virtual time ns.
int64_t FrameAt(int64_t ns);

// Renders up to the current virtual time now, without waiting for the next service point.
void Catch();

// Over frames [first, first + count), both channels: the largest magnitude, the root mean
// square, and a copy (interleaved left, right). Frames not yet rendered are left out; only
// the most recent frames are kept in memory (SetKeep), older ones read as silence.
int Peak(int64_t first, int64_t count);
double Rms(int64_t first, int64_t count);
std::vector<int16_t> Copy(int64_t first, int64_t count);

// How many of the most recent frames stay in memory (default five minutes).
void SetKeep(int64_t frames);

// Renders up to the current virtual time and finalises audio.wav; the host's Quit calls it.
void Finish();

}  // namespace machine::sim::audio
