#include "gfx/tga.h"

#include <cstddef>
#include <cstdint>
#include <new>

#include "base/errorlog.h"
#include "io/binfile.h"
#include "io/binfpaq.h"
#include "io/endian.h"

namespace {

constexpr int TGA_HEADER_SIZE = 18;

const char* const FROM_STREAM = "LoadTGA(binfile&)";

// The ID field is skipped by seeking where the stream allows it; a sequential stream has
// to read it.
void SkipIdField(binfile& stream, int32_t length) {
    if (length <= 0) return;
    if (stream.getMode() & BF_SEEK) {
        stream.seekCur(length);
        return;
    }
    uint8_t scratch[256];
    stream.read(scratch, length);
}

}  // namespace

image_c* LoadTGA(const char* name) {
    binfile* stream = OpenAsset(name);
    if (!stream) {
        ReportError(ERR_FAILURE, "LoadTGA(char*);", "unable to open %s", name);
        return nullptr;
    }
    stream->control(CTL_SETBUFFER, nullptr, 65536);
    image_c* picture = LoadTGA(*stream);
    delete stream;
    return picture;
}

image_c* LoadTGA(binfile& stream) {
    uint8_t header[TGA_HEADER_SIZE];
    if (stream.read(header, TGA_HEADER_SIZE) < TGA_HEADER_SIZE) {
        ReportError(ERR_FAILURE, FROM_STREAM, "header read error");
        return nullptr;
    }
    const int32_t idLength = header[0];
    const int32_t width = GetLE16(header + 12);
    const int32_t height = GetLE16(header + 14);
    const int32_t depth = header[16];
    if (header[1] != 0) {
        ReportError(ERR_FAILURE, FROM_STREAM, "not a truecolor tga");
        return nullptr;
    }
    if (header[2] != 2) {
        ReportError(ERR_FAILURE, FROM_STREAM, "not an uncompressed tga");
        return nullptr;
    }
    if (depth != 24 && depth != 32) {
        ReportError(ERR_FAILURE, FROM_STREAM, "bpp (%d) not 24 or 32", depth);
        return nullptr;
    }
    // Bit 5, the origin, is ignored on purpose: the first row in the file is always the
    // bottom one.
    if (header[17] & 0xC0) {
        ReportError(ERR_FAILURE, FROM_STREAM, "tga is interleaved");
        return nullptr;
    }
    SkipIdField(stream, idLength);

    // A header may claim up to 65535 x 65535 pixels; where the stream knows its length,
    // a picture it cannot fill is refused before its memory is taken.
    const int32_t bytesPerPixel = depth / 8;
    const int64_t pixelBytes = int64_t{width} * height * bytesPerPixel;
    if ((stream.getMode() & BF_SEEK) && pixelBytes > stream.control(CTL_LEFT, nullptr, 0)) {
        ReportError(ERR_FAILURE, FROM_STREAM, "error while reading");
        return nullptr;
    }

    image_c* picture = new (std::nothrow) image_c(width, height, 32);
    if (!picture || (!picture->pixels && width > 0 && height > 0)) {
        delete picture;
        ReportError(ERR_FAILURE, FROM_STREAM, "out of memory for a %dx%d picture", width, height);
        return nullptr;
    }

    for (int32_t i = 0; i < height; ++i) {
        uint8_t* p = picture->pixels + static_cast<size_t>(height - 1 - i) * width * 4;
        for (int32_t x = 0; x < width; ++x, p += 4) {
            if (stream.read(p, bytesPerPixel) < bytesPerPixel) {
                ReportError(ERR_FAILURE, FROM_STREAM, "error while reading");
                delete picture;
                return nullptr;
            }
            if (bytesPerPixel == 3) p[3] = (p[0] | p[1] | p[2]) ? 255 : 0;
        }
    }
    return picture;
}
