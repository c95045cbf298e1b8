// LoadJPG through a 64 KB-buffered memory stream against libjpeg's own memory source on
// the same bytes, each producing the same 32-bit picture.
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "gfx/jpeg.h"
#include "gfx_ratio.h"
#include "io/memfile.h"
#include "tests/gfx/jpeg_fixture.h"

namespace {

const std::vector<uint8_t>& Photo(int which) {
    static const std::vector<uint8_t> small = MakeJpeg({440, 310, 85, false, 0, 3, 0, 11});
    static const std::vector<uint8_t> large = MakeJpeg({640, 480, 85, false, 0, 3, 0, 12});
    return which == 0 ? small : large;
}

void OurLoader(benchmark::State& state) {
    const auto& file = Photo(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        memfile stream;
        stream.open(file.data(), static_cast<int32_t>(file.size()));
        stream.control(CTL_SETBUFFER, nullptr, 65536);
        std::unique_ptr<image_c> picture(LoadJPG(stream));
        benchmark::DoNotOptimize(picture->pixels);
    }
}

void LibraryMemorySource(benchmark::State& state) {
    const auto& file = Photo(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&d, TRUE);
        jpeg_start_decompress(&d);
        std::unique_ptr<image_c> picture(new image_c(static_cast<int32_t>(d.output_width),
                                                     static_cast<int32_t>(d.output_height), 32));
        JSAMPARRAY row = (*d.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d), JPOOL_IMAGE,
                                                d.output_width * 3, 1);
        while (d.output_scanline < d.output_height) {
            jpeg_read_scanlines(&d, row, 1);
            uint8_t* p = picture->pixels + (d.output_scanline - 1) * d.output_width * 4;
            for (JDIMENSION x = 0; x < d.output_width; ++x, p += 4) {
                p[0] = row[0][x * 3 + 2];
                p[1] = row[0][x * 3 + 1];
                p[2] = row[0][x * 3];
                p[3] = 255;
            }
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        benchmark::DoNotOptimize(picture->pixels);
    }
}

}  // namespace

BENCHMARK(OurLoader)->Name("LoadJPG_memfile")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibraryMemorySource)->Name("jpeg_mem_src")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return RunWithRatios(
        argc, argv,
        {{"LoadJPG_memfile/0", "jpeg_mem_src/0"}, {"LoadJPG_memfile/1", "jpeg_mem_src/1"}});
}
