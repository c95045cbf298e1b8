// What the kit's loaders read a module from. The kit keeps its own small interface so that
// it depends on nothing above platform/; the program hands it an adapter over its own
// streams.
#pragma once

#include <cstdint>

namespace ims {

class reader_c {
  public:
    virtual ~reader_c() = default;

    // The stream's length in bytes; below 0 when it cannot be read at will (not open for
    // reading, or not seekable), which the loaders refuse.
    virtual int32_t size() = 0;
    // Copies up to count bytes from the current position on and moves past them; the
    // number copied, fewer only at the end of the stream.
    virtual int32_t read(void* destination, int32_t count) = 0;
    // Moves to position, held to 0..size(); the position reached.
    virtual int32_t seek(int32_t position) = 0;
    virtual int32_t tell() = 0;
};

}  // namespace ims
