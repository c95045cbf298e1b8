// The program's time base: signed 32-bit time in units of 1/65536 s.
#pragma once

#include <cstdint>

// While above 0, GetTime reads the sound kit's fine timer; otherwise the coarse clock.
extern int32_t fineTimeUsers;

int32_t GetTime();

// (GetTime() - start) * rate / 65536, truncated toward zero: the number of rate-per-second
// units since start. Never overflows; a result beyond 32 bits is held at the nearest limit.
int32_t ElapsedScaled(int32_t start, int32_t rate);

// The same arithmetic at a given reading now instead of the clock, for callers that already
// hold the time.
int32_t ElapsedScaledAt(int32_t now, int32_t start, int32_t rate);
