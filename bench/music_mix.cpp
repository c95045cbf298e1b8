// Mixing one second of 44.1 kHz stereo: a four-channel MOD and a sixteen-channel XM,
// against copying one second of the same audio with memcpy (the anchor). The closing lines
// also give each mix's share of the second it makes.

#include <cstring>
#include <vector>

#include "gfx_ratio.h"
#include "io/memfile.h"
#include "music/binfilereader.h"
#include "platform/machine.h"
#include "tests/music/modules.h"

namespace {

using namespace testmodules;
constexpr int kSecond = 44100;

// Shared by both formats: the loader passed in fills the module, and StartXM starts it whichever
// loader was used. Init precedes the load, and stopping, freeing and closing follow in reverse
// order.
void MixOneSecond(benchmark::State& state, const bytes_t& bytes,
                  int (*load)(imsmodule_t&, binfile&)) {
    soundsettings_t settings;
    ims::DefaultSettings(settings);
    settings.noSound = 1;
    ims::Init(settings);
    memfile file;
    file.open(bytes.data(), static_cast<int32_t>(bytes.size()));
    imsmodule_t module;
    if (!load(module, file) || !ims::StartXM(module)) {
        state.SkipWithError("module did not start");
        return;
    }
    ims::option(0, 0, 63);
    // Two 16-bit samples per frame: 88,200 values, or 176,400 bytes, allocated once outside the
    // timed loop.
    std::vector<int16_t> out(kSecond * 2);
    for (auto _ : state) {
        // The module isn't restarted between iterations, and the length is given in stereo frames,
        // not in single samples.
        ims::Render(out.data(), kSecond);
        benchmark::DoNotOptimize(out.data());
    }
    ims::StopXM();
    ims::FreeXM(module);
    ims::Close();
}

void BM_MixMod4(benchmark::State& state) {
    // The temporary bytes live until MixOneSecond returns, so the memfile opened on them stays
    // valid throughout the loop.
    MixOneSecond(state, MakeMOD(DefaultSamples(), 4), LoadMODFile);
}
BENCHMARK(BM_MixMod4)->Unit(benchmark::kMillisecond);

void BM_MixXm16(benchmark::State& state) {
    MixOneSecond(state, MakeXM(DefaultSamples(), 16, 4), LoadXMFile);
}
BENCHMARK(BM_MixXm16)->Unit(benchmark::kMillisecond);

void BM_AnchorMemcpyOneSecond(benchmark::State& state) {
    std::vector<int16_t> from(kSecond * 2, 1), to(kSecond * 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size() * sizeof(int16_t));
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as observed, so it can't drop the repeated
        // identical copies.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AnchorMemcpyOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunWithRatios(
        argc, argv,
        {{"BM_MixMod4", "BM_AnchorMemcpyOneSecond"}, {"BM_MixXm16", "BM_AnchorMemcpyOneSecond"}},
        [](const ratioreporter_c& reporter) {
            std::printf("\nshare of real time (time to mix one second / one second)\n");
            for (const char* name : {"BM_MixMod4", "BM_MixXm16"}) {
                // The time is used as seconds, so it is already the share: 0.005 s prints as
                // 0.00500. A benchmark without a positive time gets no line.
                const double t = reporter.Time(name);
                if (t > 0) std::printf("  %-12s %.5f\n", name, t);
            }
        });
}
