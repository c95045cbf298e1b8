// One frame of each full-screen effect of the intro and the outro, each also given as a
// ratio to copying the same 640 x 480 x 4 bytes with memcpy, measured in the same run.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/blend.h"
#include "gfx/image.h"
#include "gfx_ratio.h"
#include "report/intro.h"
#include "report/outro.h"

namespace {

constexpr size_t kFrameBytes = static_cast<size_t>(INTRO_PIXELS) * 4;

// On a shared machine the fastest of several repetitions is the steadiest figure.
double Fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

void FillPicture(image_c& picture) {
    for (int32_t i = 0; i < INTRO_PIXELS; ++i) {
        const uint32_t v = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
        std::memcpy(picture.pixels + static_cast<size_t>(i) * 4, &v, 4);
    }
}

void BM_AnchorMemcpy(benchmark::State& state) {
    std::vector<uint8_t> from(kFrameBytes, 0x5A), to(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kFrameBytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AnchorMemcpy)->ComputeStatistics("min", Fastest);

void BM_SmearFrame(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    image_c picture(640, 480, 32), back(640, 480, 32);
    FillPicture(picture);
    BuildDivideTable(n);
    for (auto _ : state) {
        SmearFrame(picture, back, n);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SmearFrame)->Arg(1)->Arg(1600)->ComputeStatistics("min", Fastest);

// Building the widest table: paid on frames whose width changed.
void BM_DivideTable1600(benchmark::State& state) {
    int32_t n = 1600;
    for (auto _ : state) {
        BuildDivideTable(n);
        n = n == 1600 ? 1599 : 1600;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DivideTable1600)->ComputeStatistics("min", Fastest);

void BM_DissolveFrame(benchmark::State& state) {
    std::vector<uint8_t> map(INTRO_PIXELS), frame(kFrameBytes);
    FillWaveMap(map.data());
    image_c picture(640, 480, 32);
    FillPicture(picture);
    surface_c screen;
    screen.width = 640;
    screen.height = 480;
    screen.bpp = 32;
    screen.bytesPerPixel = 4;
    screen.pixels = frame.data();
    for (auto _ : state) {
        DissolveStep(map.data(), 128, screen, &picture);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DissolveFrame)->ComputeStatistics("min", Fastest);

void BM_FadeToWhiteFrame(benchmark::State& state) {
    InitBlendTables();
    image_c credits(640, 480, 32), white(640, 480, 32), back(640, 480, 32);
    FillPicture(credits);
    std::memset(white.pixels, 255, kFrameBytes);
    for (auto _ : state) {
        CrossFadeScreen(255 - 128, credits, white, back);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FadeToWhiteFrame)->ComputeStatistics("min", Fastest);

}  // namespace

int main(int argc, char** argv) {
    // memcpy moves 8 bytes a pixel (4 read, 4 written).
    return RunWithRatios(
        argc, argv,
        {{"BM_SmearFrame/1", "BM_AnchorMemcpy", "the smeared band, not the whole frame"},
         {"BM_SmearFrame/1600", "BM_AnchorMemcpy", "the smeared band, not the whole frame"},
         {"BM_DivideTable1600", "BM_AnchorMemcpy", "a table, not a frame"},
         {"BM_DissolveFrame", "BM_AnchorMemcpy", "up to 9 B/px against memcpy's 8"},
         {"BM_FadeToWhiteFrame", "BM_AnchorMemcpy", "16 B/px against memcpy's 8"}});
}
