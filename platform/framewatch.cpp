#include "platform/framewatch.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace machine {
namespace {

std::vector<uint8_t> shown;  // the frame last reported, row after row with their padding
int shownMode = -1;
int64_t shownSince = -1;
// What the last comparison found, while the program has not run since.
enum class known_t { nothing, same, differs };
known_t known = known_t::nothing;

// Whether two rows are the same, compared a block of words at a time: a still screen is
// compared whole at every refresh, and the browser's C library compares byte by byte.
bool SameRow(const uint8_t* a, const uint8_t* b, size_t bytes) {
    constexpr size_t kBlock = 64;
    size_t i = 0;
    for (; i + kBlock <= bytes; i += kBlock) {
        uint64_t diff = 0;
        for (size_t k = 0; k < kBlock; k += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + i + k, 8);
            std::memcpy(&y, b + i + k, 8);
            diff |= x ^ y;
        }
        if (diff) return false;
    }
    return std::memcmp(a + i, b + i, bytes - i) == 0;
}

}  // namespace

bool FrameChanged(const displaystate_t& d, int* firstRow, int* rowCount) {
    if (!d.graphics || !d.pixels || d.height <= 0 || d.bytesPerScanLine <= 0) return false;
    const auto pitch = static_cast<size_t>(d.bytesPerScanLine);
    const size_t bytes = pitch * static_cast<size_t>(d.height);
    int first = 0, last = d.height - 1;
    if (shownMode == d.mode && shownSince == d.since_ns && shown.size() == bytes) {
        if (known == known_t::same) return false;
        const auto same = [&](int row) {
            return SameRow(shown.data() + pitch * static_cast<size_t>(row),
                           d.pixels + pitch * static_cast<size_t>(row), pitch);
        };
        while (first < d.height && same(first)) ++first;
        known = known_t::same;
        if (first == d.height) return false;
        while (last > first && same(last)) --last;
        std::memcpy(shown.data() + pitch * static_cast<size_t>(first),
                    d.pixels + pitch * static_cast<size_t>(first),
                    pitch * static_cast<size_t>(last - first + 1));
    } else {
        shown.assign(d.pixels, d.pixels + bytes);
        shownMode = d.mode;
        shownSince = d.since_ns;
        known = known_t::same;
    }
    if (firstRow) *firstRow = first;
    if (rowCount) *rowCount = last - first + 1;
    return true;
}

bool FramePending(const displaystate_t& d) {
    if (!d.graphics || !d.pixels || d.height <= 0 || d.bytesPerScanLine <= 0) return false;
    const size_t bytes = static_cast<size_t>(d.bytesPerScanLine) * static_cast<size_t>(d.height);
    if (shownMode != d.mode || shownSince != d.since_ns || shown.size() != bytes) return true;
    if (known == known_t::nothing) {
        known = SameRow(shown.data(), d.pixels, bytes) ? known_t::same : known_t::differs;
    }
    return known == known_t::differs;
}

void ForgetFrame() {
    shown.clear();
    shownMode = -1;
    shownSince = -1;
    known = known_t::nothing;
}

void NoteProgramRan() {
    known = known_t::nothing;
}

}  // namespace machine
