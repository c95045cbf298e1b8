#include "platform/vga.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/capture.h"
#include "platform/framewatch.h"
#include "platform/host.h"
#include "platform/idle.h"
#include "platform/rawcapture.h"
#include "platform/service.h"
#include "platform/vbe.h"

namespace machine {
namespace {

int64_t start_ns = 0;
int64_t lastFrame = -1;
int64_t presented = 0;
std::string captureDir;
std::vector<std::pair<int64_t, int64_t>> captureFrames;  // inclusive ranges; empty: all
bool hooked = false;

// Ends with the program, after the frames still queued are written.
framewriter_c& Writer() {
    static framewriter_c writer;
    return writer;
}

bool Captured(int64_t frame) {
    if (captureFrames.empty()) return true;
    for (const auto& [first, last] : captureFrames) {
        if (frame >= first && frame <= last) return true;
    }
    return false;
}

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
        return;
    }
    if (captureDir.empty() || !Captured(frame)) return;
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06lld.png", static_cast<long long>(frame));
    if (!Writer().Save(captureDir + name, display)) {
        captureDir.clear();  // one message, not one per frame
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

void ResetRefresh(int64_t s) {
    start_ns = s;
    lastFrame = -1;
    presented = 0;
    ForgetFrame();
}

int64_t RefreshStart_ns() {
    return start_ns;
}

void SetCaptureDirectory(const char* dir) {
    Writer().Finish();
    captureDir = dir ? dir : "";
}

bool FinishCapture() {
    return Writer().Finish();
}

bool SetCaptureFrames(const char* list) {
    std::vector<std::pair<int64_t, int64_t>> ranges;
    const char* p = list ? list : "";
    while (*p) {
        char* end = nullptr;
        const long long first = std::strtoll(p, &end, 10);
        if (end == p || first < 0) return false;
        long long last = first;
        p = end;
        if (*p == '-') {
            last = std::strtoll(p + 1, &end, 10);
            if (end == p + 1 || last < first) return false;
            p = end;
        }
        ranges.emplace_back(first, last);
        if (*p == ',') {
            ++p;
        } else if (*p) {
            return false;
        }
    }
    captureFrames = std::move(ranges);
    return true;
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
