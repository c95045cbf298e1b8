// The seam between the emulated PC and the host it runs on. Each host (platform/sdl,
// platform/sim) implements these; the rest of platform/ builds the PC on top of them.
#pragma once

#include <cstdint>

namespace machine::host {

// Once, from machine::Boot (platform/boot.h), before the PC's devices are wired to it.
void Boot(int argc, char** argv);

// Nanoseconds since Boot: the host's monotonic clock, or the simulated PC's virtual clock.
int64_t Now_ns();

// Called at every service point before anything else: the simulated PC advances its clock.
void Advance();

// Takes the host's pending input (window or page events) into the PC. The service point
// plays the input script itself, just before.
void Pump();

// Waits briefly for input without spinning (a blocking keyboard read calls it). Returns
// false when no input can ever arrive (a simulated PC whose script has ended).
bool Idle();

// Rests for at most wait_ns without spinning: the program is only polling (platform/idle.h
// decides when and for how long). Input arriving meanwhile may end the rest early. The
// simulated PC, whose clock only moves at service points, does not rest.
void IdleWait(int64_t wait_ns);

// Releases host resources before the process ends (DOS's Exit has stopped the recording).
void Quit();

}  // namespace machine::host
