#include "platform/sim/host_sim.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <time.h>

#include "platform/cpu.h"
#include "platform/environment.h"
#include "platform/host.h"
#include "platform/inputscript.h"
#include "platform/service.h"
#include "platform/sim/audio_sim.h"
#include "platform/sim/stage.h"

namespace machine {
namespace {

int64_t virtual_ns = 0;
int64_t epoch_ns = 0;  // where the program's run began: boot, or the last Reset
int64_t step_ns = 1'000'000;
int64_t limit_ns = 900'000'000'000;
bool limitRaised = false;

// The bounds keep every product with the clock's nanoseconds inside 64 bits.
constexpr int64_t kMaxStep_us = 1'000'000;  // one second per service point
constexpr int64_t kMaxLimit_s = 1'000'000;  // eleven and a half days

// A whole number from lo to hi, or fallback with a message saying what was wanted.
int64_t EnvNumber(const setting_t& setting, const char* name, int64_t fallback, int64_t lo,
                  int64_t hi, const char* unit) {
    const char* text = setting.get();
    if (!text) return fallback;
    if (int64_t v = 0; WholeNumber(text, lo, hi, &v)) return v;
    std::fprintf(stderr, "kw3sim: %s wants a whole number of %s from %lld to %lld; using %lld\n",
                 name, unit, static_cast<long long>(lo), static_cast<long long>(hi),
                 static_cast<long long>(fallback));
    return fallback;
}

// Ctrl-C at the terminal, or a polite kill: the DOS break, so the run ends through the
// program's shutdown with its log, its exit text and a complete audio.wav. A second signal
// a second or more after the first ends the process at once. One that comes sooner is the
// same request again: `timeout` sends its signal to the process and then to its whole
// group, and the two copies may arrive one after the other.
volatile sig_atomic_t signalled = 0;
timespec firstSignal{};

void OnSignal(int sig) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!signalled) {
        signalled = 1;
        firstSignal = now;
        RaiseBreak();
        return;
    }
    const int64_t since_ns =
        (now.tv_sec - firstSignal.tv_sec) * 1'000'000'000LL + (now.tv_nsec - firstSignal.tv_nsec);
    if (since_ns < 1'000'000'000LL) return;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void CatchSignals() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

namespace sim {

void SetStep_ns(int64_t s) {
    step_ns = s > 0 ? s : 1;
}
int64_t Step_ns() {
    return step_ns;
}
void SetLimit_ns(int64_t l) {
    limit_ns = l;
}
int64_t Limit_ns() {
    return limit_ns;
}
int64_t Now_ns() {
    return virtual_ns;
}

void ResetClock() {
    // The service points compare against the last time they ran, so time only moves on.
    epoch_ns = virtual_ns;
    step_ns = 1'000'000;
    limit_ns = 900'000'000'000;
    limitRaised = false;
}

}  // namespace sim

namespace host {

void Boot(int, char**) {
    virtual_ns = 0;
    epoch_ns = 0;
    const environment_t& env = Environment();
    step_ns =
        EnvNumber(env.simStep, "KW3_SIM_STEP_US", 1000, 1, kMaxStep_us, "microseconds") * 1000;
    limit_ns =
        EnvNumber(env.simLimit, "KW3_SIM_LIMIT", 900, 1, kMaxLimit_s, "seconds") * 1'000'000'000;
    CatchSignals();
    // The simulated processor answers as the host's unless a test stages another.
    if (const setting_t& cpu = env.simCpu; cpu.set) {
        StageCpuVendor(cpu.value == "none" ? nullptr : cpu.value.c_str());
    }
    if (const setting_t& stage = env.simStage; stage.set) {
        std::string bad;
        if (!sim::ApplyStage(stage.value, &bad)) {
            std::fprintf(stderr,
                         "kw3sim: KW3_SIM_STAGE: cannot stage '%s'; items after it "
                         "are ignored\n",
                         bad.c_str());
        }
    }
}

int64_t Now_ns() {
    return virtual_ns;
}

void Advance() {
    virtual_ns += step_ns;
    if (!limitRaised && virtual_ns - epoch_ns >= limit_ns) {
        limitRaised = true;
        RaiseBreak();
    }
}

void Pump() {}

// A blocking read goes on waiting while the script can still deliver something.
bool Idle() {
    return InputScriptPending();
}

// Its clock moves only at service points: resting would change nothing but the run's speed.
void IdleWait(int64_t) {}

void Quit() {
    sim::audio::Finish();
}

}  // namespace host
}  // namespace machine
