// A stream on a block of memory: members decoded into memory, fixtures in tests, and a
// growing block that can be written.
#pragma once

#include <cstdint>

#include "io/binfile.h"

class memfile : public binfile {
  public:
    memfile() = default;
    ~memfile() override;

    // Read and seek (mode 10) on data, which must outlive the stream; not copied.
    int open(const void* data, int32_t length);
    // Read and seek on a private copy of data. -1 when there is no memory for it.
    int openCopy(const void* data, int32_t length);
    // Read and seek on a block made with new[] that the stream takes over: it is released
    // when the stream closes (at once on a bad length, with -1).
    int adopt(uint8_t* data, int32_t length);
    // Read, write, seek and grow (mode 30) on an owned block that starts with length bytes
    // of data (data may be null for an empty block).
    int create(const void* data, int32_t length);

    // The block as the device holds it (bytes still in the stream's buffer not included).
    const uint8_t* data() const { return block; }
    int32_t size() const { return blockSize; }

  protected:
    int deviceClose() override;
    int32_t deviceRead(void* destination, int32_t count) override;
    int32_t devicePeek(void* destination, int32_t count) override;
    int32_t deviceWrite(const void* source, int32_t count) override;
    int32_t deviceSeek(int32_t position) override;

  private:
    void release();
    bool reserve(int32_t capacity);
    // An owned copy of data, opened with mode.
    int openOwned(const void* data, int32_t length, int32_t mode);

    const uint8_t* block = nullptr;
    uint8_t* owned = nullptr;
    int32_t blockSize = 0;
    int32_t blockCapacity = 0;
    int32_t devicePosition = 0;
};
