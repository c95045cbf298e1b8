// Idle detection, as DOS and power-saving BIOSes did it: a program that keeps polling for
// input (DOS function 0Bh), the clocks or the retrace bit and finds nothing new is waiting,
// so the host may rest instead of spinning. The program cannot tell: a rest ends at input
// and never passes what it has been polling for: an edge of the retrace bit while it reads
// the status port, and 2 ms while it reads the fine counter, whose steps come too often to
// wait out (the 6 ms steps of the music's fades then follow it). While the PC is busy
// (something new was shown, the music's volume moved or a key came within the last quarter
// second), a rest of a program that reads the coarse clock ends a millisecond after the
// clock's next hundredth, as a loop polling a thousand times a second sees it, so that the
// fades it paces keep their speed. Once the PC is calm, it rests longer: the next change
// comes from the visitor or from a pause seconds long. Nor does a rest pass the display's
// next refresh while a frame waits to be shown. The decision lives here; a host supplies
// only the wait itself (host::IdleWait), and may end it sooner (the browser's, which pays
// for every wake, stretches the rests of a PC calm for seconds: platform/web/host_web.cpp).
#pragma once

#include <cstdint>

namespace machine {

// Polls in a row that find nothing new, close together, before the host may rest; and
// what "close together" means. A loop that works between its polls (a cross-fade drawing
// frames) polls far less often and keeps its whole speed.
inline constexpr int kIdlePolls = 3;
inline constexpr int64_t kIdleSpin_ns = 250'000;
inline constexpr int64_t kIdleWaitMax_ns = 100'000'000;
// A source counts as polled for this long after the program last read it.
inline constexpr int64_t kIdlePolled_ns = 50'000'000;
// The PC is calm when nothing was shown, heard changing or typed for this long.
inline constexpr int64_t kIdleCalm_ns = 250'000'000;
// How late a rest may end after a change the program polls for (a clock's next value).
inline constexpr int64_t kIdleLate_ns = 1'000'000;
// The longest rest while the fine counter is polled.
inline constexpr int64_t kIdleFineWait_ns = 2'000'000;
// Shorter rests than this are not worth the host's trouble.
inline constexpr int64_t kIdleWaitMin_ns = 50'000;

// The next moment after now_ns at which something the program polls for changes state;
// a rest never reaches past it. A source with nothing due returns a time far ahead.
using idledeadline_t = int64_t (*)(int64_t now_ns);
void AddIdleDeadline(idledeadline_t deadline);

// What the program polls that a rest must not pass; each read is noted.
enum class polled_t { statusPort, coarseClock, fineCounter };
void NotePoll(polled_t source, int64_t now_ns);
// Whether the program read the source within kIdlePolled_ns before now_ns.
bool Polled(polled_t source, int64_t now_ns);

// Something the visitor can see or hear changed (a new frame, the music's volume).
void NoteActivity(int64_t now_ns);
// Nothing changed for kIdleCalm_ns before now_ns, and no input came.
bool Calm(int64_t now_ns);
// How long nothing has changed before now_ns; 0 while the PC is busy.
int64_t CalmFor(int64_t now_ns);

// Input reached the PC (a key, the pointer, a button, the break): the next polls are busy.
void NoteInput();

// One poll at host time now_ns; busy when the poll itself found something waiting (a key
// in the buffer). Returns how long the host may rest now, 0 for not at all.
int64_t IdlePoll(int64_t now_ns, bool busy);

// Forgets the polls and reads seen so far (a reset of the simulated PC).
void ResetIdle();

}  // namespace machine
