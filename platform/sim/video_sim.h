// The simulated PC's screen shows nothing; it counts what the card asked of it, for tests.
#pragma once

namespace machine::sim {

// The times the host screen was opened, whether it is open now, and the frames handed to
// it (only those that differ from the one shown before), since Reset or boot.
int VideoOpens();
bool VideoIsOpen();
int VideoPresents();

// The screen's bookkeeping back to boot state (part of Reset).
void ResetVideo();

}  // namespace machine::sim
