#include "platform/framewatch.h"

#include <cstring>
#include <vector>

namespace machine {
namespace {

std::vector<uint8_t> shown;  // the frame last reported, row after row with their padding
int shownMode = -1;
int64_t shownSince = -1;

}  // namespace

bool FrameChanged(const displaystate_t& d) {
    if (!d.graphics || !d.pixels || d.height <= 0 || d.bytesPerScanLine <= 0) return false;
    const size_t bytes = static_cast<size_t>(d.bytesPerScanLine) * static_cast<size_t>(d.height);
    const bool same = shownMode == d.mode && shownSince == d.since_ns && shown.size() == bytes &&
                      std::memcmp(shown.data(), d.pixels, bytes) == 0;
    if (same) return false;
    shown.assign(d.pixels, d.pixels + bytes);
    shownMode = d.mode;
    shownSince = d.since_ns;
    return true;
}

void ForgetFrame() {
    shown.clear();
    shownMode = -1;
    shownSince = -1;
}

}  // namespace machine
