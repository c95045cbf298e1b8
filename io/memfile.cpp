/*
 * Serves a stream from one block of memory, either borrowed from the caller or owned. The opening
 * methods set the block, its size and the position, then call openStream with the mode; the device
 * methods copy bytes at devicePosition, and reads and writes move it on. A null owned pointer
 * marks a borrowed block, which deviceWrite refuses to touch.
 */
#include "io/memfile.h"

#include <cstring>
#include <new>

memfile::~memfile() {
    // Closed here because once this destructor ends, virtual calls no longer reach the overrides
    // of this class.
    close();
    release();
}

void memfile::release() {
    delete[] owned;
    owned = nullptr;
    block = nullptr;
    blockSize = blockCapacity = devicePosition = 0;
}

int memfile::open(const void* data, int32_t length) {
    close();
    if (length < 0 || (!data && length > 0)) return -1;
    block = static_cast<const uint8_t*>(data);
    blockSize = blockCapacity = length;
    devicePosition = 0;
    openStream(BF_READ | BF_SEEK, 0, length);
    return 0;
}

int memfile::adopt(uint8_t* data, int32_t length) {
    if (open(data, length) != 0) {
        delete[] data;
        return -1;
    }
    // Set only after open succeeds, since the close inside open would release the block if owned
    // already held it.
    owned = data;
    return 0;
}

int memfile::openCopy(const void* data, int32_t length) {
    return openOwned(data, length, BF_READ | BF_SEEK);
}

int memfile::create(const void* data, int32_t length) {
    return openOwned(data, length, BF_READ | BF_WRITE | BF_SEEK | BF_GROW);
}

int memfile::openOwned(const void* data, int32_t length, int32_t mode) {
    close();
    if (length < 0 || (!data && length > 0)) return -1;
    if (!reserve(length)) return -1;
    if (length > 0) std::memcpy(owned, data, static_cast<size_t>(length));
    blockSize = length;
    devicePosition = 0;
    openStream(mode, 0, length);
    return 0;
}

// Capacity at least doubles when it grows, so repeated small writes rarely copy the block: 64
// bytes asked for 65 become 128. The minimum of 16 gives even an empty stream a non-null owned
// block. On failure the old block stays intact.
bool memfile::reserve(int32_t capacity) {
    if (owned && capacity <= blockCapacity) return true;
    int64_t grown = owned ? int64_t{blockCapacity} * 2 : 0;
    if (grown < capacity) grown = capacity;
    if (grown < 16) grown = 16;
    if (grown > INT32_MAX) grown = INT32_MAX;
    auto* fresh = new (std::nothrow) uint8_t[static_cast<size_t>(grown)];
    if (!fresh) return false;
    if (owned && blockSize > 0) std::memcpy(fresh, owned, static_cast<size_t>(blockSize));
    delete[] owned;
    owned = fresh;
    block = fresh;
    blockCapacity = static_cast<int32_t>(grown);
    return true;
}

int memfile::deviceClose() {
    dropBuffers();
    release();
    return 0;
}

int32_t memfile::devicePeek(void* destination, int32_t count) {
    if (count <= 0 || !destination) return 0;
    const int32_t left = blockSize - devicePosition;
    const int32_t n = count < left ? count : left;
    if (n <= 0) return 0;
    std::memcpy(destination, block + devicePosition, static_cast<size_t>(n));
    return n;
}

int32_t memfile::deviceRead(void* destination, int32_t count) {
    const int32_t n = devicePeek(destination, count);
    devicePosition += n;
    return n;
}

int32_t memfile::deviceWrite(const void* source, int32_t count) {
    if (!owned || count <= 0 || !source) return 0;
    // Cut so that the sum below cannot overflow: at position 2147483000 a count of 1000 becomes
    // 647.
    if (count > INT32_MAX - devicePosition) count = INT32_MAX - devicePosition;
    const int32_t end = devicePosition + count;
    if (end > blockCapacity && !reserve(end)) return 0;
    std::memcpy(owned + devicePosition, source, static_cast<size_t>(count));
    devicePosition = end;
    if (blockSize < end) blockSize = end;
    return count;
}

int32_t memfile::deviceSeek(int32_t target) {
    if (target < 0) target = 0;
    if (target > blockSize) target = blockSize;
    devicePosition = target;
    return devicePosition;
}
