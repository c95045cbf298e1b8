// LoadTGA on arbitrary bytes: whatever the header claims, no overrun, no unbounded
// allocation, and a failure is a log entry with no picture.
#include <cstddef>
#include <cstdint>

#include "base/errorlog.h"
#include "gfx/tga.h"
#include "io/memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    memfile stream;
    stream.open(data, static_cast<int32_t>(size));
    stream.control(CTL_SETBUFFER, nullptr, 65536);
    image_c* picture = LoadTGA(stream);
    if (picture && picture->width > 0 && picture->height > 0) {
        // Touch the corners so a picture smaller than its claimed size shows up.
        volatile uint8_t sink = picture->pixels[0];
        sink = picture->pixels[(static_cast<size_t>(picture->width) * picture->height - 1) * 4 + 3];
        (void)sink;
    }
    delete picture;
    ResetErrorLog();
    return 0;
}
