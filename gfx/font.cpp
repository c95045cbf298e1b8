#include "gfx/font.h"

#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// A line is put together this many rows at a time: a few hundred pixels wide, the rows
// stay in the first level cache until they are blended.
constexpr int32_t BLOCK_ROWS = 10;

// Glyph rows are copied 16 bytes at a time, every glyph of a line with as many pieces as its
// widest glyph needs; the pieces past a glyph's end are overwritten by what follows, or lie
// past the part that is blended. The bytes of a row are ORed together on the way, so that
// a row without alpha anywhere (the rows above and below the letters) is not blended at all.
#if defined(__SSE2__)
using piece_t = __m128i;
inline piece_t LoadPiece(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void StorePiece(uint8_t* p, piece_t v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline piece_t OrPieces(piece_t a, piece_t b) {
    return _mm_or_si128(a, b);
}
inline piece_t ZeroPiece() {
    return _mm_setzero_si128();
}
inline piece_t FullPiece() {
    return _mm_set1_epi32(-1);
}
inline bool AnyAlpha(piece_t v) {
    return _mm_movemask_epi8(
               _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi32(static_cast<int>(0xFF000000u))),
                              _mm_setzero_si128())) != 0xFFFF;
}
#else
struct piece_t {
    uint64_t half[2];
};
inline piece_t LoadPiece(const uint8_t* p) {
    piece_t v;
    std::memcpy(v.half, p, sizeof v.half);
    return v;
}
inline void StorePiece(uint8_t* p, piece_t v) {
    std::memcpy(p, v.half, sizeof v.half);
}
inline piece_t OrPieces(piece_t a, piece_t b) {
    return piece_t{{a.half[0] | b.half[0], a.half[1] | b.half[1]}};
}
inline piece_t ZeroPiece() {
    return piece_t{{0, 0}};
}
inline piece_t FullPiece() {
    return piece_t{{~uint64_t{0}, ~uint64_t{0}}};
}
inline bool AnyAlpha(piece_t v) {
    return ((v.half[0] | v.half[1]) & 0xFF000000FF000000ull) != 0;
}
#endif
constexpr size_t PIECE = 16;

// n rows of one glyph, each with the same number of pieces.
template <size_t PIECES>
void CopyGlyphRows(uint8_t* to, size_t stride, const uint8_t* from, size_t fontStride, int32_t n,
                   size_t pieces, piece_t* seen) {
    if constexpr (PIECES == 0) {
        for (int32_t r = 0; r < n; ++r, from += fontStride, to += stride) {
            piece_t acc = seen[r];
            for (size_t k = 0; k < pieces * PIECE; k += PIECE) {
                const piece_t v = LoadPiece(from + k);
                StorePiece(to + k, v);
                acc = OrPieces(acc, v);
            }
            seen[r] = acc;
        }
    } else {
        for (int32_t r = 0; r < n; ++r, from += fontStride, to += stride) {
            piece_t v[PIECES];
            for (size_t k = 0; k < PIECES; ++k) v[k] = LoadPiece(from + k * PIECE);
            piece_t acc = seen[r];
            for (size_t k = 0; k < PIECES; ++k) {
                StorePiece(to + k * PIECE, v[k]);
                acc = OrPieces(acc, v[k]);
            }
            seen[r] = acc;
        }
    }
}

using copyrows_t = void (*)(uint8_t*, size_t, const uint8_t*, size_t, int32_t, size_t, piece_t*);

// The copy for a line whose widest glyph needs this many pieces: 8 to 16 pixels wide, the
// usual glyphs take 2 to 4, unrolled.
copyrows_t GlyphRowCopy(size_t pieces) {
    switch (pieces) {
        case 1: return CopyGlyphRows<1>;
        case 2: return CopyGlyphRows<2>;
        case 3: return CopyGlyphRows<3>;
        case 4: return CopyGlyphRows<4>;
        default: return CopyGlyphRows<0>;
    }
}

// The rows being put together, reused from call to call.
uint8_t* LineRows(size_t bytes) {
    thread_local std::vector<uint8_t> rows;
    if (rows.size() < bytes) rows.resize(bytes);
    return rows.data();
}

// Draws one line's placed glyphs. Blending each glyph as its own row of 8 to 13 pixels
// leaves most of the work to the plain tail of the row blend; instead each row of the
// line is put together from the glyphs' rows, with transparent pixels in the gaps, and
// blended (or keyed) as one. A pixel of alpha 0 leaves the destination as it was, so the
// gaps change nothing and the pixels are the same as glyph by glyph.
void DrawLine(surface_c& destination, const image_c& font, const std::vector<blitplace_t>& glyphs) {
    if (glyphs.empty()) return;
    const int32_t bpp = destination.bpp;
    const size_t fontStride = static_cast<size_t>(font.width) * 4;
    const size_t dstBytes = static_cast<size_t>(destination.bytesPerPixel);
    const size_t dstStride = static_cast<size_t>(destination.width) * dstBytes;
    int32_t top = glyphs.front().y, bottom = top, widest = 0;
    bool ordered = true;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const blitplace_t& g = glyphs[i];
        if (g.w > widest) widest = g.w;
        if (g.y < top) top = g.y;
        if (g.y + g.h > bottom) bottom = g.y + g.h;
        if (i > 0 && g.x < glyphs[i - 1].x + glyphs[i - 1].w) ordered = false;
    }
    // Glyphs that overlap (a width set by hand below the picture's) are blended over each
    // other in order, as separate blits.
    if (!ordered) {
        for (const blitplace_t& g : glyphs) {
            for (int32_t i = 0; i < g.h; ++i) {
                ConvertRow(destination.pixels + static_cast<size_t>(g.y + i) * dstStride +
                               static_cast<size_t>(g.x) * dstBytes,
                           font.pixels + static_cast<size_t>(g.top + i) * fontStride +
                               static_cast<size_t>(g.left) * 4,
                           bpp, 32, g.w, true);
            }
        }
        return;
    }
    const int32_t x1 = glyphs.front().x;
    const int32_t count = glyphs.back().x + glyphs.back().w - x1;
    const size_t pieces = (static_cast<size_t>(widest) * 4 + PIECE - 1) / PIECE;
    const size_t span = pieces * PIECE;
    const copyrows_t copyRows = GlyphRowCopy(pieces);
    const size_t stride = static_cast<size_t>(count) * 4 + span;
    uint8_t* rows = LineRows(stride * BLOCK_ROWS);
    const size_t fontBytes = fontStride * static_cast<size_t>(font.height);
    uint8_t* dst = destination.pixels + static_cast<size_t>(x1) * dstBytes;
    for (int32_t y0 = top; y0 < bottom; y0 += BLOCK_ROWS) {
        const int32_t n = bottom - y0 < BLOCK_ROWS ? bottom - y0 : BLOCK_ROWS;
        piece_t seen[BLOCK_ROWS];
        for (piece_t& v : seen) v = ZeroPiece();
        size_t filled = 0;  // bytes of each row put together so far
        // Glyph by glyph down the block's rows: the inner loops run the same number of
        // times for every glyph.
        for (const blitplace_t& g : glyphs) {
            const size_t at = static_cast<size_t>(g.x - x1) * 4;
            const size_t bytes = static_cast<size_t>(g.w) * 4;
            if (at > filled) {
                for (int32_t r = 0; r < n; ++r) {
                    for (size_t k = filled; k < at; k += PIECE)
                        StorePiece(rows + r * stride + k, ZeroPiece());
                }
            }
            filled = at + bytes;
            if (g.y <= y0 && g.y + g.h >= y0 + n) {
                const size_t first = static_cast<size_t>(g.top + (y0 - g.y)) * fontStride +
                                     static_cast<size_t>(g.left) * 4;
                if (first + static_cast<size_t>(n - 1) * fontStride + span <= fontBytes) {
                    copyRows(rows + at, stride, font.pixels + first, fontStride, n, pieces, seen);
                    continue;
                }
            }
            // A glyph that starts or ends inside the block, or one whose last pieces would
            // read past the picture: rows it does not reach are transparent.
            for (int32_t r = 0; r < n; ++r) {
                uint8_t* to = rows + r * stride + at;
                const int32_t y = y0 + r;
                if (y < g.y || y >= g.y + g.h) {
                    std::memset(to, 0, bytes);
                    continue;
                }
                const uint8_t* from = font.pixels +
                                      static_cast<size_t>(g.top + (y - g.y)) * fontStride +
                                      static_cast<size_t>(g.left) * 4;
                std::memcpy(to, from, bytes);
                bool alpha = false;
                for (size_t k = 3; k < bytes; k += 4) alpha |= from[k] != 0;
                if (alpha) seen[r] = OrPieces(seen[r], FullPiece());
            }
        }
        for (int32_t r = 0; r < n; ++r) {
            if (!AnyAlpha(seen[r])) continue;
            ConvertRow(dst + static_cast<size_t>(y0 + r) * dstStride, rows + r * stride, bpp, 32,
                       static_cast<int32_t>(filled / 4), true);
        }
    }
}

}  // namespace

void DrawText(surface_c* destination, int32_t x, int32_t y, const char* text, int32_t cx1,
              int32_t cy1, int32_t cx2, int32_t cy2) {
    if (!destination || !text || !fontImage) return;
    if (cx1 == -1) cx1 = 0;
    if (cy1 == -1) cy1 = 0;
    if (cx2 == -1) cx2 = destination->width;
    if (cy2 == -1) cy2 = destination->height;
    // Only a 32-bit font has the alpha that makes the gaps between glyphs transparent; any
    // other is drawn opaque, glyph by glyph.
    const bool byLines = fontImage->bpp == 32;
    thread_local std::vector<blitplace_t> glyphs;
    glyphs.clear();
    rect_c dirty;
    bool placed = false;
    // The rows the blits clip to, as PlaceBlit settles them: a line wholly above or below
    // places none of its glyphs, which is found once for the line rather than per glyph (the
    // credits draw every line every pass, most of them off the screen).
    const int64_t top = cy1 < 0 ? 0 : cy1;
    const int64_t bottom = cy2 < 0 || cy2 > destination->height ? destination->height : cy2;
    const int32_t startX = x;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text);; ++p) {
        if (p == reinterpret_cast<const unsigned char*>(text) || p[-1] == 10) {
            if (int64_t{y} > bottom || int64_t{y} + FONT_LINE_HEIGHT < top) {
                while (*p != 10 && *p != 0) ++p;
            }
        }
        if (*p == 10 || *p == 0) {
            if (byLines) DrawLine(*destination, *fontImage, glyphs);
            glyphs.clear();
            if (*p == 0) break;
            x = startX;
            y += FONT_LINE_HEIGHT;
            continue;
        }
        const int32_t glyph = glyphIndex[*p];
        const int32_t w = glyphWidth[*p];
        if (glyph != 0 && w != 0) {
            const int32_t sy = (glyph - 1) * FONT_LINE_HEIGHT;
            if (!byLines) {
                destination->BlitTransparent(x, y, fontImage, 0, sy, w, FONT_LINE_HEIGHT, cx1, cy1,
                                             cx2, cy2);
            } else if (blitplace_t g; destination->PlaceBlit(
                           x, y, fontImage, 0, sy, w, FONT_LINE_HEIGHT, cx1, cy1, cx2, cy2, g)) {
                // The glyphs' areas are gathered here and marked dirty once: the bounding
                // box is the same in any order.
                if (!placed) {
                    dirty = rect_c(g.x, g.y, g.x + g.w, g.y + g.h, 0, 0);
                    placed = true;
                }
                if (g.x < dirty.x1) dirty.x1 = g.x;
                if (g.y < dirty.y1) dirty.y1 = g.y;
                if (g.x + g.w > dirty.x2) dirty.x2 = g.x + g.w;
                if (g.y + g.h > dirty.y2) dirty.y2 = g.y + g.h;
                if (g.w > 0 && g.h > 0) glyphs.push_back(g);
            }
        }
        x += w;
    }
    if (placed) {
        dirty.w = dirty.x2 - dirty.x1;
        dirty.h = dirty.y2 - dirty.y1;
        destination->AddDirty(dirty);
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
