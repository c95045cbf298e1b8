// The per-frame pixel loops over a 640x480 frame: the 32-to-16/15-bit converters against
// SDL_ConvertPixels and against memcpy of the source frame, the cross-fade against memcpy
// and against the stream limit of its own traffic (three frames read, one written), and
// the blend row. "plain" runs switch the vector rows off. The frames (1.2 MB each) stay in
// the last-level cache; the fade's row calls are also timed turn about with the stream. The
// notes give the bytes per pixel each kernel moves against memcpy's 8 (4 read, 4 written): a
// ratio equal to that quotient is memcpy's speed per byte.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gfx/blend.h"
#include "gfx/image.h"
#include "gfx_ratio.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int W = 640, H = 480, N = W * H;

std::vector<uint32_t> Frame(uint32_t seed) {
    std::vector<uint32_t> f(N);
    for (auto& p : f) p = seed = seed * 1664525u + 1013904223u;
    return f;
}

const std::vector<uint32_t> frameA = Frame(1), frameB = Frame(2);

void Memcpy(benchmark::State& state) {
    std::vector<uint32_t> out(N);
    for (auto _ : state) {
        std::memcpy(out.data(), frameA.data(), N * 4);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * N * 4);
}

// The fastest pass over the cross-fade's traffic: rows A and B and the destination read,
// the destination written, 32 bytes at a time.
#if defined(__x86_64__)
__attribute__((target("avx2"))) void Stream3Read1Write(int32_t n, const uint32_t* a,
                                                       const uint32_t* b, uint32_t* d) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i vd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_xor_si256(_mm256_add_epi8(va, vb), vd));
    }
    for (; i < n; ++i) d[i] ^= a[i] + b[i];
}
#else
void Stream3Read1Write(int32_t n, const uint32_t* a, const uint32_t* b, uint32_t* d) {
    for (int32_t i = 0; i < n; ++i) d[i] ^= a[i] + b[i];
}
#endif

void Stream(benchmark::State& state) {
    std::vector<uint32_t> out(N);
    for (auto _ : state) {
        Stream3Read1Write(N, frameA.data(), frameB.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * N * 16);
}

void SdlConvert(benchmark::State& state) {
    const Uint32 format = state.range(0) == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
    std::vector<uint16_t> out(N);
    for (auto _ : state) {
        SDL_ConvertPixels(W, H, SDL_PIXELFORMAT_ARGB8888, frameA.data(), W * 4, format, out.data(),
                          W * 2);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

template <void (*Row)(int32_t, const void*, void*)>
void Convert(benchmark::State& state) {
    UseVectorRows(state.range(0) != 0);
    std::vector<uint16_t> out(N);
    for (auto _ : state) {
        Row(N, frameA.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    UseVectorRows(true);
}

// Both the outro's one call for the whole picture and the photograph change's row calls.
void CrossFade(benchmark::State& state) {
    if (!blendTable) InitBlendTables();
    UseVectorRows(state.range(0) != 0);
    const int rowLength = static_cast<int>(state.range(1));
    std::vector<uint32_t> out(N);
    int k = 0;
    for (auto _ : state) {
        FillFadeTable(k = (k + 37) & 255);
        for (int i = 0; i < N; i += rowLength)
            CrossFadeRow(rowLength, frameA.data() + i, frameB.data() + i, out.data() + i);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(CrossFadeKernel());
    UseVectorRows(true);
}

// The fade in row calls and the stream over the whole frame taken turn about within each
// iteration: on a shared machine the load of the others changes from one benchmark to the
// next, and the ratio of two benchmarks run one after the other moves with it. Here both
// meet the same load. The counters are the fade's time over the stream's, in total and for
// the fastest pass of each (the one the others disturbed least).
void CrossFadeBesideStream(benchmark::State& state) {
    if (!blendTable) InitBlendTables();
    const int rowLength = static_cast<int>(state.range(0));
    std::vector<uint32_t> out(N), streamed(N);
    using clock = std::chrono::steady_clock;
    double fadeSeconds = 0, streamSeconds = 0, fadeBest = 1e9, streamBest = 1e9;
    int k = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        Stream3Read1Write(N, frameA.data(), frameB.data(), streamed.data());
        benchmark::DoNotOptimize(streamed.data());
        benchmark::ClobberMemory();
        const auto t1 = clock::now();
        FillFadeTable(k = (k + 37) & 255);
        for (int i = 0; i < N; i += rowLength)
            CrossFadeRow(rowLength, frameA.data() + i, frameB.data() + i, out.data() + i);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        const auto t2 = clock::now();
        const double stream = std::chrono::duration<double>(t1 - t0).count();
        const double fade = std::chrono::duration<double>(t2 - t1).count();
        streamSeconds += stream;
        fadeSeconds += fade;
        if (stream < streamBest) streamBest = stream;
        if (fade < fadeBest) fadeBest = fade;
    }
    state.counters["fade_over_stream"] = fadeSeconds / streamSeconds;
    state.counters["best_over_best"] = fadeBest / streamBest;
    state.SetLabel(CrossFadeKernel());
}

void Blend(benchmark::State& state) {
    if (!blendTable) InitBlendTables();
    UseVectorRows(state.range(0) != 0);
    std::vector<uint32_t> out = frameB;
    for (auto _ : state) {
        Row32Blend32(N, frameA.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    UseVectorRows(true);
}

}  // namespace

BENCHMARK(Memcpy)->Name("memcpy_frame")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Stream)->Name("stream_3read_1write")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SdlConvert)->Name("SDL_ConvertPixels_565")->Arg(16);
BENCHMARK(SdlConvert)->Name("SDL_ConvertPixels_555")->Arg(15);
BENCHMARK(Convert<Row32To565>)->Name("Row32To565")->Arg(1);
BENCHMARK(Convert<Row32To565>)->Name("Row32To565_plain")->Arg(0);
BENCHMARK(Convert<Row32To555>)->Name("Row32To555")->Arg(1);
BENCHMARK(Convert<Row32To555>)->Name("Row32To555_plain")->Arg(0);
BENCHMARK(CrossFade)
    ->Name("CrossFadeRow_frame")
    ->Args({1, N})
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(CrossFade)
    ->Name("CrossFadeRow_rows")
    ->Args({1, W})
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(CrossFade)->Name("CrossFadeRow_frame_plain")->Args({0, N});
BENCHMARK(CrossFadeBesideStream)
    ->Name("CrossFadeRow_rows_beside_stream")
    ->Arg(W)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(Blend)->Name("Row32Blend32")->Arg(1);
BENCHMARK(Blend)->Name("Row32Blend32_plain")->Arg(0);

int main(int argc, char** argv) {
    UseVectorRows(true);
    std::printf("CrossFadeRow kernel on this processor: %s\n", CrossFadeKernel());
    const char* convert = "6 B/px against memcpy's 8";
    const char* fade = "16 B/px against memcpy's 8";
    const char* blend = "12 B/px against memcpy's 8";
    return RunWithRatios(argc, argv,
                         {{"Row32To565/1", "SDL_ConvertPixels_565/16"},
                          {"Row32To565/1", "memcpy_frame", convert},
                          {"Row32To565_plain/0", "SDL_ConvertPixels_565/16"},
                          {"Row32To555/1", "SDL_ConvertPixels_555/15"},
                          {"Row32To555/1", "memcpy_frame", convert},
                          {"Row32To555_plain/0", "SDL_ConvertPixels_555/15"},
                          {"CrossFadeRow_frame/1/307200", "memcpy_frame", fade},
                          {"CrossFadeRow_rows/1/640", "memcpy_frame", fade},
                          {"CrossFadeRow_frame_plain/0/307200", "memcpy_frame", fade},
                          {"CrossFadeRow_frame/1/307200", "stream_3read_1write",
                           "the same traffic: 1.0 is the stream limit, 1.25 is 0.8 of it"},
                          {"CrossFadeRow_rows/1/640", "stream_3read_1write",
                           "the same traffic: 1.0 is the stream limit, 1.25 is 0.8 of it"},
                          {"CrossFadeRow_rows/1/640", "CrossFadeRow_frame/1/307200",
                           "640-pixel row calls against one call for the frame"},
                          {"Row32Blend32/1", "memcpy_frame", blend},
                          {"Row32Blend32_plain/0", "memcpy_frame", blend}});
}
