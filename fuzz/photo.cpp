// A report's photograph from arbitrary bytes: refused with a reason or made into a slide of
// the frame's size, never a crash. The size limit is lowered so that each input stays quick.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "reportbuild/photo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    slidephoto_t out;
    std::string error;
    const bool contain = size % 2 == 1;
    if (BuildSlidePhotoFromBytes(data, size, contain, out, error, 1u << 20)) {
        if (out.jpeg.size() < 4 || out.jpeg[0] != 0xFF || out.jpeg[1] != 0xD8) std::abort();
    } else if (error.empty() || !out.jpeg.empty()) {
        std::abort();
    }
    return 0;
}
