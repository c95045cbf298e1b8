#include "platform/sim/host_sim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cpu.h"
#include "platform/host.h"
#include "platform/inputscript.h"
#include "platform/pc.h"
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

int64_t EnvNumber(const char* name, int64_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || v <= 0) return fallback;
    return v;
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
int64_t Now_ns() {
    return virtual_ns;
}

void Reset() {
    // The service points compare against the last time they ran, so time only moves on.
    epoch_ns = virtual_ns;
    step_ns = 1'000'000;
    limit_ns = 900'000'000'000;
    limitRaised = false;
    ResetPc(epoch_ns);
    ResetVideo();
}

}  // namespace sim

namespace host {

void Boot(int, char**) {
    virtual_ns = 0;
    epoch_ns = 0;
    step_ns = EnvNumber("KW3_SIM_STEP_US", 1000) * 1000;
    limit_ns = EnvNumber("KW3_SIM_LIMIT", 900) * 1'000'000'000;
    // The simulated processor answers as the host's unless a test stages another.
    if (const char* cpu = std::getenv("KW3_SIM_CPU")) {
        StageCpuVendor(std::strcmp(cpu, "none") == 0 ? nullptr : cpu);
    }
    if (const char* stage = std::getenv("KW3_SIM_STAGE")) {
        std::string bad;
        if (!sim::ApplyStage(stage, &bad)) {
            std::fprintf(stderr,
                         "kw3sim: KW3_SIM_STAGE: cannot stage '%s'; items after it "
                         "are ignored\n",
                         bad.c_str());
        }
    }
    BootPc(0);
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

void Pump() {
    PlayInputScript(virtual_ns);
}

// A blocking read goes on waiting while the script can still deliver something.
bool Idle() {
    return InputScriptPending();
}

void Quit() {
    StopRecording();
    sim::audio::Finish();
}

}  // namespace host
}  // namespace machine
