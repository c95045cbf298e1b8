#include "platform/clock.h"

#include <algorithm>
#include <limits>

#include "platform/host.h"
#include "platform/idle.h"
#include "platform/service.h"

namespace machine {
namespace {

constexpr int64_t kHundredth_ns = 10'000'000;

// The hundredth the program last read, -1 for none since the reset. A read that finds a
// new hundredth found something, as a key status that finds a key: the loop is about to act
// on it (a fade's step reads the clock twice more before it sets the volume), and rests
// only once it polls on with nothing new. And a rest that begins after the next hundredth
// began, unread, ends at that one, not the one after.
int64_t coarseSeen = -1;

// What a rest must not pass while the program reads the clocks (platform/idle.h).
int64_t ClockDeadline(int64_t now_ns) {
    int64_t until = std::numeric_limits<int64_t>::max();
    if (Polled(polled_t::coarseClock, now_ns) && !Calm(now_ns)) {
        int64_t next = (now_ns / kHundredth_ns + 1) * kHundredth_ns;
        if (coarseSeen >= 0) next = std::min(next, (coarseSeen + 1) * kHundredth_ns);
        until = next + kIdleLate_ns;
    }
    if (Polled(polled_t::fineCounter, now_ns)) until = std::min(until, now_ns + kIdleFineWait_ns);
    return until;
}

bool hooked = false;

// Noted before the read's service point, which may rest.
void NoteRead(polled_t source) {
    NotePoll(source, host::Now_ns());
}

}  // namespace

void HookClocks() {
    coarseSeen = -1;
    if (hooked) return;
    hooked = true;
    AddIdleDeadline(ClockDeadline);
}

uint32_t CoarseClock() {
    NoteRead(polled_t::coarseClock);
    ServicePoint();
    const int64_t now = host::Now_ns(), hundredth = now / kHundredth_ns;
    if (hundredth != coarseSeen) IdlePoll(now, true);
    coarseSeen = hundredth;
    return static_cast<uint32_t>(hundredth);
}

uint64_t FineCounter() {
    NoteRead(polled_t::fineCounter);
    ServicePoint();
    const auto ns = static_cast<unsigned __int128>(host::Now_ns());
    return static_cast<uint64_t>(ns * kPitHz / 1'000'000'000u);
}

}  // namespace machine
