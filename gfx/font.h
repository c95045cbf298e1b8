// The one proportional bitmap font: glyphs stacked in bands of 20 rows in "font.tga",
// drawn with the transparent blit in their own colours.
#pragma once

#include <cstdint>

#include "gfx/image.h"
#include "gfx/rect.h"

inline constexpr int32_t FONT_LINE_HEIGHT = 20;
inline constexpr int32_t FONT_GLYPHS = 101;

extern image_c* fontImage;
// The glyph number of each character code (code page 437), 0 for none.
extern const int32_t glyphIndex[256];
// The advance of each code in pixels, measured from the font picture's alpha.
extern int32_t glyphWidth[256];

// Loads "font.tga" and measures the glyphs; a failed load is already in the log.
void InitFont();
// Takes over picture as the font and measures it (InitFont's second half).
void SetFontImage(image_c* picture);
void FreeFont();

// Draws text with the first line's top-left corner at (x, y), clipped to cx1 <= x < cx2,
// cy1 <= y < cy2 (-1: the destination's edges). A line feed starts a new line 20 rows
// lower; codes without a glyph draw nothing and advance by their width.
void DrawText(surface_c* destination, int32_t x, int32_t y, const char* text, int32_t cx1 = -1,
              int32_t cy1 = -1, int32_t cx2 = -1, int32_t cy2 = -1);
// Sets result to (width of the widest line, total height) and returns it. A final line
// feed adds no height.
point_c MeasureText(point_c& result, const char* text);
