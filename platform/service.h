// Service points: where the single flow of control lets the PC's asynchronous parts
// (input, refresh, the mouse driver's handler, the DOS break) happen.
#pragma once

#include <cstdint>

namespace machine {

// Reading a clock, testing or reading the keyboard and reading the VGA status port call this.
void ServicePoint();

// Work that runs at service points, at most once per millisecond of PC time, after the
// host's input was taken. Hooks run in the order of their priority, lower first.
using servicehook_t = void (*)(int64_t now_ns);
void AddServiceHook(int priority, servicehook_t hook);

// Raised by the host (Ctrl-C, window closed, the script's "close"); delivered to the
// program's break handler at the next service point.
void RaiseBreak();
bool BreakRaised();
// Forgets a raised or delivered break, so that a PC put back to its defaults can take one
// again (part of the simulated PC's reset).
void ClearBreak();

}  // namespace machine
