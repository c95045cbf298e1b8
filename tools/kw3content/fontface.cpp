#include "fontface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <stdexcept>

fontface_c::fontface_c(const std::string& path) {
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType does not start");
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        throw std::runtime_error("cannot open the font " + path +
                                 " (the fonts-dejavu-core package provides it)");
    }
}

fontface_c::~fontface_c() {
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

void fontface_c::SetSize(int px) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
}

int fontface_c::Ascender() const {
    return static_cast<int>((face->size->metrics.ascender + 63) >> 6);
}
int fontface_c::Descender() const {
    return static_cast<int>(face->size->metrics.descender >> 6);
}

glyph_t fontface_c::Glyph(char32_t code) {
    glyph_t g;
    if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.mask = mask_c(static_cast<int>(bm.width), static_cast<int>(bm.rows));
    for (int y = 0; y < g.mask.height; ++y)
        for (int x = 0; x < g.mask.width; ++x)
            g.mask.At(x, y) = bm.buffer[y * bm.pitch + x] / 255.0;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    return g;
}

int fontface_c::TextWidth(const std::u32string& text) {
    int pen = 0;
    FT_UInt previous = 0;
    for (char32_t c : text) {
        FT_UInt index = FT_Get_Char_Index(face, c);
        if (previous != 0 && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k);
            pen += static_cast<int>(k.x >> 6);
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0)
            pen += static_cast<int>((face->glyph->advance.x + 32) >> 6);
        previous = index;
    }
    return pen;
}

mask_c fontface_c::Text(const std::u32string& text) {
    int ascent = Ascender(), descent = -Descender();
    int width = TextWidth(text) + 4;
    mask_c out(width, ascent + descent);
    int pen = 1;
    FT_UInt previous = 0;
    for (char32_t c : text) {
        FT_UInt index = FT_Get_Char_Index(face, c);
        if (previous != 0 && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k);
            pen += static_cast<int>(k.x >> 6);
        }
        previous = index;
        glyph_t g = Glyph(c);
        for (int y = 0; y < g.mask.height; ++y)
            for (int x = 0; x < g.mask.width; ++x) {
                int ox = pen + g.left + x, oy = ascent - g.top + y;
                if (ox < 0 || oy < 0 || ox >= out.width || oy >= out.height) continue;
                out.At(ox, oy) = std::max(out.At(ox, oy), g.mask.At(x, y));
            }
        pen += g.advance;
    }
    return out;
}
