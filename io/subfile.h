// A window of given offset and length on another open stream (its base), which it
// neither owns nor closes.
#pragma once

#include <cstdint>

#include "io/binfile.h"

class subfile : public binfile {
  public:
    subfile() = default;
    ~subfile() override;

    // 0 on success, -1 for a closed base, a sequential base that cannot be read or does
    // not stand at offset. A window that does not fit a seekable base is shortened.
    int open(binfile* base, int32_t offset, int32_t length);

  protected:
    int32_t deviceRead(void* destination, int32_t count) override;
    int32_t devicePeek(void* destination, int32_t count) override;
    int32_t deviceWrite(const void* source, int32_t count) override;
    int32_t deviceSeek(int32_t position) override;

  private:
    int32_t Cut(int32_t count) const;
    bool PlaceBase();

    binfile* base = nullptr;
    int32_t offset = 0;
    int32_t windowPosition = 0;
    int32_t windowLength = 0;
};
