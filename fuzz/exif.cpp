// The EXIF reader on arbitrary bytes: as a TIFF block, and as the whole JPEG or PNG file it
// is found in. Whatever comes in, the orientation is one of the eight and the date a date.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "reportbuild/exif.h"

namespace {

void Check(const exifinfo_t& info) {
    if (info.orientation < 1 || info.orientation > 8) std::abort();
    if (!info.date.empty() && (info.date.size() != 19 || info.date[4] != ':')) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(ParseExif(data, size));
    Check(ReadPictureExif(data, size));
    const jpegheader_t h = ScanJpegHeader(data, size);
    if (h.exif != nullptr && (h.exif < data || h.exif + h.exifSize > data + size)) std::abort();
    return 0;
}
