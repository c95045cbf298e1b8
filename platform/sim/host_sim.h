// The simulated PC: a deterministic, headless host for tests and rendering. Its clock is
// virtual and advances by a fixed step at every service point.
#pragma once

#include <cstdint>

namespace machine::sim {

// Virtual time that passes at each service point (default 1 ms; KW3_SIM_STEP_US).
void SetStep_ns(int64_t step_ns);
int64_t Step_ns();

// After this much virtual time since boot (or the last Reset) the PC raises the DOS break,
// so that no run can hang (default 900 s; KW3_SIM_LIMIT in seconds).
void SetLimit_ns(int64_t limit_ns);
int64_t Limit_ns();

// Virtual time since boot. It never goes back, also not at Reset (platform/sim/stage.h).
int64_t Now_ns();

// The step and the limit back to their defaults, and the limit counted from now (part of
// Reset, platform/sim/stage.h).
void ResetClock();

}  // namespace machine::sim
