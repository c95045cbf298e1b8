// The PC's screen on the page's canvas: each refresh's frame buffer becomes RGBA and is put
// on the canvas, which the page scales by whole numbers (site/kw3page.js).
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "platform/hostvideo.h"
#include "platform/title.h"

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

// As a monitor shows each mode, as in a captured frame.
void Convert(const displaystate_t& d, int firstRow, int rowCount) {
    rgba.resize(static_cast<size_t>(d.width) * d.height);
    uint32_t* out = rgba.data() + static_cast<size_t>(firstRow) * d.width;
    for (int y = firstRow; y < firstRow + rowCount; ++y) {
        RowToRgb(d, y, [&](uint32_t r, uint32_t g, uint32_t b) {
            *out++ = 0xFF000000u | b << 16 | g << 8 | r;
        });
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

// The page keeps its own title.
void VideoTitle(const std::string&) {}

}  // namespace machine::host
