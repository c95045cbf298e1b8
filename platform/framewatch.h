// Whether the frame buffer changed since it was last shown, as a compositor knows it: a
// refresh hands the host a frame only when there is something new to see, so a still
// screen costs no uploads and no drawing. Shared by every host; the refresh decides.
#pragma once

#include "platform/hostvideo.h"

namespace machine {

// True when the frame buffer differs from the frame last reported as changed (or none was
// reported since the mode was set); that frame is then remembered, and the rows that
// differ are *firstRow to *firstRow + *rowCount - 1 (the whole screen for a new mode).
bool FrameChanged(const displaystate_t& display, int* firstRow = nullptr, int* rowCount = nullptr);

// Whether FrameChanged would be true now; nothing is remembered.
bool FramePending(const displaystate_t& display);

// Nothing shown yet: the next FrameChanged is true (a new mode, a reset).
void ForgetFrame();

// The program ran: its main flow reached a service point, or a handler of its own that the
// machine called returned. Only the program writes the frame buffer, so until it runs again
// the last comparison stands, and the next one is answered without reading the frame.
void NoteProgramRan();

}  // namespace machine
