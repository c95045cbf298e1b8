/*
 * Presents a stretch of another stream as a stream of its own, by keeping a separate position and
 * seeking the base to match it before each read or write. Counts are first cut to what is left of
 * the window. A sequential base cannot be repositioned, so there the window simply follows the
 * base from where it stood at open.
 */
#include "io/subfile.h"

subfile::~subfile() {
    close();
}

int subfile::open(binfile* newBase, int32_t newOffset, int32_t newLength) {
    close();
    if (!newBase || newBase == this || newOffset < 0 || newLength < 0) return -1;
    // Without BF_GROW, as the window's length is fixed once it is open.
    int32_t m = newBase->getMode() & ~BF_GROW;
    if (m == 0) return -1;
    if (m & BF_SEEK) {
        const int32_t size = newBase->control(CTL_LENGTH, nullptr, 0);
        if (newOffset > size) newOffset = size;
        // Compared by subtraction, so a huge length cannot overflow: offset 90 and length 20 on a
        // 100-byte base leave 10.
        if (newLength > size - newOffset) newLength = size - newOffset;
    } else {
        m &= ~BF_WRITE;
        if (!(m & BF_READ)) return -1;
        if (newBase->control(CTL_POS, nullptr, 0) != newOffset) return -1;
    }
    base = newBase;
    offset = (m & BF_SEEK) ? newOffset : 0;
    windowPosition = 0;
    windowLength = newLength;
    openStream(m, 0, newLength);
    return 0;
}

int32_t subfile::Cut(int32_t count) const {
    const int32_t left = windowLength - windowPosition;
    return count < left ? count : left;
}

bool subfile::PlaceBase() {
    if (!(getMode() & BF_SEEK)) return true;
    // A base that has become shorter than the window cannot deliver the window's bytes;
    // reading from wherever it stopped would hand out the wrong ones.
    const int32_t target = offset + windowPosition;
    return base->seek(target) == target;
}

int32_t subfile::deviceRead(void* destination, int32_t count) {
    count = Cut(count);
    if (count <= 0 || !PlaceBase()) return 0;
    int32_t r = base->read(destination, count);
    if (r < 0) r = 0;
    windowPosition += r;
    return r;
}

int32_t subfile::devicePeek(void* destination, int32_t count) {
    count = Cut(count);
    if (count <= 0) return 0;
    const int32_t r = base->peek(destination, count);
    return r < 0 ? 0 : r;
}

int32_t subfile::deviceWrite(const void* source, int32_t count) {
    count = Cut(count);
    if (count <= 0 || !PlaceBase()) return 0;
    int32_t r = base->write(source, count);
    if (r < 0) r = 0;
    windowPosition += r;
    return r;
}

// Moves only the window's own position; a seekable base follows at the next read or write.
int32_t subfile::deviceSeek(int32_t position) {
    if (position < 0) position = 0;
    if (position > windowLength) position = windowLength;
    windowPosition = position;
    return position;
}
