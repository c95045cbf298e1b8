// The seam between the emulated display card and the host's screen. The card (platform/vbe)
// tells the host when a graphics mode begins and ends; the refresh (platform/vga) hands it
// the frame buffer once per refresh. A host whose screen takes no format of the mode, and
// the capture, see the pixels through RowToRgb, as a monitor shows them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace machine {

// What the card shows: its frame buffer in the current mode's own format.
struct displaystate_t {
    bool graphics = false;
    int mode = 0x03;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // 8, 15, 16, 24 or 32
    int bytesPerScanLine = 0;
    const uint8_t* pixels = nullptr;
    int64_t since_ns = 0;  // host time at which the mode was set
};

// Calls put(red, green, blue) for each pixel of the frame buffer's row y, left to right, as
// a monitor shows the mode. 5- and 6-bit channels are widened by repeating their top bits,
// so full intensity stays full (31 -> 255). An 8-bit mode shows its index as grey: no
// palette is ever set. The depth is chosen once a row, not once a pixel.
template <class put_t>
void RowToRgb(const displaystate_t& d, int y, put_t put) {
    const uint8_t* row = d.pixels + static_cast<size_t>(y) * d.bytesPerScanLine;
    const auto widen5 = [](unsigned v) { return static_cast<uint8_t>(v << 3 | v >> 2); };
    const auto widen6 = [](unsigned v) { return static_cast<uint8_t>(v << 2 | v >> 4); };
    switch (d.bitsPerPixel) {
        case 32:
        case 24: {
            const int step = d.bitsPerPixel / 8;
            for (int x = 0; x < d.width; ++x) {
                const uint8_t* p = row + x * step;
                put(p[2], p[1], p[0]);
            }
            break;
        }
        case 16:
            for (int x = 0; x < d.width; ++x) {
                const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
                put(widen5(v >> 11), widen6((v >> 5) & 63), widen5(v & 31));
            }
            break;
        case 15:
            for (int x = 0; x < d.width; ++x) {
                const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
                put(widen5((v >> 10) & 31), widen5((v >> 5) & 31), widen5(v & 31));
            }
            break;
        default:
            for (int x = 0; x < d.width; ++x) put(row[x], row[x], row[x]);
            break;
    }
}

}  // namespace machine

namespace machine::host {

// A graphics mode is being set: show a screen of its size and format. False when the host
// has no screen to show it on (no display); the card then refuses the mode.
bool VideoOpen(const displaystate_t& display);

// One refresh of the screen with the frame buffer's current contents; called only when
// they changed since the last one (platform/framewatch.h), in rows firstRow to
// firstRow + rowCount - 1 (the rest is as last presented).
void VideoPresent(const displaystate_t& display, int firstRow, int rowCount);

// Text mode: the graphics screen goes away.
void VideoClose();

}  // namespace machine::host
