#include "platform/clock.h"

#include <algorithm>
#include <limits>

#include "platform/host.h"
#include "platform/idle.h"
#include "platform/service.h"

namespace machine {
namespace {

constexpr int64_t kHundredth_ns = 10'000'000;

// What a rest must not pass while the program reads the clocks (platform/idle.h).
int64_t ClockDeadline(int64_t now_ns) {
    int64_t until = std::numeric_limits<int64_t>::max();
    if (Polled(polled_t::coarseClock, now_ns) && !Calm(now_ns)) {
        until = (now_ns / kHundredth_ns + 1) * kHundredth_ns + kIdleLate_ns;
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
    if (hooked) return;
    hooked = true;
    AddIdleDeadline(ClockDeadline);
}

uint32_t CoarseClock() {
    NoteRead(polled_t::coarseClock);
    ServicePoint();
    return static_cast<uint32_t>(host::Now_ns() / 10'000'000);
}

uint64_t FineCounter() {
    NoteRead(polled_t::fineCounter);
    ServicePoint();
    const auto ns = static_cast<unsigned __int128>(host::Now_ns());
    return static_cast<uint64_t>(ns * kPitHz / 1'000'000'000u);
}

}  // namespace machine
