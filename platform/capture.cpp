#include "platform/capture.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace machine {

void FrameToRgb(const displaystate_t& d, std::vector<uint8_t>& rgb) {
    rgb.assign(static_cast<size_t>(d.width) * d.height * 3, 0);
    if (!d.graphics || !d.pixels) return;
    uint8_t* out = rgb.data();
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* row = d.pixels + static_cast<size_t>(y) * d.bytesPerScanLine;
        for (int x = 0; x < d.width; ++x, out += 3) {
            switch (d.bitsPerPixel) {
                case 32:
                case 24: {
                    const uint8_t* p = row + x * (d.bitsPerPixel / 8);
                    out[0] = p[2];
                    out[1] = p[1];
                    out[2] = p[0];
                    break;
                }
                case 16: {
                    const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
                    const unsigned r = v >> 11, g = (v >> 5) & 63, b = v & 31;
                    out[0] = static_cast<uint8_t>(r << 3 | r >> 2);
                    out[1] = static_cast<uint8_t>(g << 2 | g >> 4);
                    out[2] = static_cast<uint8_t>(b << 3 | b >> 2);
                    break;
                }
                case 15: {
                    const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
                    const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                    out[0] = static_cast<uint8_t>(r << 3 | r >> 2);
                    out[1] = static_cast<uint8_t>(g << 3 | g >> 2);
                    out[2] = static_cast<uint8_t>(b << 3 | b >> 2);
                    break;
                }
                default: out[0] = out[1] = out[2] = row[x]; break;
            }
        }
    }
}

bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "kw3: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        // Frames are many and alike; speed matters more than size.
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            png_write_row(png, rgb + static_cast<size_t>(y) * width * 3);
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (std::fclose(file) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "kw3: writing %s failed\n", path.c_str());
    return ok;
}

}  // namespace machine
