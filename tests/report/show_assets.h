// Asset files made on the spot: photographs as JPEG, buttons and markers as Targa pictures,
// a font picture the program can load by name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "gfx/font.h"
#include "gfx/jpeg_fixture.h"
#include "io/endian.h"

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A photograph: a colour that changes slowly across the picture, so that a shifted or
// mirrored copy does not pass for the right one.
inline std::vector<uint8_t> PhotoJpeg(int width, int height, int r, int g, int b,
                                      bool flat = false) {
    return RgbJpeg(width, height, 95, [=](int x, int y, JSAMPLE* rgb) {
        const int shade = flat ? 0 : (x * 40) / width + (y * 20) / height;
        rgb[0] = static_cast<JSAMPLE>((r + shade) & 255);
        rgb[1] = static_cast<JSAMPLE>((g + shade) & 255);
        rgb[2] = static_cast<JSAMPLE>((b + shade) & 255);
    });
}

// A 32-bit Targa file of one colour (0xAARRGGBB), optionally with a transparent border of
// one pixel.
inline std::vector<uint8_t> SolidTga(int width, int height, uint32_t argb, bool border = false) {
    std::vector<uint8_t> f(18, 0);
    f[2] = 2;
    PutLE16(&f[12], static_cast<uint32_t>(width));
    PutLE16(&f[14], static_cast<uint32_t>(height));
    f[16] = 32;
    f[17] = 8;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool edge = border && (x == 0 || y == 0 || x == width - 1 || y == height - 1);
            const uint32_t v = edge ? 0u : argb;
            f.resize(f.size() + 4);
            PutLE32(&f[f.size() - 4], v);
        }
    }
    return f;
}

// "font.tga": every glyph a solid block as wide as its glyph number modulo 5 plus 3.
inline std::vector<uint8_t> FontTga() {
    const int width = 8;
    const int height = FONT_GLYPHS * FONT_LINE_HEIGHT;
    std::vector<uint8_t> f = SolidTga(width, height, 0);
    // Rows are stored bottom first: file row i is picture row height - 1 - i.
    for (int row = 0; row < height; ++row) {
        const int glyphWidthPx = (row / FONT_LINE_HEIGHT + 1) % 5 + 3;
        const size_t at = 18 + static_cast<size_t>(height - 1 - row) * width * 4;
        for (int x = 0; x < glyphWidthPx; ++x) {
            for (int k = 0; k < 4; ++k) f[at + x * 4 + k] = 0xFF;
        }
    }
    return f;
}
