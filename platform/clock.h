// The two clocks of the PC: the run-time library's clock in hundredths of a second and the
// programmable interval timer's input counter. Reading either is a service point.
#pragma once

#include <cstdint>

namespace machine {

// Hundredths of a second since the program started.
uint32_t CoarseClock();

// Input clock ticks of the interval timer since the program started. Kept in 64 bits: a
// 32-bit count would wrap after an hour.
inline constexpr uint32_t kPitHz = 1193182;
uint64_t FineCounter();

// Lets the idle host's rests follow the clocks the program reads, and forgets what it read
// before (at every reset of the PC; hooked once).
void HookClocks();

}  // namespace machine
