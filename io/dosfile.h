// A disk file through the machine's DOS file services.
#pragma once

#include <cstdint>

#include "io/binfile.h"

class dosfile : public binfile {
  public:
    dosfile() = default;
    ~dosfile() override;

    // mode bits 0-1: 0 read (sequential), 1 write (appending), 2 read and seek,
    // 3 read, write, seek and grow. Bits 2-3: 0 the file must exist, 1 create it when
    // missing, 2 also empty it when it exists, 3 create it and fail when it exists.
    // 0 on success, -1 when the file cannot be opened (the stream stays closed).
    int open(const char* name, int mode);

    int control(int command, void* pointer, int32_t value) override;

  protected:
    int deviceClose() override;
    int32_t deviceRead(void* destination, int32_t count) override;
    int32_t devicePeek(void* destination, int32_t count) override;
    int32_t deviceWrite(const void* source, int32_t count) override;
    int32_t deviceSeek(int32_t position) override;

  private:
    int32_t handle = -1;
    int32_t truncateAtClose = 0;
};
