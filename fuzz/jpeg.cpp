// LoadJPG on arbitrary bytes through a buffered memory stream: library errors come back
// through the recovery point, absurd sizes are refused, the stream is always closed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/errorlog.h"
#include "gfx/jpeg.h"
#include "io/memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    memfile stream;
    stream.open(data, static_cast<int32_t>(size));
    stream.control(CTL_SETBUFFER, nullptr, 65536);
    image_c* picture = LoadJPG(stream);
    if (stream.getMode() != 0) std::abort();  // LoadJPG closes its stream on every path
    if (picture) {
        const size_t last = (static_cast<size_t>(picture->width) * picture->height - 1) * 4 + 3;
        if (picture->pixels[3] != 255 || picture->pixels[last] != 255) std::abort();
    }
    delete picture;
    ResetErrorLog();
    return 0;
}
