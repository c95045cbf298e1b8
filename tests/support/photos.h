// Photographs made for the tests, as cameras and editors write them: JPEG in grey, colour or
// CMYK, baseline or progressive, with an EXIF segment holding an orientation and dates.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace testphotos {

using bytes_t = std::vector<uint8_t>;
// The colour of display position (u, v), both 0 to 1 across the picture.
using paint_t = std::function<void(double u, double v, uint8_t rgb[3])>;

// A TIFF structure with the given IFD0 orientation (0: none) and dates ("" for none).
inline bytes_t Tiff(bool big, int orientation, const std::string& dateTime,
                    const std::string& original) {
    bytes_t t;
    auto u16 = [&](uint32_t v) {
        if (big) {
            t.push_back(static_cast<uint8_t>(v >> 8));
            t.push_back(static_cast<uint8_t>(v));
        } else {
            t.push_back(static_cast<uint8_t>(v));
            t.push_back(static_cast<uint8_t>(v >> 8));
        }
    };
    auto u32 = [&](uint32_t v) {
        if (big) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
    };
    t.push_back(big ? 'M' : 'I');
    t.push_back(big ? 'M' : 'I');
    u16(42);
    u32(8);
    // IFD0 at 8: up to three entries, then the next-IFD link; values follow.
    const int n0 = (orientation ? 1 : 0) + (dateTime.empty() ? 0 : 1) + (original.empty() ? 0 : 1);
    const uint32_t values = 8 + 2 + 12 * n0 + 4;
    uint32_t exifIfd = values + (dateTime.empty() ? 0 : 20);
    u16(static_cast<uint32_t>(n0));
    if (orientation) {
        u16(0x0112), u16(3), u32(1), u16(static_cast<uint32_t>(orientation)), u16(0);
    }
    if (!dateTime.empty()) u16(0x0132), u16(2), u32(20), u32(values);
    if (!original.empty()) u16(0x8769), u16(4), u32(1), u32(exifIfd);
    u32(0);
    if (!dateTime.empty()) t.insert(t.end(), dateTime.c_str(), dateTime.c_str() + 20);
    if (!original.empty()) {
        u16(1), u16(0x9003), u16(2), u32(20), u32(exifIfd + 2 + 12 + 4), u32(0);
        t.insert(t.end(), original.c_str(), original.c_str() + 20);
    }
    return t;
}

inline bytes_t ExifSegment(const bytes_t& tiff) {
    bytes_t s = {'E', 'x', 'i', 'f', 0, 0};
    s.insert(s.end(), tiff.begin(), tiff.end());
    return s;
}

struct jpegmake_t {
    int width = 64, height = 48;
    int quality = 95;
    // 1 grey, 3 colour, 4 CMYK (written as the ink values the painter asks for, inverted
    // when adobe is set, as Adobe's programs store them).
    int components = 3;
    bool ycck = false;  // CMYK coded as YCCK
    bool adobe = true;  // CMYK: write the Adobe marker
    bool progressive = false;
    bytes_t exif;  // an APP1 segment's payload, none when empty
};

inline bytes_t MakeJpeg(const jpegmake_t& m, const paint_t& paint) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(m.width);
    c.image_height = static_cast<JDIMENSION>(m.height);
    c.input_components = m.components;
    c.in_color_space = m.components == 1 ? JCS_GRAYSCALE : m.components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    if (m.components == 4) {
        jpeg_set_colorspace(&c, m.ycck ? JCS_YCCK : JCS_CMYK);
        c.write_Adobe_marker = m.adobe;
    }
    jpeg_set_quality(&c, m.quality, TRUE);
    if (m.progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    if (!m.exif.empty())
        jpeg_write_marker(&c, JPEG_APP0 + 1, m.exif.data(), static_cast<unsigned>(m.exif.size()));
    std::vector<JSAMPLE> row(static_cast<size_t>(m.width) * m.components);
    while (c.next_scanline < c.image_height) {
        const int y = static_cast<int>(c.next_scanline);
        for (int x = 0; x < m.width; ++x) {
            uint8_t rgb[3];
            paint((x + 0.5) / m.width, (y + 0.5) / m.height, rgb);
            JSAMPLE* p = &row[static_cast<size_t>(x) * m.components];
            if (m.components == 1) {
                p[0] = rgb[0];
            } else if (m.components == 3) {
                std::memcpy(p, rgb, 3);
            } else {
                // Ink with black taken out: k = 255 - max, each ink what is left.
                const int mx = std::max({rgb[0], rgb[1], rgb[2]});
                const int k = 255 - mx;
                for (int i = 0; i < 3; ++i)
                    p[i] = static_cast<JSAMPLE>(mx == 0 ? 0 : 255 - rgb[i] * 255 / mx);
                p[3] = static_cast<JSAMPLE>(k);
                if (m.adobe)
                    for (int i = 0; i < 4; ++i) p[i] = static_cast<JSAMPLE>(255 - p[i]);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    bytes_t file(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return file;
}

}  // namespace testphotos
