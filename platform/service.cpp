#include "platform/service.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/boot.h"
#include "platform/dos.h"
#include "platform/failure.h"
#include "platform/framewatch.h"
#include "platform/host.h"
#include "platform/idle.h"
#include "platform/inputscript.h"
#include "platform/keyboard.h"

namespace machine {
namespace {

struct hookentry_t {
    int priority;
    servicehook_t hook;
};

std::vector<hookentry_t>& Hooks() {
    static std::vector<hookentry_t> hooks;
    return hooks;
}

constexpr int64_t kServiceInterval_ns = 1'000'000;

// Raised from signal handlers and host callbacks, so it is atomic.
std::atomic<bool> breakRaised{false};
bool breakDelivered = false;
bool inService = false;
bool serviced = false;
int64_t lastService_ns = 0;

}  // namespace

void AddServiceHook(int priority, servicehook_t hook) {
    auto& hooks = Hooks();
    hookentry_t entry{priority, hook};
    auto at = std::upper_bound(
        hooks.begin(), hooks.end(), entry,
        [](const hookentry_t& a, const hookentry_t& b) { return a.priority < b.priority; });
    hooks.insert(at, entry);
}

void RaiseBreak() {
    breakRaised.store(true);
}
bool BreakRaised() {
    return breakRaised.load();
}
void ClearBreak() {
    breakRaised.store(false);
    breakDelivered = false;
}

void ServicePoint() {
    // The program ran up to here, and may have drawn.
    NoteProgramRan();
    host::Advance();
    // A service point reached from inside a hook (the mouse handler waits for the retrace)
    // only lets time pass: interrupts never nest.
    if (inService) {
        if (const int64_t wait = IdlePoll(host::Now_ns(), false)) host::IdleWait(wait);
        return;
    }
    inService = true;
    const int64_t now = host::Now_ns();
    if (!serviced || now - lastService_ns >= kServiceInterval_ns) {
        serviced = true;
        lastService_ns = now;
        // Memory that runs out inside the PC (a frame copy, a capture's thread) is caught
        // here, where the program expects an interrupt: the devices' own state unwinds, and
        // the break it raises ends the run through the program's shutdown path below.
        try {
            // The script first: input the host takes in next is recorded with this time.
            PlayInputScript(now);
            host::Pump();
            for (const auto& entry : Hooks()) entry.hook(now);
        } catch (...) {
            if (!LackOfMemory(std::current_exception())) {
                inService = false;
                throw;
            }
            OutOfMemory("main");
        }
    }
    inService = false;
    // A program that only polls lets the host rest, as DOS idle calls did.
    if (!breakRaised.load()) {
        if (const int64_t wait = IdlePoll(now, KeysBuffered() > 0)) host::IdleWait(wait);
    }
    if (breakRaised.load() && !breakDelivered) {
        breakDelivered = true;
        Int23();
    }
}

}  // namespace machine
