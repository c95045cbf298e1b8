#include "gfx/font.h"

#include <cstddef>

#include "base/errorlog.h"
#include "gfx/tga.h"

image_c* fontImage = nullptr;
int32_t glyphWidth[256];

// Codes 33 to 127 are glyphs 1 to 95; the umlauts and sharp s of code page 437 follow, and
// small a umlaut (0x84) shares glyph 95 with code 127.
const int32_t glyphIndex[256] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   0,   0,  0,  0,  0,  0,   // 0x00
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   0,   0,  0,  0,  0,  0,   // 0x10
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,   10,  11, 12, 13, 14, 15,  // 0x20
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25,  26,  27, 28, 29, 30, 31,  // 0x30
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41,  42,  43, 44, 45, 46, 47,  // 0x40
    48, 49, 50, 51, 52, 53, 54, 55, 56, 57,  58,  59, 60, 61, 62, 63,  // 0x50
    64, 65, 66, 67, 68, 69, 70, 71, 72, 73,  74,  75, 76, 77, 78, 79,  // 0x60
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89,  90,  91, 92, 93, 94, 95,  // 0x70
    0,  97, 0,  0,  95, 0,  0,  0,  0,  0,   0,   0,  0,  0,  99, 0,   // 0x80
    0,  0,  0,  0,  96, 0,  0,  0,  0,  100, 101, 0,  0,  0,  0,  0,   // 0x90
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   0,   0,  0,  0,  0,  0,   // 0xA0
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   0,   0,  0,  0,  0,  0,   // 0xB0
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   0,   0,  0,  0,  0,  0,   // 0xC0
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   0,   0,  0,  0,  0,  0,   // 0xD0
    0,  98, 0,  0,  0,  0,  0,  0,  0,  0,   0,   0,  0,  0,  0,  0,   // 0xE0
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   0,   0,  0,  0,  0,  0,   // 0xF0
};

namespace {

constexpr int32_t SPACE_WIDTH = 6;

// The rightmost column holding a pixel with alpha, plus one; 0 for an empty band. Rows
// beyond the picture count as empty.
int32_t MeasureGlyph(const image_c& font, int32_t glyph) {
    const int32_t top = (glyph - 1) * FONT_LINE_HEIGHT;
    int32_t bottom = top + FONT_LINE_HEIGHT;
    if (bottom > font.height) bottom = font.height;
    for (int32_t x = font.width - 1; x >= 0; --x) {
        for (int32_t y = top; y < bottom; ++y) {
            if (font.pixels[(static_cast<size_t>(y) * font.width + x) * 4 + 3] != 0) return x + 1;
        }
    }
    return 0;
}

}  // namespace

void InitFont() {
    // A failed load leaves no font at all rather than whatever picture came before.
    SetFontImage(LoadTGA("font.tga"));
}

void SetFontImage(image_c* picture) {
    delete fontImage;
    fontImage = picture;
    if (!fontImage) return;
    if (fontImage->height < FONT_GLYPHS * FONT_LINE_HEIGHT) {
        ReportError(ERR_WARNING, "InitFont()", "font.tga has %d rows, not the %d of %d glyphs",
                    fontImage->height, FONT_GLYPHS * FONT_LINE_HEIGHT, FONT_GLYPHS);
    }
    for (int c = 0; c < 256; ++c) {
        glyphWidth[c] = glyphIndex[c] ? MeasureGlyph(*fontImage, glyphIndex[c]) : 0;
    }
    // The space has no glyph but still moves the pen.
    glyphWidth[32] = SPACE_WIDTH;
}

void FreeFont() {
    delete fontImage;
    fontImage = nullptr;
}

void DrawText(surface_c* destination, int32_t x, int32_t y, const char* text, int32_t cx1,
              int32_t cy1, int32_t cx2, int32_t cy2) {
    if (!destination || !text || !fontImage) return;
    if (cx1 == -1) cx1 = 0;
    if (cy1 == -1) cy1 = 0;
    if (cx2 == -1) cx2 = destination->width;
    if (cy2 == -1) cy2 = destination->height;
    const int32_t startX = x;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == 10) {
            x = startX;
            y += FONT_LINE_HEIGHT;
            continue;
        }
        const int32_t glyph = glyphIndex[*p];
        const int32_t w = glyphWidth[*p];
        if (glyph != 0 && w != 0) {
            destination->BlitTransparent(x, y, fontImage, 0, (glyph - 1) * FONT_LINE_HEIGHT, w,
                                         FONT_LINE_HEIGHT, cx1, cy1, cx2, cy2);
        }
        x += w;
    }
}

point_c MeasureText(point_c& result, const char* text) {
    int32_t line = 0, widest = 0, height = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
        if (*p == 10) {
            if (line > widest) widest = line;
            line = 0;
            height += FONT_LINE_HEIGHT;
        } else {
            line += glyphWidth[*p];
        }
    }
    if (line > widest) widest = line;
    if (line != 0) height += FONT_LINE_HEIGHT;
    result = point_c(widest, height);
    return result;
}
