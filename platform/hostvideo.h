// The seam between the emulated display card and the host's screen. The card (platform/vbe)
// tells the host when a graphics mode begins and ends; the refresh (platform/vga) hands it
// the frame buffer once per refresh.
#pragma once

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
