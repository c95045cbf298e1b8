// KPAQ members against zlib on the same content: decode throughput (anchor: inflate) and
// coded size (anchor: deflate at level 9). Ratios above 1 mean KPAQ decodes faster; size
// ratios below 1 mean KPAQ codes smaller.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "io/binfpaq.h"
#include "io/paqencoder.h"
#include "tests/io/samples.h"

namespace {

using bytes_t = std::vector<uint8_t>;

struct coded_t {
    bytes_t content, kpaq, zlib;
};

const coded_t& Coded(int which) {
    static coded_t sets[2];
    coded_t& c = sets[which];
    if (c.content.empty()) {
        c.content = which == 0 ? samples::Picture(640, 480) : samples::Module();
        EncodeMember(c.content.data(), static_cast<int32_t>(c.content.size()), c.kpaq);
        uLongf n = compressBound(c.content.size());
        c.zlib.resize(n);
        compress2(c.zlib.data(), &n, c.content.data(), c.content.size(), 9);
        c.zlib.resize(n);
    }
    return c;
}

void Inflate(const bytes_t& coded, bytes_t& out) {
    uLongf n = out.size();
    if (uncompress(out.data(), &n, coded.data(), coded.size()) != Z_OK || n != out.size()) {
        std::abort();
    }
}

void BM_KpaqAgainstZlib(benchmark::State& state) {
    const coded_t& c = Coded(static_cast<int>(state.range(0)));
    if (c.kpaq.empty()) {
        state.SkipWithError("the encoder stored the member uncompressed");
        return;
    }
    bytes_t out(c.content.size());
    double kpaqSeconds = 0, zlibSeconds = 0;
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = clock::now();
        if (!DecodeMember(c.kpaq.data(), static_cast<int32_t>(c.kpaq.size()), out.data(),
                          static_cast<int32_t>(out.size()))) {
            std::abort();
        }
        const auto t1 = clock::now();
        Inflate(c.zlib, out);
        const auto t2 = clock::now();
        kpaqSeconds += std::chrono::duration<double>(t1 - t0).count();
        zlibSeconds += std::chrono::duration<double>(t2 - t1).count();
        benchmark::DoNotOptimize(out.data());
    }
    const double bytes =
        static_cast<double>(c.content.size()) * static_cast<double>(state.iterations());
    state.counters["kpaq_MBps"] = bytes / kpaqSeconds / 1e6;
    state.counters["zlib_MBps"] = bytes / zlibSeconds / 1e6;
    state.counters["speed_ratio"] = zlibSeconds / kpaqSeconds;
    state.counters["content"] = static_cast<double>(c.content.size());
    state.counters["kpaq_bytes"] = static_cast<double>(c.kpaq.size());
    state.counters["zlib9_bytes"] = static_cast<double>(c.zlib.size());
    state.counters["size_ratio"] =
        static_cast<double>(c.kpaq.size()) / static_cast<double>(c.zlib.size());
}
BENCHMARK(BM_KpaqAgainstZlib)->Arg(0)->ArgName("picture")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KpaqAgainstZlib)->Arg(1)->ArgName("module")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
