// Whether the frame buffer changed since it was last shown, as a compositor knows it: a
// refresh hands the host a frame only when there is something new to see, so a still
// screen costs no uploads and no drawing. Shared by every host; the refresh decides.
#pragma once

#include "platform/hostvideo.h"

namespace machine {

// True when the frame buffer differs from the frame last reported as changed (or none was
// reported since the mode was set); that frame is then remembered, and the rows that
// differ are *firstRow to *firstRow + *rowCount - 1 (the whole screen for a new mode).
// Once a few looks in a row found nothing new, the frame buffer's pages are watched for
// writes (platform/writewatch.h; in the browser, the writes the program declares) and only
// the rows of written pages are compared; the first change ends the watch.
bool FrameChanged(const displaystate_t& display, int* firstRow = nullptr, int* rowCount = nullptr);

// Whether FrameChanged would be true now; nothing is remembered.
bool FramePending(const displaystate_t& display);

// Nothing shown yet: the next FrameChanged is true (a new mode, a reset).
void ForgetFrame();

// The program ran: its main flow reached a service point, or a handler of its own that the
// machine called returned. Only the program writes the frame buffer, so until it runs again
// the last comparison stands, and the next one is answered without reading the frame.
void NoteProgramRan();

// Names the frame last reported by FrameChanged: the same number, while the display is the
// one reported, means the same pixels, and a new one follows every change. 0 for a display
// other than the one reported. Lets the capture reuse a frame it converted without looking
// at it again; valid only right after the refresh's FrameChanged.
uint64_t FrameSerial(const displaystate_t& display);

// Whether the frame buffer is watched for writes now, and how many rows were compared with
// the frame last shown since the start (for the tests).
bool FrameWatched();
int64_t FrameRowsCompared();

}  // namespace machine
