/*
 * Implements a circular byte buffer whose indices wrap at size. Put copies bytes in and then
 * advances the write index; Get copies them out and then advances the read index, which Peek
 * leaves alone. Equal indices mean empty, so one byte stays unused to tell a full ring from an
 * empty one.
 */
#include "input/ring.h"

#include <new>

#include "base/errorlog.h"

namespace {

int32_t allocationLimit = -1;

uint8_t* Allocate(int32_t bytes) {
    if (bytes < 0 || (allocationLimit >= 0 && bytes > allocationLimit)) return nullptr;
    return new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
}

}  // namespace

int32_t ringbufferclass::SetAllocationLimit(int32_t maxBytes) {
    const int32_t old = allocationLimit;
    allocationLimit = maxBytes;
    return old;
}

ringbufferclass::ringbufferclass(int requestedSize) {
    size = requestedSize;
    storage = Allocate(size);
    // A request of 3000 is retried as 1952 and 928, then given up at -96; one below 1024 gets a
    // single try.
    while (!storage) {
        size -= 1024;
        if (size < 0) break;
        storage = Allocate(size);
    }
    if (size != requestedSize) {
        ReportError(ERR_WARNING, "ring", "only %d b buffer allocated! (%d req.)", size,
                    requestedSize);
    }
    // Nothing obtained holds nothing: Count stays 0 and every Put is refused.
    if (!storage) size = 0;
    readIndex.store(0);
    writeIndex.store(0);
}

ringbufferclass::~ringbufferclass() {
    delete[] storage;
    storage = nullptr;
}

int ringbufferclass::Size() const {
    return size;
}

int ringbufferclass::Count() const {
    if (size <= 0) return 0;
    const int32_t w = writeIndex.load(std::memory_order_acquire);
    const int32_t r = readIndex.load(std::memory_order_acquire);
    // Adding size keeps the difference from going negative after a wrap: with size 832, write
    // index 10 and read index 800, the count is 42.
    return (w - r + size) % size;
}

int ringbufferclass::Space() const {
    return size - Count() - 1;
}

// Runs in the mouse handler: no allocation, no library call, no lock.
void ringbufferclass::Put(const void* source, int length) {
    if (length > Space()) {
        ReportError(ERR_FAILURE, "ringbufferclass::Put()", "overflow!");
        return;
    }
    if (length < 0) return;
    const auto* from = static_cast<const uint8_t*>(source);
    int32_t w = writeIndex.load(std::memory_order_relaxed);
    // A copy ending exactly at size takes the other branch, which brings the index to 0. With size
    // 832 and w = 826, 13 bytes split into 6 at the end and 7 at the start, leaving w = 7.
    if (w + length < size) {
        for (int i = 0; i < length; ++i) storage[w + i] = from[i];
        w += length;
    } else {
        const int32_t tail = size - w;
        for (int i = 0; i < tail; ++i) storage[w + i] = from[i];
        for (int i = tail; i < length; ++i) storage[i - tail] = from[i];
        w = w + length - size;
    }
    // Released only after the copy, so a reader that sees the new index also finds the bytes in
    // place.
    writeIndex.store(w, std::memory_order_release);
}

void ringbufferclass::CopyOut(void* destination, int length, int32_t r) const {
    auto* to = static_cast<uint8_t*>(destination);
    if (r + length < size) {
        for (int i = 0; i < length; ++i) to[i] = storage[r + i];
    } else {
        const int32_t tail = size - r;
        for (int i = 0; i < tail; ++i) to[i] = storage[r + i];
        for (int i = tail; i < length; ++i) to[i] = storage[i - tail];
    }
}

void ringbufferclass::Get(void* destination, int length) {
    if (Count() < length) {
        ReportError(ERR_FAILURE, "ringbufferclass::Get()", "underflow!");
        return;
    }
    if (length <= 0) return;
    const int32_t r = readIndex.load(std::memory_order_relaxed);
    CopyOut(destination, length, r);
    const int32_t next = r + length < size ? r + length : r + length - size;
    // Frees the space only now; an earlier store would let Put overwrite bytes still being copied
    // out.
    readIndex.store(next, std::memory_order_release);
}

void ringbufferclass::Peek(void* destination, int length) {
    if (Count() < length) {
        ReportError(ERR_FAILURE, "ringbufferclass::Peek()", "underflow!");
        return;
    }
    if (length <= 0) return;
    CopyOut(destination, length, readIndex.load(std::memory_order_relaxed));
}
