// Frames as a stream for a video encoder: with KW3_CAPTURE_RAW=FILE every refresh is
// written to FILE (typically a pipe into ffmpeg) as width x height x 3 bytes of RGB, the
// size of the first graphics frame, 60 frames a second from frame 0, so that stream frame
// n is the screen at n/60 s as in the PNG capture. Refreshes before the first graphics
// frame are black; refreshes without a frame of that size repeat the last one.
#pragma once

#include <cstdint>

#include "platform/hostvideo.h"

namespace machine {

// False (with a message on stderr) when path cannot be opened. Null or empty: no stream.
bool OpenRawCapture(const char* path);
bool RawCaptureOpen();
// Frame number frame of the refresh clock shows display.
void RawCaptureFrame(int64_t frame, const displaystate_t& display);
void CloseRawCapture();

}  // namespace machine
