// "font.tga": the show's bitmap font, one glyph per band of 20 rows.
#pragma once

#include "pixels.h"

class fontface_c;

constexpr int KW3_GLYPH_COUNT = 101;
constexpr int KW3_GLYPH_BAND = 20;

// The character each glyph number (1 to 101) shows.
char32_t GlyphCharacter(int glyph);

// White letters with a dark one-pixel outline; the program takes each glyph's advance from
// its rightmost pixel with alpha, so a single pixel of alpha 1 marks where the pen stops.
pixels_c FontSheet(fontface_c& face, int sizePx);
