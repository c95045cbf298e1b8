// Flip of a whole 640x480 frame into each screen depth, and one cursor move (restore, save,
// draw of a 32x32 cursor) in each depth, against memcpy of the same bytes as the anchor.
#include <cstring>
#include <vector>

#include "gfx/blend.h"
#include "gfx/vesa.h"
#include "gfx_ratio.h"
#include "input/mouse.h"
#include "platform/sim/stage.h"

namespace {

constexpr int W = 640, H = 480;

// The display at this depth with a back buffer full of changing colours.
void OpenDisplay(int bits) {
    machine::sim::Reset();
    if (!blendTable) InitBlendTables();
    delete vesa;
    vesa = new vesa_c;
    vesa->SetMode(W, H, bits);
    uint32_t seed = 12345;
    auto* p = reinterpret_cast<uint32_t*>(vesa->backBuffer->pixels);
    for (int i = 0; i < W * H; ++i) p[i] = seed = seed * 1664525u + 1013904223u;
}

void MemcpyFrame(benchmark::State& state) {
    std::vector<uint32_t> a(W * H, 0x12345678), b(W * H);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), W * H * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MemcpyFrame);

void Flip(benchmark::State& state) {
    OpenDisplay(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        vesa->backBuffer->AddDirty(rect_c(0, 0, W, H, W, H));
        vesa->Flip();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Flip)->Arg(32)->Arg(16)->Arg(15);

void MemcpyCursor(benchmark::State& state) {
    std::vector<uint32_t> a(32 * 32, 0x12345678), b(32 * 32);
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) std::memcpy(b.data(), a.data(), sizeof(uint32_t) * 32 * 32);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MemcpyCursor);

// The three steps of a move without the wait for the retrace, which is the display's time.
void CursorMove(benchmark::State& state) {
    OpenDisplay(static_cast<int>(state.range(0)));
    std::vector<uint32_t> shape(32 * 32), saved(32 * 32);
    for (int i = 0; i < 32 * 32; ++i) shape[i] = uint32_t(i % 5) * 0x3F000000u | 0x00C08040u;
    int x = 100;
    GetRect(saved.data(), x, 100, 32, 32);
    for (auto _ : state) {
        PutRect(saved.data(), x, 100, 32, 32);
        x = x == 100 ? 101 : 100;
        GetRect(saved.data(), x, 100, 32, 32);
        PutRectAlpha(shape.data(), x, 100, 32, 32);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CursorMove)->Arg(32)->Arg(16)->Arg(15);

}  // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"Flip/32", "MemcpyFrame", "8 B/px, as memcpy"},
                          {"Flip/16", "MemcpyFrame", "6 B/px against memcpy's 8"},
                          {"Flip/15", "MemcpyFrame", "6 B/px against memcpy's 8"},
                          {"CursorMove/32", "MemcpyCursor"},
                          {"CursorMove/16", "MemcpyCursor"},
                          {"CursorMove/15", "MemcpyCursor"}});
}
