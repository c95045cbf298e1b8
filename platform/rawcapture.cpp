#include "platform/rawcapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/capture.h"
#include "platform/failure.h"
#include "platform/framewatch.h"

namespace machine {
namespace {

int fd = -1;
int width = 0;
int height = 0;
int64_t next = 0;  // the stream's next frame number
std::vector<uint8_t> last;
std::vector<uint8_t> rgb;
uint64_t lastSerial = 0;  // of the frame in last, 0 for none known

bool Put(const std::vector<uint8_t>& frame) {
    const uint8_t* p = frame.data();
    size_t left = frame.size();
    while (left > 0) {
        const ssize_t w = ::write(fd, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // The encoder has gone: the video the user asked for cannot be made.
            SurroundingsFailed("KW3_CAPTURE_RAW", "writing failed: %s",
                               w < 0 ? std::strerror(errno) : "nothing written");
            CloseRawCapture();
            return false;
        }
        p += w;
        left -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

bool OpenRawCapture(const char* path) {
    CloseRawCapture();
    if (!path || !*path) return true;
    fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        SurroundingsFailed("KW3_CAPTURE_RAW", "cannot open %s: %s", path, std::strerror(errno));
        return false;
    }
#if defined(F_SETPIPE_SZ)
    // Into a pipe (the encoder), a frame at a time: the default 64 KB buffer would make
    // every frame fourteen hand-overs between the two processes. Refused by a file, or
    // past the system's limit for a pipe: then it stays as it is.
    ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#endif
    // A reader that stops early must not end the run with a signal.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

bool RawCaptureOpen() {
    return fd >= 0;
}

void RawCaptureFrame(int64_t frame, const displaystate_t& display) {
    if (fd < 0 || frame < next) return;
    if (width == 0) {
        width = display.width;
        height = display.height;
        last.assign(static_cast<size_t>(width) * height * 3, 0);
    }
    while (next < frame) {
        if (!Put(last)) return;
        ++next;
    }
    // A still screen is converted once: the refresh's look says when it changed.
    if (display.width == width && display.height == height) {
        const uint64_t serial = FrameSerial(display);
        if (serial == 0 || serial != lastSerial) {
            FrameToRgb(display, rgb);
            last.swap(rgb);
        }
        lastSerial = serial;
    }
    if (Put(last)) ++next;
}

void CloseRawCapture() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    width = height = 0;
    next = 0;
    last.clear();
    lastSerial = 0;
}

}  // namespace machine
