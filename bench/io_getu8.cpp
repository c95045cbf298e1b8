// getU8 through a 64 KB stream buffer, against a plain loop over the same memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "io/memfile.h"
#include "tests/io/samples.h"

namespace {

void BM_GetU8AgainstPlainLoop(benchmark::State& state) {
    const std::vector<uint8_t> block = samples::Noise(4 << 20);
    const int32_t size = static_cast<int32_t>(block.size());
    memfile f;
    double streamSeconds = 0, plainSeconds = 0;
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        f.open(block.data(), size);
        f.control(CTL_SETBUFFER, nullptr, 65536);
        const auto t0 = clock::now();
        uint32_t a = 0;
        for (int32_t i = 0; i < size; ++i) a += f.getU8();
        const auto t1 = clock::now();
        // A plain loop the compiler may make as fast as it can; only its result is kept
        // alive, so the reads still happen.
        uint32_t b = 0;
        const uint8_t* p = block.data();
        for (int32_t i = 0; i < size; ++i) b += p[i];
        benchmark::DoNotOptimize(b);
        const auto t2 = clock::now();
        if (a != b) std::abort();
        streamSeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double bytes = static_cast<double>(size) * static_cast<double>(state.iterations());
    state.counters["getU8_Bps"] = bytes / streamSeconds;
    state.counters["plain_Bps"] = bytes / plainSeconds;
    state.counters["ratio"] = plainSeconds / streamSeconds;
}
BENCHMARK(BM_GetU8AgainstPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
