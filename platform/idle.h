// Idle detection, as DOS and power-saving BIOSes did it: a program that keeps polling for
// input (DOS function 0Bh), the clocks or the retrace bit and finds nothing new is waiting,
// so the host may rest briefly instead of spinning. The program cannot tell: every wait is
// short (2 ms at most, well below the 6 ms steps of the music's fades, and below the 10 ms
// ticks of the coarse clock that paces them in the show) and ends before anything it polls
// for changes state (the retrace edges). The decision lives here;
// a host supplies only the wait itself (host::IdleWait).
#pragma once

#include <cstdint>

namespace machine {

// Polls in a row that find nothing new, close together, before the host may rest; and
// what "close together" means. A loop that works between its polls (a cross-fade drawing
// frames) polls far less often and keeps its whole speed.
inline constexpr int kIdlePolls = 3;
inline constexpr int64_t kIdleSpin_ns = 250'000;
inline constexpr int64_t kIdleWaitMax_ns = 2'000'000;
// Shorter rests than this are not worth the host's trouble.
inline constexpr int64_t kIdleWaitMin_ns = 50'000;

// The next moment after now_ns at which something the program polls for changes state;
// a rest never reaches past it. A source with nothing due returns a time far ahead.
using idledeadline_t = int64_t (*)(int64_t now_ns);
void AddIdleDeadline(idledeadline_t deadline);

// Input reached the PC (a key, the pointer, a button, the break): the next polls are busy.
void NoteInput();

// One poll at host time now_ns; busy when the poll itself found something waiting (a key
// in the buffer). Returns how long the host may rest now, 0 for not at all.
int64_t IdlePoll(int64_t now_ns, bool busy);

// Forgets the polls seen so far (a reset of the simulated PC).
void ResetIdle();

}  // namespace machine
