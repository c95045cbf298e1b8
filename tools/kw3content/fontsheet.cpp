/*
 * Draws the numbered glyphs one below another on a tall sheet. A first pass renders them all to
 * find a baseline they can share, a second gives each its ink, outline and advance in a cell of
 * fixed width, and a third blends the cells into the sheet. The cells are kept between passes
 * because the sheet's width is the largest advance, known only after the second. The face is left
 * at the requested size.
 */
#include "fontsheet.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fontface.h"

char32_t GlyphCharacter(int glyph) {
    static const char32_t umlauts[] = {U'\u00E4', U'\u00F6', U'\u00FC', U'\u00DF',
                                       U'\u00C4', U'\u00D6', U'\u00DC'};
    // Glyphs 1 to 94 are the printable ASCII characters from '!' (33) to '~' (126); 95 to 101
    // index the seven umlauts from 0 to 6. Callers must stay within 1 to 101.
    if (glyph <= 94) return static_cast<char32_t>(32 + glyph);
    return umlauts[glyph - 95];
}

namespace {

struct cell_t {
    std::vector<double> ink;  // KW3_GLYPH_BAND rows of width columns
    std::vector<double> outline;
    int advance = 0;
};

}  // namespace

pixels_c FontSheet(fontface_c& face, int sizePx) {
    face.SetSize(sizePx);
    std::vector<glyph_t> glyphs;
    int maxTop = 0, maxBottom = 0;
    for (int g = 1; g <= KW3_GLYPH_COUNT; ++g) {
        glyphs.push_back(face.Glyph(GlyphCharacter(g)));
        maxTop = std::max(maxTop, glyphs.back().top);
        // Height minus top is the number of rows below the baseline.
        maxBottom = std::max(maxBottom, glyphs.back().mask.height - glyphs.back().top);
    }
    // The baseline leaves a row for the outline above the tallest accent and below the
    // deepest descender, shared out evenly.
    int spare = KW3_GLYPH_BAND - (maxTop + maxBottom + 2);
    // With 12 rows above and 3 below, spare is 20 - 17 = 3 and the baseline is row 1 + 12 + 1 =
    // 14. A negative spare counts as 0, so the row above the tallest glyph is kept.
    int baseline = 1 + maxTop + std::max(0, spare / 2);

    const int cellWidth = 64;
    std::vector<cell_t> cells(KW3_GLYPH_COUNT);
    int sheetWidth = 1;
    for (int i = 0; i < KW3_GLYPH_COUNT; ++i) {
        const glyph_t& gl = glyphs[i];
        cell_t& cell = cells[i];
        cell.ink.assign(static_cast<size_t>(cellWidth) * KW3_GLYPH_BAND, 0.0);
        cell.outline = cell.ink;
        // Room for the outline's left column, and no more.
        int pen = std::max(0, 1 - gl.left);
        // The pen shift brings the first ink column to 1 or further right: left 0 gives pen 1,
        // left -1 gives pen 2, and left 2 needs none.
        gl.mask.Place(pen + gl.left, baseline - gl.top, cellWidth, KW3_GLYPH_BAND,
                      [&](int cx, int cy, double cover) { cell.ink[cy * cellWidth + cx] = cover; });
        int inkRight = -1;
        for (int y = 0; y < KW3_GLYPH_BAND; ++y)
            for (int x = 0; x < cellWidth; ++x) {
                // The outline is the strongest weighted ink among the pixel and its eight
                // neighbours. It reads only ink and writes only outline, so it grows by one pixel
                // and does not feed on itself.
                double best = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int sx = x + dx, sy = y + dy;
                        if (sx < 0 || sy < 0 || sx >= cellWidth || sy >= KW3_GLYPH_BAND) continue;
                        // Diagonal neighbours count less, which keeps the outline round.
                        double w = (dx != 0 && dy != 0) ? 0.6 : 1.0;
                        best = std::max(best, cell.ink[sy * cellWidth + sx] * w);
                    }
                cell.outline[y * cellWidth + x] = best;
                if (best > 0 || cell.ink[y * cellWidth + x] > 0) inkRight = std::max(inkRight, x);
            }
        // The outline is the last column the program measures; when the font's own
        // advance reaches further, the alpha-1 pixel below marks it.
        cell.advance = std::max(pen + gl.advance, inkRight + 1);
        // For example, pen 1, a font advance of 9 and an outline ending in column 8 give max(10,
        // 9) = 10, so the measured pixel belongs in column 9.
        sheetWidth = std::max(sheetWidth, cell.advance);
    }

    pixels_c sheet(sheetWidth, KW3_GLYPH_COUNT * KW3_GLYPH_BAND);
    const double dark[3] = {14, 16, 28};
    for (int i = 0; i < KW3_GLYPH_COUNT; ++i) {
        const cell_t& cell = cells[i];
        int top = i * KW3_GLYPH_BAND;
        for (int y = 0; y < KW3_GLYPH_BAND; ++y)
            for (int x = 0; x < std::min(cell.advance, cellWidth); ++x) {
                double w = cell.ink[y * cellWidth + x], o = cell.outline[y * cellWidth + x];
                // White ink lies over the dark outline, and the colour is divided by the joint
                // alpha because the sheet stores straight alpha. With w = 0.5 and o = 1, a is 1
                // and red is 127.5 + 7 = 134.5, rounded to 135.
                double a = w + o * (1 - w);
                // Also keeps the division by a below away from zero.
                if (a <= 0) continue;
                auto channel = [&](double d) {
                    return static_cast<uint8_t>(
                        std::floor((255.0 * w + d * o * (1 - w)) / a + 0.5));
                };
                sheet.At(x, top + y) = {
                    channel(dark[0]), channel(dark[1]), channel(dark[2]),
                    static_cast<uint8_t>(std::clamp(std::floor(a * 255 + 0.5), 1.0, 255.0))};
            }
        rgba8_t& stop = sheet.At(cell.advance - 1, top + KW3_GLYPH_BAND - 1);
        // A pixel that already has alpha marks the advance by itself and keeps its colour.
        if (stop.a == 0) stop = {14, 16, 28, 1};
    }
    return sheet;
}
