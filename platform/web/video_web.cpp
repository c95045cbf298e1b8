// The PC's screen on the page's canvas: each refresh's frame buffer becomes RGBA and is put
// on the canvas, which the page scales by whole numbers (site/kw3page.js).
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "platform/hostvideo.h"

namespace machine::host {
namespace {

std::vector<uint32_t> rgba;  // bytes red, green, blue, alpha: the canvas's own order

EM_JS(void, kw3_video_open, (int width, int height), { Module.kw3host.videoOpen(width, height); });
EM_JS(void, kw3_video_present,
      (const uint32_t* pixels, int width, int height, int firstRow, int rowCount), {
          Module.kw3host.videoPresent(
              new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height,
              firstRow, rowCount);
      });
EM_JS(void, kw3_video_close, (), { Module.kw3host.videoClose(); });

uint32_t Widen5(unsigned v) {
    return v << 3 | v >> 2;
}
uint32_t Widen6(unsigned v) {
    return v << 2 | v >> 4;
}

// As a monitor shows each mode (the same widening as platform/capture): 5- and 6-bit
// channels repeat their top bits, so full intensity stays full.
void Convert(const displaystate_t& d, int firstRow, int rowCount) {
    rgba.resize(static_cast<size_t>(d.width) * d.height);
    uint32_t* out = rgba.data() + static_cast<size_t>(firstRow) * d.width;
    for (int y = firstRow; y < firstRow + rowCount; ++y) {
        const uint8_t* row = d.pixels + static_cast<size_t>(y) * d.bytesPerScanLine;
        switch (d.bitsPerPixel) {
            case 32:
                for (int x = 0; x < d.width; ++x) {
                    const uint8_t* p = row + 4 * x;
                    *out++ = 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
                }
                break;
            case 24:
                for (int x = 0; x < d.width; ++x) {
                    const uint8_t* p = row + 3 * x;
                    *out++ = 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
                }
                break;
            case 16:
                for (int x = 0; x < d.width; ++x) {
                    const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
                    *out++ = 0xFF000000u | Widen5(v & 31) << 16 | Widen6((v >> 5) & 63) << 8 |
                             Widen5(v >> 11);
                }
                break;
            case 15:
                for (int x = 0; x < d.width; ++x) {
                    const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
                    *out++ = 0xFF000000u | Widen5(v & 31) << 16 | Widen5((v >> 5) & 31) << 8 |
                             Widen5((v >> 10) & 31);
                }
                break;
            default:  // 8 bits: no palette is ever set, so the index shows as grey
                for (int x = 0; x < d.width; ++x) *out++ = 0xFF000000u | row[x] * 0x010101u;
                break;
        }
    }
}

}  // namespace

bool VideoOpen(const displaystate_t& d) {
    kw3_video_open(d.width, d.height);
    rgba.assign(static_cast<size_t>(d.width) * d.height, 0xFF000000u);
    return true;
}

// Only the rows that changed are converted and put on the canvas.
void VideoPresent(const displaystate_t& d, int firstRow, int rowCount) {
    if (!d.graphics || !d.pixels) return;
    if (firstRow < 0) firstRow = 0;
    if (rowCount > d.height - firstRow) rowCount = d.height - firstRow;
    if (rowCount <= 0) return;
    Convert(d, firstRow, rowCount);
    kw3_video_present(rgba.data(), d.width, d.height, firstRow, rowCount);
}

void VideoClose() {
    kw3_video_close();
}

}  // namespace machine::host
