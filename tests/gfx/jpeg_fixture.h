// JPEG files made in memory with libjpeg's own compressor, and the library's own decode of
// them through its memory source as the reference to compare with.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

struct jpegspec_t {
    int width = 64;
    int height = 48;
    int quality = 85;
    bool progressive = false;
    int restartRows = 0;  // restart interval in MCU rows, 0 for none
    int components = 3;   // 3 colour, 1 greyscale, 4 CMYK
    int appLength = 0;    // an APP5 segment of this many bytes, 0 for none
    uint32_t seed = 1;
};

// Smooth gradients with a little noise, as a photograph looks to the coder.
inline std::vector<uint8_t> MakeJpeg(const jpegspec_t& s) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(s.width);
    c.image_height = static_cast<JDIMENSION>(s.height);
    c.input_components = s.components;
    c.in_color_space = s.components == 1 ? JCS_GRAYSCALE : s.components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, s.quality, TRUE);
    if (s.progressive) jpeg_simple_progression(&c);
    c.restart_in_rows = s.restartRows;
    jpeg_start_compress(&c, TRUE);
    if (s.appLength > 0) {
        std::vector<JOCTET> app(static_cast<size_t>(s.appLength));
        for (size_t i = 0; i < app.size(); ++i) app[i] = static_cast<JOCTET>(i * 7 + 3);
        jpeg_write_marker(&c, JPEG_APP0 + 5, app.data(), static_cast<unsigned>(app.size()));
    }
    std::vector<JSAMPLE> row(static_cast<size_t>(s.width) * s.components);
    uint32_t noise = s.seed;
    while (c.next_scanline < c.image_height) {
        const int y = static_cast<int>(c.next_scanline);
        for (int x = 0; x < s.width; ++x) {
            for (int k = 0; k < s.components; ++k) {
                noise = noise * 1664525u + 1013904223u;
                const int smooth =
                    (x * (255 - 60 * k)) / (s.width + 1) + (y * (100 + 50 * k)) / (s.height + 1);
                const int v = smooth / 2 + 40 + static_cast<int>(noise >> 28) - 8;
                row[static_cast<size_t>(x) * s.components + k] =
                    static_cast<JSAMPLE>(v < 0     ? 0
                                         : v > 255 ? 255
                                                   : v);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> file(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return file;
}

// A colour JPEG whose pixel (x, y) is what pixel(x, y, rgb) stores into rgb[0..2].
inline std::vector<uint8_t> RgbJpeg(int width, int height, int quality,
                                    const std::function<void(int, int, JSAMPLE*)>& pixel) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
    while (c.next_scanline < c.image_height) {
        const int y = static_cast<int>(c.next_scanline);
        for (int x = 0; x < width; ++x) pixel(x, y, &row[static_cast<size_t>(x) * 3]);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> file(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return file;
}

// The library's own decode with default settings: output_components samples per pixel.
struct jpegreference_t {
    int width = 0, height = 0, components = 0;
    std::vector<uint8_t> samples;
};

inline jpegreference_t ReferenceDecode(const std::vector<uint8_t>& file) {
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    jpegreference_t r;
    r.width = static_cast<int>(d.output_width);
    r.height = static_cast<int>(d.output_height);
    r.components = d.output_components;
    r.samples.resize(static_cast<size_t>(r.width) * r.height * r.components);
    while (d.output_scanline < d.output_height) {
        JSAMPROW rows[1] = {r.samples.data() +
                            static_cast<size_t>(d.output_scanline) * r.width * r.components};
        jpeg_read_scanlines(&d, rows, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return r;
}
