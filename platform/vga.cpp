#include "platform/vga.h"

#include "platform/capture.h"
#include "platform/framewatch.h"
#include "platform/host.h"
#include "platform/idle.h"
#include "platform/rawcapture.h"
#include "platform/service.h"
#include "platform/vbe.h"
#include "platform/writewatch.h"

namespace machine {
namespace {

int64_t start_ns = 0;
int64_t lastFrame = -1;
int64_t presented = 0;
bool hooked = false;

int64_t FrameAt(int64_t t_ns) {
    const int64_t t = t_ns - start_ns;
    return t < 0 ? -1 : t / kRefreshPeriod_ns;
}

void Refresh(int64_t now_ns) {
    const displaystate_t& display = CurrentDisplay();
    if (!display.graphics) return;
    const int64_t frame = FrameAt(now_ns);
    // The first frame shown is that of the first refresh after the mode was set.
    if (frame <= FrameAt(display.since_ns) || frame <= lastFrame) return;
    lastFrame = frame;
    ++presented;
    int firstRow = 0, rowCount = 0;
    if (FrameChanged(display, &firstRow, &rowCount)) {
        NoteActivity(now_ns);
        host::VideoPresent(display, firstRow, rowCount);
    }
    if (RawCaptureOpen()) {
        RawCaptureFrame(frame, display);
    } else {
        CaptureFrame(frame, display);
    }
}

// A rest of the idle host ends just after the next refresh while a frame waits to be shown
// (looked at when the rest begins, not at every refresh of a still screen), and, while the program
// reads the status port, at the next edge of the retrace bit, so that a program that waits for the
// retrace sees it begin and end as before.
int64_t NextRetraceEdge(int64_t now_ns) {
    const int64_t t = now_ns - start_ns;
    if (t < 0) return start_ns;
    const int64_t phase = t % kRefreshPeriod_ns;
    if (!Polled(polled_t::statusPort, now_ns)) {
        return FramePending(CurrentDisplay()) ? now_ns + kRefreshPeriod_ns - phase + kIdleLate_ns
                                              : std::numeric_limits<int64_t>::max();
    }
    return now_ns + (phase < kRetrace_ns ? kRetrace_ns - phase : kRefreshPeriod_ns - phase);
}

}  // namespace

uint8_t InPortB(uint16_t port) {
    if (port == VGA_INPUT_STATUS_1) NotePoll(polled_t::statusPort, host::Now_ns());
    ServicePoint();
    if (port != VGA_INPUT_STATUS_1) return 0xFF;
    // The mouse handler waits for the retrace inside a service point, where the refresh hook
    // cannot run; the card goes on scanning out all the same.
    Refresh(host::Now_ns());
    const int64_t t = host::Now_ns() - start_ns;
    if (t < 0) return 0;
    uint8_t status = 0;
    if (t % kRefreshPeriod_ns < kRetrace_ns) status |= VGA_VRETRACE | VGA_DISPLAY_DISABLED;
    if (t % kLine_ns >= kLine_ns - kHorizontalBlank_ns) status |= VGA_DISPLAY_DISABLED;
    return status;
}

void VideoMemoryWrite(const void* address, size_t bytes) {
    WriteWatchOpen(address, bytes);
}

void ResetRefresh(int64_t s) {
    start_ns = s;
    lastFrame = -1;
    presented = 0;
    ForgetFrame();
}

int64_t RefreshStart_ns() {
    return start_ns;
}

int64_t PresentedFrames() {
    return presented;
}

void HookRefresh() {
    if (hooked) return;
    hooked = true;
    AddServiceHook(20, Refresh);
    AddIdleDeadline(NextRetraceEdge);
}

}  // namespace machine
