/*
 * Turns characters and lines of text into coverage masks with values from 0 to 1, using one
 * FreeType face. SetSize has to come before measuring or drawing, since the metrics and bitmaps
 * depend on it. Text first asks TextWidth for the room it needs and then draws; both go through
 * WalkLine, so they place the pen by the same rules. FreeType loads each glyph into the face's one
 * slot, so results are copied out before the next load.
 */
#include "fontface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <stdexcept>

fontface_c::fontface_c(const std::string& path) {
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType does not start");
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        // A constructor that throws gets no destructor call, so the library has to be released
        // here.
        FT_Done_FreeType(library);
        throw std::runtime_error("cannot open the font " + path +
                                 " (the fonts-dejavu-core package provides it)");
    }
}

fontface_c::~fontface_c() {
    // The face goes first: closing the library also frees its faces.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

void fontface_c::SetSize(int px) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
}

int fontface_c::Ascender() const {
    // FreeType metrics are in 64ths of a pixel. Adding 63 rounds up, so 929 (14.5 pixels) gives 15
    // rows.
    return static_cast<int>((face->size->metrics.ascender + 63) >> 6);
}
int fontface_c::Descender() const {
    // The shift rounds a negative value down, away from the baseline: -225 (-3.5 pixels) gives -4.
    return static_cast<int>(face->size->metrics.descender >> 6);
}

glyph_t fontface_c::Glyph(char32_t code) {
    glyph_t g;
    // A character that fails to load yields the default glyph with advance 0, so the pen stays
    // put.
    if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.mask = mask_c(static_cast<int>(bm.width), static_cast<int>(bm.rows));
    // Rows are pitch bytes apart, which can be more than the width.
    for (int y = 0; y < g.mask.height; ++y)
        for (int x = 0; x < g.mask.width; ++x)
            g.mask.At(x, y) = bm.buffer[y * bm.pitch + x] / 255.0;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    return g;
}

namespace {

// Walks a line from the pen position `pen`: the kerning between neighbours, then place(c,
// index, pen) for each character, which gives its advance. Returns the pen after the line.
template <typename F>
int WalkLine(FT_Face face, const std::u32string& text, int pen, F place) {
    // Index 0 is the font's missing glyph, so it also serves as "no neighbour": no kerning at the
    // start of a line or after an absent character.
    FT_UInt previous = 0;
    for (char32_t c : text) {
        FT_UInt index = FT_Get_Char_Index(face, c);
        if (previous != 0 && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k);
            pen += static_cast<int>(k.x >> 6);
        }
        previous = index;
        pen += place(c, index, pen);
    }
    return pen;
}

}  // namespace

int fontface_c::TextWidth(const std::u32string& text) {
    return WalkLine(face, text, 0, [&](char32_t, FT_UInt index, int) {
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return 0;
        return static_cast<int>((face->glyph->advance.x + 32) >> 6);
    });
}

mask_c fontface_c::Text(const std::u32string& text) {
    int ascent = Ascender(), descent = -Descender();
    // The pen starts at 1, so the four extra columns leave one on the left and three on the right
    // for ink that overhangs its advance.
    int width = TextWidth(text) + 4;
    mask_c out(width, ascent + descent);
    WalkLine(face, text, 1, [&](char32_t c, FT_UInt, int pen) {
        glyph_t g = Glyph(c);
        g.mask.Place(pen + g.left, ascent - g.top, out.width, out.height,
                     [&](int ox, int oy, double cover) {
                         // Keeps the stronger coverage where neighbouring glyphs overlap, so a
                         // faint edge does not erase ink already drawn.
                         out.At(ox, oy) = std::max(out.At(ox, oy), cover);
                     });
        return g.advance;
    });
    return out;
}
