#include "platform/framewatch.h"

#include <cstring>
#include <vector>

namespace machine {
namespace {

std::vector<uint8_t> shown;  // the frame last reported, row after row with their padding
int shownMode = -1;
int64_t shownSince = -1;

}  // namespace

bool FrameChanged(const displaystate_t& d, int* firstRow, int* rowCount) {
    if (!d.graphics || !d.pixels || d.height <= 0 || d.bytesPerScanLine <= 0) return false;
    const auto pitch = static_cast<size_t>(d.bytesPerScanLine);
    const size_t bytes = pitch * static_cast<size_t>(d.height);
    int first = 0, last = d.height - 1;
    if (shownMode == d.mode && shownSince == d.since_ns && shown.size() == bytes) {
        const auto same = [&](int row) {
            return std::memcmp(shown.data() + pitch * static_cast<size_t>(row),
                               d.pixels + pitch * static_cast<size_t>(row), pitch) == 0;
        };
        while (first < d.height && same(first)) ++first;
        if (first == d.height) return false;
        while (last > first && same(last)) --last;
        std::memcpy(shown.data() + pitch * static_cast<size_t>(first),
                    d.pixels + pitch * static_cast<size_t>(first),
                    pitch * static_cast<size_t>(last - first + 1));
    } else {
        shown.assign(d.pixels, d.pixels + bytes);
        shownMode = d.mode;
        shownSince = d.since_ns;
    }
    if (firstRow) *firstRow = first;
    if (rowCount) *rowCount = last - first + 1;
    return true;
}

void ForgetFrame() {
    shown.clear();
    shownMode = -1;
    shownSince = -1;
}

}  // namespace machine
