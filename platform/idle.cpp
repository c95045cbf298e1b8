/*
 * Works out how long the host may rest from the times of the program's polls. IdlePoll waits for a
 * run of close, empty polls and cuts the rest at the earliest registered deadline; Polled and Calm
 * answer from the times of past reads and activity.
 */
#include "platform/idle.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace machine {
namespace {

std::vector<idledeadline_t>& Deadlines() {
    static std::vector<idledeadline_t> deadlines;
    return deadlines;
}

// Input may arrive from a host callback, so the count is atomic.
std::atomic<uint64_t> inputSerial{0};
uint64_t seenSerial = 0;
int64_t pollTimes[kIdlePolls] = {};
int emptyPolls = 0;
constexpr int kSources = 3;
int64_t readAt[kSources] = {};
bool read[kSources] = {};
int64_t activeAt = 0;
bool active = false;
uint64_t calmSerial = 0;  // the input count when the PC was last seen calm

}  // namespace

void AddIdleDeadline(idledeadline_t deadline) {
    Deadlines().push_back(deadline);
}

void NotePoll(polled_t source, int64_t now_ns) {
    readAt[static_cast<int>(source)] = now_ns;
    read[static_cast<int>(source)] = true;
}

bool Polled(polled_t source, int64_t now_ns) {
    const int i = static_cast<int>(source);
    return read[i] && now_ns - readAt[i] < kIdlePolled_ns;
}

void NoteActivity(int64_t now_ns) {
    activeAt = now_ns;
    active = true;
}

bool Calm(int64_t now_ns) {
    const uint64_t serial = inputSerial.load(std::memory_order_relaxed);
    // Input carries no time of its own, so it is dated by the first call here that sees it.
    if (serial != calmSerial) {
        calmSerial = serial;
        NoteActivity(now_ns);
    }
    return !active || now_ns - activeAt >= kIdleCalm_ns;
}

int64_t CalmFor(int64_t now_ns) {
    if (!Calm(now_ns)) return 0;
    return active ? now_ns - activeAt : now_ns;
}

void NoteInput() {
    inputSerial.fetch_add(1, std::memory_order_relaxed);
}

int64_t IdlePoll(int64_t now_ns, bool busy) {
    const uint64_t serial = inputSerial.load(std::memory_order_relaxed);
    if (busy || serial != seenSerial) {
        seenSerial = serial;
        emptyPolls = 0;
        return 0;
    }
    // The slots form a ring: after the increment, the index points at the oldest entry. Polls at
    // 0, 100 and 200 µs span 200, within the 250 allowed; with the third at 400 there is no rest.
    pollTimes[emptyPolls % kIdlePolls] = now_ns;
    ++emptyPolls;
    if (emptyPolls < kIdlePolls) return 0;
    // The oldest of the last few empty polls: a loop that spins has made them all within
    // a moment.
    const int64_t oldest = pollTimes[emptyPolls % kIdlePolls];
    if (now_ns - oldest > kIdleSpin_ns) return 0;
    int64_t until = now_ns + kIdleWaitMax_ns;
    for (const idledeadline_t deadline : Deadlines()) until = std::min(until, deadline(now_ns));
    // Cleared even when the rest proves too short, so a full run of empty polls must follow.
    emptyPolls = 0;
    const int64_t wait = until - now_ns;
    return wait >= kIdleWaitMin_ns ? wait : 0;
}

void ResetIdle() {
    // Earlier input counts as seen by both IdlePoll and Calm; registered deadlines stay.
    seenSerial = inputSerial.load(std::memory_order_relaxed);
    emptyPolls = 0;
    for (bool& r : read) r = false;
    active = false;
    calmSerial = seenSerial;
}

}  // namespace machine
