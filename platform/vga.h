// The VGA's input status register 1 (port 3DAh) and the display refresh that it reports.
// The emulated display refreshes at 60 Hz; each refresh presents the frame buffer to the
// host (and hands it to the capture, platform/capture.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace machine {

inline constexpr int64_t kRefreshPeriod_ns = 16'666'667;  // 60 Hz
inline constexpr int64_t kRetrace_ns = 1'430'000;         // 45 of 525 lines at 31.5 kHz
inline constexpr int64_t kLine_ns = 31'778;
inline constexpr int64_t kHorizontalBlank_ns = 6'356;

inline constexpr uint16_t VGA_INPUT_STATUS_1 = 0x3DA;
inline constexpr uint8_t VGA_DISPLAY_DISABLED = 0x01;  // horizontal or vertical blanking
inline constexpr uint8_t VGA_VRETRACE = 0x08;

// Reads an I/O port (a service point). Ports nothing answers read as FFh.
uint8_t InPortB(uint16_t port);

// The program's drawing is about to store into bytes bytes of the card's memory from
// address on. A PC that sees such stores by itself (through page protection) takes it as a
// hint; one that cannot (the browser's memory has no pages to protect) looks at a still
// screen again only where it was told, and so never while nothing was drawn.
void VideoMemoryWrite(const void* address, size_t bytes);

// The refresh clock starts with the program; frame n begins n refresh periods after it.
void ResetRefresh(int64_t start_ns);
int64_t RefreshStart_ns();

// Refreshes presented since the start (for tests of the simulated PC).
int64_t PresentedFrames();

// Registers the refresh at the service points (once).
void HookRefresh();

}  // namespace machine
