// One slide change with 440x310 photographs on the simulated PC (no frames rendered or
// captured): the time from taking the input to the first cross-fade frame, decoding
// included, and the frames the half-second fade draws per real second. Anchors: libjpeg's
// own memory-source decode of the same photograph, and a memcpy of the picture's pixels.
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "base/timebase.h"
#include "gfx/blend.h"
#include "gfx/font.h"
#include "gfx/vesa.h"
#include "gfx_ratio.h"
#include "input/imagebutton.h"
#include "platform/service.h"
#include "platform/sim/stage.h"
#include "report/show.h"
#include "report/slides.h"
#include "tests/gfx/jpeg_fixture.h"

namespace {

using steady = std::chrono::steady_clock;

// Service points tell the fade's progress: the fade reads the clock once to start, once
// before each frame and once more to finish.
struct fadeprobe_t {
    bool armed = false;
    int points = 0;
    steady::time_point second, third, last;
} probe;

void Watch(int64_t) {
    if (!probe.armed || fineTimeUsers <= 0) return;
    const auto now = steady::now();
    ++probe.points;
    if (probe.points == 2) probe.second = now;
    if (probe.points == 3) probe.third = now;
    probe.last = now;
}

const std::vector<uint8_t>& Photo(int which) {
    static const std::vector<uint8_t> a = MakeJpeg({440, 310, 85, false, 0, 3, 0, 21});
    static const std::vector<uint8_t> b = MakeJpeg({440, 310, 85, false, 0, 3, 0, 22});
    return which ? b : a;
}

// The show screen on a 32-bit display, its photographs as plain files in a folder of their own.
struct screen_t {
    std::filesystem::path dir;
    std::filesystem::path home;

    screen_t() {
        home = std::filesystem::current_path();
        dir =
            std::filesystem::temp_directory_path() / ("kw3-bench-show-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        for (int n : {9, 10}) {
            std::ofstream(dir / slideTable[n].file, std::ios::binary)
                .write(reinterpret_cast<const char*>(Photo(n - 9).data()),
                       static_cast<std::streamsize>(Photo(n - 9).size()));
        }
        std::filesystem::current_path(dir);
        machine::sim::Reset();
        InitBlendTables();
        auto* font = new image_c(8, FONT_GLYPHS * FONT_LINE_HEIGHT, 32);
        std::memset(font->pixels, 0xFF, static_cast<size_t>(font->width) * font->height * 4);
        SetFontImage(font);
        vesa = new vesa_c;
        vesa->SetMode(640, 480, 32);
        BuildUserInterface();
        ShowSlide(9);
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            machine::AddServiceHook(1000, Watch);
        }
    }
    ~screen_t() {
        DestroyUserInterface();
        delete vesa;
        vesa = nullptr;
        FreeFont();
        std::filesystem::current_path(home);
        std::filesystem::remove_all(dir);
    }
};

void SlideChangeToFirstFrame(benchmark::State& state) {
    screen_t screen;
    int32_t next = 10;
    for (auto _ : state) {
        probe = {};
        probe.armed = true;
        const auto start = steady::now();
        ShowSlide(next);
        probe.armed = false;
        state.SetIterationTime(std::chrono::duration<double>(probe.third - start).count());
        next = next == 10 ? 9 : 10;
    }
}

void CrossFadeFrame(benchmark::State& state) {
    screen_t screen;
    int32_t next = 10;
    double frames = 0, seconds = 0;
    for (auto _ : state) {
        probe = {};
        probe.armed = true;
        ShowSlide(next);
        probe.armed = false;
        const int drawn = probe.points - 2;
        const double took = std::chrono::duration<double>(probe.last - probe.second).count();
        frames += drawn;
        seconds += took;
        state.SetIterationTime(drawn > 0 ? took / drawn : took);
        next = next == 10 ? 9 : 10;
    }
    state.counters["frames_per_fade"] = frames / static_cast<double>(state.iterations());
    state.counters["fade_fps"] = seconds > 0 ? frames / seconds : 0;
}

void LibraryPictureDecode(benchmark::State& state) {
    const auto& file = Photo(0);
    jpegreference_t picture;
    for (auto _ : state) {
        LibraryDecode(file.data(), file.size(), JCS_UNKNOWN, picture);
        benchmark::DoNotOptimize(picture.samples.data());
    }
}

void PictureMemcpy(benchmark::State& state) {
    std::vector<uint8_t> from(440 * 310 * 4, 1), to(440 * 310 * 4);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(SlideChangeToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(CrossFadeFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(LibraryPictureDecode)->Name("jpeg_mem_src_440x310")->Unit(benchmark::kMillisecond);
BENCHMARK(PictureMemcpy)->Name("memcpy_440x310x4")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return RunWithRatios(
        argc, argv,
        {{"SlideChangeToFirstFrame/iterations:40/manual_time", "jpeg_mem_src_440x310"},
         {"CrossFadeFrame/iterations:20/manual_time", "memcpy_440x310x4"}});
}
