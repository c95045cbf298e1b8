/*
 * Encodes pictures as TGA or JPEG bytes in memory and writes byte arrays to disk. WriteJPEG and
 * WriteFile both end in WriteWhole, the one place that opens a file. Fatal libjpeg errors arrive
 * through a callback that jumps back into EncodeJPEG, which turns them into exceptions.
 */
#include "imagefile.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

#include "io/endian.h"

static void WriteWhole(const std::string& path, const unsigned char* data, size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Buffered bytes may fail only when flushed, so the stream is closed before its state is
    // tested.
    f.close();
    if (!f) throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteWhole(path, bytes.data(), bytes.size());
}

std::vector<uint8_t> EncodeTGA(const pixels_c& p) {
    // The header holds each side in 16 bits, so a larger size could not be stored.
    if (p.width <= 0 || p.height <= 0 || p.width > 65535 || p.height > 65535)
        throw std::runtime_error("picture size out of range for TGA");
    // Header fields left at zero mean no ID field, no colour map and an origin of 0, 0.
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;
    PutLE16(&out[12], static_cast<uint32_t>(p.width));
    PutLE16(&out[14], static_cast<uint32_t>(p.height));
    out[16] = 32;
    out[17] = 8;  // eight alpha bits; origin bottom-left, not interleaved
    out.reserve(18 + static_cast<size_t>(p.width) * p.height * 4);
    // Starts with the last row to match the bottom-left origin; each pixel is stored as blue,
    // green, red, alpha.
    for (int y = p.height - 1; y >= 0; --y)
        for (int x = 0; x < p.width; ++x) {
            const rgba8_t& c = p.At(x, y);
            out.insert(out.end(), {c.b, c.g, c.r, c.a});
        }
    return out;
}

namespace {
struct jpegerror_t {
    // Must stay the first member: libjpeg holds a pointer to mgr, and JpegFail casts it back to
    // the whole struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void JpegFail(j_common_ptr cinfo) {
    // libjpeg requires that error_exit does not return to it, hence the jump.
    std::longjmp(reinterpret_cast<jpegerror_t*>(cinfo->err)->jump, 1);
}
}  // namespace

std::vector<uint8_t> EncodeJPEG(const pixels_c& p, int quality) {
    std::vector<unsigned char> rgb(static_cast<size_t>(p.width) * p.height * 3);
    for (size_t i = 0; i < p.data.size(); ++i) {
        rgb[i * 3] = p.data[i].r;
        rgb[i * 3 + 1] = p.data[i].g;
        rgb[i * 3 + 2] = p.data[i].b;
    }
    jpeg_compress_struct cinfo;
    jpegerror_t err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // setjmp returns 0 at first and 1 after JpegFail. No object with a destructor may be created
    // between here and the last libjpeg call, as the jump would skip its cleanup; rgb is built
    // earlier and out later.
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw std::runtime_error("the JPEG compressor failed");
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(p.width);
    cinfo.image_height = static_cast<JDIMENSION>(p.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // The integer transform is the one that gives the same bytes everywhere.
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Computes Huffman tables for this picture, which makes the file smaller at the cost of an
    // extra pass.
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines advances next_scanline, which moves the loop on.
        JSAMPROW row = &rgb[static_cast<size_t>(cinfo.next_scanline) * p.width * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    // The buffer from jpeg_mem_dest belongs to the caller; destroying the compressor does not free
    // it.
    std::free(buffer);
    return out;
}

void WriteJPEG(const std::string& path, const pixels_c& p, int quality) {
    std::vector<uint8_t> bytes;
    try {
        // Encoding finishes before the file is opened, so a failure here leaves an existing file
        // untouched.
        bytes = EncodeJPEG(p, quality);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string(e.what()) + " on " + path);
    }
    WriteWhole(path, bytes.data(), bytes.size());
}
