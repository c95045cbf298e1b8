#include "platform/framewatch.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/failure.h"
#include "platform/pcconfig.h"
#include "platform/writewatch.h"

namespace machine {
namespace {

std::vector<uint8_t> shown;  // the frame last reported, row after row with their padding
int shownMode = -1;
const uint8_t* shownPixels = nullptr;
int64_t shownSince = -1;
// What the last comparison found, while the program has not run since.
enum class known_t { nothing, same, differs };
known_t known = known_t::nothing;
// Looks in a row that found the screen unchanged, and whether the card's memory is watched
// for writes (platform/writewatch.h) since the last of them: then only the rows of pages
// written since are looked at, and none while nothing was written.
int stillLooks = 0;
bool watching = false;
int64_t rowsCompared = 0;
uint64_t serial = 0;  // counts the frames reported as changed

// A screen counts as still after this many unchanged refreshes: an animation that draws a
// frame every other refresh (the credits' 36 a second) never is, and takes no faults.
constexpr int kStillLooks = 3;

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

bool Valid(const displaystate_t& d) {
    return d.graphics && d.pixels && d.height > 0 && d.bytesPerScanLine > 0;
}

size_t FrameBytes(const displaystate_t& d) {
    return static_cast<size_t>(d.bytesPerScanLine) * static_cast<size_t>(d.height);
}

bool SameFrameAsShown(const displaystate_t& d) {
    return shownMode == d.mode && shownSince == d.since_ns && shown.size() == FrameBytes(d);
}

bool SameAsShown(const displaystate_t& d, int row) {
    ++rowsCompared;
    const auto pitch = static_cast<size_t>(d.bytesPerScanLine);
    return SameRow(shown.data() + pitch * static_cast<size_t>(row),
                   d.pixels + pitch * static_cast<size_t>(row), pitch);
}

void StopWatching() {
    if (watching) WriteWatchStop();
    watching = false;
    stillLooks = 0;
}

// The rows of the pages written since the watch began that differ from those shown, each
// passed to differs(row) in order; whether there was any.
template <class differs_t>
bool WrittenRowsDiffer(const displaystate_t& d, differs_t differs) {
    const auto pitch = static_cast<size_t>(d.bytesPerScanLine);
    const size_t bytes = FrameBytes(d);
    int next = 0;  // rows before it were looked at already
    bool any = false;
    WriteWatchRuns([&](size_t from, size_t end) {
        if (from >= bytes) return;
        if (end > bytes) end = bytes;
        const int first = static_cast<int>(from / pitch);
        const int last = static_cast<int>((end - 1) / pitch);
        for (int row = first > next ? first : next; row <= last; ++row) {
            if (!SameAsShown(d, row)) {
                any = true;
                differs(row);
            }
        }
        if (last + 1 > next) next = last + 1;
    });
    return any;
}

// A look at a screen with nothing new: after a few, the memory is watched instead.
void StillLook(const displaystate_t& d) {
    if (watching || ++stillLooks < kStillLooks) return;
    watching =
        WriteWatchStart(const_cast<uint8_t*>(d.pixels), FrameBytes(d), !PcConfig().storesUnseen);
}

// The browser's way tried on a PC (PcConfig().storesUnseen): what the watch let through is
// held against the whole frame, so that a drawing routine that stores without declaring it
// fails the run instead of leaving a stale picture on the browser's screen.
void CheckDeclared(const displaystate_t& d) {
    if (!PcConfig().storesUnseen) return;
    const auto pitch = static_cast<size_t>(d.bytesPerScanLine);
    for (int row = 0; row < d.height; ++row) {
        const size_t at = pitch * static_cast<size_t>(row);
        if (std::memcmp(shown.data() + at, d.pixels + at, pitch) == 0) continue;
        SurroundingsFailed("KW3_SIM_STAGE",
                           "row %d of the screen was stored into without a declared write", row);
        std::memcpy(shown.data(), d.pixels, FrameBytes(d));
        return;
    }
}

}  // namespace

bool FrameChanged(const displaystate_t& d, int* firstRow, int* rowCount) {
    if (!Valid(d)) return false;
    const auto pitch = static_cast<size_t>(d.bytesPerScanLine);
    const size_t bytes = FrameBytes(d);
    int first = 0, last = d.height - 1;
    if (SameFrameAsShown(d) && watching) {
        first = d.height;
        last = -1;
        const bool differs = WrittenRowsDiffer(d, [&](int row) {
            if (row < first) first = row;
            last = row;
            std::memcpy(shown.data() + pitch * static_cast<size_t>(row),
                        d.pixels + pitch * static_cast<size_t>(row), pitch);
        });
        known = known_t::same;
        CheckDeclared(d);
        if (!differs) {
            WriteWatchRestart();
            return false;
        }
        // Something moves: comparing whole frames again costs less than a fault a page.
        StopWatching();
    } else if (SameFrameAsShown(d)) {
        if (known == known_t::same) {
            StillLook(d);
            return false;
        }
        while (first < d.height && SameAsShown(d, first)) ++first;
        known = known_t::same;
        if (first == d.height) {
            StillLook(d);
            return false;
        }
        stillLooks = 0;
        while (last > first && SameAsShown(d, last)) --last;
        std::memcpy(shown.data() + pitch * static_cast<size_t>(first),
                    d.pixels + pitch * static_cast<size_t>(first),
                    pitch * static_cast<size_t>(last - first + 1));
    } else {
        StopWatching();
        shown.assign(d.pixels, d.pixels + bytes);
        shownMode = d.mode;
        shownSince = d.since_ns;
        shownPixels = d.pixels;
        known = known_t::same;
    }
    ++serial;
    if (firstRow) *firstRow = first;
    if (rowCount) *rowCount = last - first + 1;
    return true;
}

bool FramePending(const displaystate_t& d) {
    if (!Valid(d)) return false;
    if (!SameFrameAsShown(d)) return true;
    if (watching) return WrittenRowsDiffer(d, [](int) {});
    if (known == known_t::nothing) {
        rowsCompared += d.height;
        known = SameRow(shown.data(), d.pixels, FrameBytes(d)) ? known_t::same : known_t::differs;
    }
    return known == known_t::differs;
}

void ForgetFrame() {
    StopWatching();
    shown.clear();
    shownMode = -1;
    shownSince = -1;
    shownPixels = nullptr;
    known = known_t::nothing;
}

void NoteProgramRan() {
    known = known_t::nothing;
}

uint64_t FrameSerial(const displaystate_t& d) {
    return Valid(d) && SameFrameAsShown(d) && shownPixels == d.pixels ? serial : 0;
}

bool FrameWatched() {
    return watching;
}

int64_t FrameRowsCompared() {
    return rowsCompared;
}

}  // namespace machine
