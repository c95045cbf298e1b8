// LoadJPG over the default show's JPEG pictures (the generated assets of this build),
// each read through a 64 KB-buffered memory stream as from the archive, against
// libjpeg-turbo's fastest way to the same 32-bit pixels: its memory source with the
// extended BGRA output, rows straight into the picture. A synthetic 640x480 picture is
// measured the same way where the assets were not generated.
#include <memory>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "gfx/jpeg.h"
#include "gfx_ratio.h"
#include "io/memfile.h"
#include "tests/gfx/jpeg_fixture.h"

namespace {

using bytes_t = std::vector<uint8_t>;

const std::vector<bytes_t>& Photos(int which) {
    static std::vector<bytes_t> sets[2];
    std::vector<bytes_t>& s = sets[which];
    if (!s.empty()) return s;
    if (which == 0) {
        for (jpegfile_t& file : JpegFilesIn(KW3_BUILD_DIR "/content")) {
            s.push_back(std::move(file.bytes));
        }
    } else {
        s.push_back(MakeJpeg({640, 480, 85, false, 0, 3, 0, 12}));
    }
    return s;
}

void OurLoader(benchmark::State& state) {
    const auto& files = Photos(static_cast<int>(state.range(0)));
    if (files.empty()) {
        state.SkipWithError("no JPEG pictures in " KW3_BUILD_DIR "/content");
        return;
    }
    for (auto _ : state) {
        for (const bytes_t& file : files) {
            memfile stream;
            stream.open(file.data(), static_cast<int32_t>(file.size()));
            stream.control(CTL_SETBUFFER, nullptr, 65536);
            std::unique_ptr<image_c> picture(LoadJPG(stream));
            benchmark::DoNotOptimize(picture->pixels);
        }
    }
    state.counters["pictures"] = static_cast<double>(files.size());
}

// A fresh picture each time, as LoadJPG makes one.
void LibraryBgra(benchmark::State& state) {
    const auto& files = Photos(static_cast<int>(state.range(0)));
    if (files.empty()) {
        state.SkipWithError("no JPEG pictures in " KW3_BUILD_DIR "/content");
        return;
    }
    const jpegplace_t intoPicture = [](void* context, const jpegreference_t& out) {
        auto& picture = *static_cast<std::unique_ptr<image_c>*>(context);
        picture.reset(new image_c(out.width, out.height, 32));
        return picture->pixels;
    };
    for (auto _ : state) {
        for (const bytes_t& file : files) {
            std::unique_ptr<image_c> picture;
            jpegreference_t sizes;
            LibraryDecode(file.data(), file.size(), JCS_EXT_BGRA, sizes, intoPicture, &picture);
            benchmark::DoNotOptimize(picture->pixels);
        }
    }
    state.counters["pictures"] = static_cast<double>(files.size());
}

}  // namespace

BENCHMARK(OurLoader)
    ->Name("LoadJPG_default_pictures")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(LibraryBgra)
    ->Name("libjpeg_bgra_default_pictures")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(OurLoader)
    ->Name("LoadJPG_640x480")
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(LibraryBgra)
    ->Name("libjpeg_bgra_640x480")
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    return RunWithRatios(
        argc, argv,
        {{"LoadJPG_default_pictures/0", "libjpeg_bgra_default_pictures/0", "medians of 5"},
         {"LoadJPG_640x480/1", "libjpeg_bgra_640x480/1", "medians of 5"}});
}
