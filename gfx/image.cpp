/*
 * Copies rectangles of pixels between surfaces of 15, 16 and 32 bits, opaque or with transparency,
 * and owns the pixel memory of images. A blit runs in three steps: PlaceBlit clips the request,
 * ConvertRow picks a converter by the two depths for one row after another, and AddDirty widens
 * the destination's changed area. DrawText uses those same three steps directly, so that it can
 * join glyphs into one row before blending. Three of the row converters start with an AVX2 kernel
 * when a shared flag allows it and finish in a plain loop that gives the same pixels. Blending in
 * that plain loop reads blendTable, so InitBlendTables must have run first.
 */
#include "gfx/image.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "gfx/blend.h"

#if defined(__x86_64__)
#include <immintrin.h>
// Only functions carrying this attribute are compiled for AVX2, so the program still starts on
// processors without it. Such a function may be called only after VectorRowsFlag() has been
// checked.
#define KW3_AVX2 __attribute__((target("avx2")))
#endif

namespace {

// 15 needs its own case because 15 / 8 would give 1. Depths below 8 give 0, which Create rejects.
int32_t BytesPerPixel(int32_t bitsPerPixel) {
    return bitsPerPixel == 15 ? 2 : bitsPerPixel / 8;
}

// memcpy lets pixels be read from a byte buffer at any alignment without breaking the aliasing
// rules.
inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void Store16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}

// Keeps the top five, six and five bits of red, green and blue and drops alpha. For example
// 0x00FF8040 becomes 0xF800 | 0x0400 | 0x0008 = 0xFC08.
inline uint16_t To565(uint32_t p) {
    return static_cast<uint16_t>(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
}

inline uint16_t To555(uint32_t p) {
    return static_cast<uint16_t>(((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F));
}

// Tests the two top bits of alpha, so 16-bit targets get a hard edge instead of a blend: alpha 63
// is skipped, alpha 64 is drawn.
inline bool Keyed(uint32_t p) {
    return (p & 0xC0000000u) != 0;
}

// The processor is asked once, on the first call. The reference lets UseVectorRows change the same
// flag the converters read.
bool& VectorRowsFlag() {
#if defined(KW3_AVX2)
    static bool flag = __builtin_cpu_supports("avx2");
#else
    static bool flag = false;
#endif
    return flag;
}

#if defined(KW3_AVX2)

// Each kernel handles whole blocks of pixels and returns how many it did; the plain loop
// finishes the row.

// Red and blue are moved by one multiply-add: the 16-bit halves of a pixel hold blue and
// red (masked to their top five bits), and lo * 1 + hi * 2^11 (2^10 for 5-5-5) puts red
// above blue with the gap green fills.
KW3_AVX2 inline __m256i Pack565(__m256i p) {
    const __m256i rb = _mm256_and_si256(p, _mm256_set1_epi32(0x00F800F8));
    // With red 0xF8 and blue 0x40 the sum is 0xF8 * 0x800 + 0x40 = 0x7C040, and shifting right by
    // 3 gives 0xF808: both fields in place with one shift.
    const __m256i rb16 = _mm256_srli_epi32(_mm256_madd_epi16(rb, _mm256_set1_epi32(0x08000001)), 3);
    const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 5), _mm256_set1_epi32(0x07E0));
    return _mm256_or_si256(rb16, g);
}

KW3_AVX2 inline __m256i Pack555(__m256i p) {
    const __m256i rb = _mm256_and_si256(p, _mm256_set1_epi32(0x00F800F8));
    const __m256i rb15 = _mm256_srli_epi32(_mm256_madd_epi16(rb, _mm256_set1_epi32(0x04000001)), 3);
    const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 6), _mm256_set1_epi32(0x03E0));
    return _mm256_or_si256(rb15, g);
}

// Takes 16 pixels a turn, so a row of 37 returns 32 and leaves 5 to the caller. The packed values
// fit in 16 bits, so the saturating pack never clamps them.
KW3_AVX2 int32_t Row32To565Avx2(int32_t count, const uint8_t* s, uint8_t* d) {
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
        const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i + 32));
        // packus works within 128-bit lanes; the permute puts the quarters back in order.
        const __m256i packed = _mm256_packus_epi32(Pack565(p0), Pack565(p1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 2 * i),
                            _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return i;
}

KW3_AVX2 int32_t Row32To555Avx2(int32_t count, const uint8_t* s, uint8_t* d) {
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
        const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i + 32));
        const __m256i packed = _mm256_packus_epi32(Pack555(p0), Pack555(p1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 2 * i),
                            _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return i;
}

// The products are computed rather than looked up: blendTable holds exactly
// (a * b) >> 8, and a 16-bit multiply gives the same truncated value.
KW3_AVX2 int32_t Row32Blend32Avx2(int32_t count, const uint8_t* s, uint8_t* d) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i alphaBits = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i rgbBits = _mm256_set1_epi32(0x00FFFFFF);
    // After widening, a lane holds two pixels; spread each one's alpha over its channels.
    const __m256i spread =
        _mm256_setr_epi8(6, -1, 6, -1, 6, -1, 6, -1, 14, -1, 14, -1, 14, -1, 14, -1, 6, -1, 6, -1,
                         6, -1, 6, -1, 14, -1, 14, -1, 14, -1, 14, -1);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i vs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
        const __m256i vd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 4 * i));
        const __m256i sLo = _mm256_unpacklo_epi8(vs, zero), sHi = _mm256_unpackhi_epi8(vs, zero);
        const __m256i dLo = _mm256_unpacklo_epi8(vd, zero), dHi = _mm256_unpackhi_epi8(vd, zero);
        const __m256i aLo = _mm256_shuffle_epi8(sLo, spread);
        const __m256i aHi = _mm256_shuffle_epi8(sHi, spread);
        // The largest product, 255 * 255 = 65025, still fits an unsigned 16-bit lane, which is why
        // the shift has to be the logical one.
        const __m256i outLo = _mm256_add_epi16(
            _mm256_srli_epi16(_mm256_mullo_epi16(sLo, aLo), 8),
            _mm256_srli_epi16(_mm256_mullo_epi16(dLo, _mm256_sub_epi16(c255, aLo)), 8));
        const __m256i outHi = _mm256_add_epi16(
            _mm256_srli_epi16(_mm256_mullo_epi16(sHi, aHi), 8),
            _mm256_srli_epi16(_mm256_mullo_epi16(dHi, _mm256_sub_epi16(c255, aHi)), 8));
        // The sums reach at most 254, so nothing saturates. Unpacking and packing both work within
        // 128-bit lanes, so the pixels are already in order and no permute is needed.
        const __m256i blended = _mm256_packus_epi16(outLo, outHi);
        // Colour bytes of pixels with alpha; everything else stays the destination's.
        const __m256i take =
            _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_and_si256(vs, alphaBits), zero), rgbBits);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i),
                            _mm256_blendv_epi8(vd, blended, take));
    }
    return i;
}

#endif  // KW3_AVX2

}  // namespace

bool VectorRowsEnabled() {
    return VectorRowsFlag();
}

// Asking for the kernels on a processor without AVX2 leaves them off; the return value tells what
// is really in force.
bool UseVectorRows(bool wanted) {
#if defined(KW3_AVX2)
    VectorRowsFlag() = wanted && __builtin_cpu_supports("avx2");
#else
    (void)wanted;
#endif
    return VectorRowsFlag();
}

// --- surfaces and images -------------------------------------------------------------------

surface_c::~surface_c() {
    dirty = rect_c();
}

image_c::image_c(int32_t w, int32_t h, int32_t bitsPerPixel) {
    dirty = rect_c(0, 0, 0, 0, 0, 0);
    Create(w, h, bitsPerPixel);
}

image_c::~image_c() {
    delete[] pixels;
    pixels = nullptr;
    width = height = 0;
    bpp = 0;
    bytesPerPixel = 0;
    dirty = rect_c();
}

// Replaces the picture: the old pixels are freed first, so pointers into them are dead even when
// the new allocation fails. The new pixels are not cleared. On failure it returns null and the
// sizes and depths are all 0, so later blits find nothing to clip to. A width or height of 0 is
// accepted and gives an empty, non-null buffer.
uint8_t* image_c::Create(int32_t w, int32_t h, int32_t bitsPerPixel) {
    delete[] pixels;
    pixels = nullptr;
    width = w;
    height = h;
    bpp = static_cast<uint8_t>(bitsPerPixel);
    bytesPerPixel = BytesPerPixel(bitsPerPixel);

    size_t bytes = 0;
    // The sign tests come first because a negative size cast to size_t would turn into a huge one.
    // The byte count is checked for overflow at both multiplications.
    const bool sane =
        w >= 0 && h >= 0 && bytesPerPixel > 0 &&
        !__builtin_mul_overflow(static_cast<size_t>(w), static_cast<size_t>(h), &bytes) &&
        !__builtin_mul_overflow(bytes, static_cast<size_t>(bytesPerPixel), &bytes);
    if (sane) pixels = new (std::nothrow) uint8_t[bytes];
    if (!pixels) {
        width = height = 0;
        bpp = 0;
        bytesPerPixel = 0;
    }
    return pixels;
}

// An x1 of -1 marks an area with nothing in it yet, which r then replaces. Otherwise the box grows
// to cover both: (10, 10)-(20, 20) joined with (50, 5)-(60, 15) gives (10, 5)-(60, 20). The w and
// h of r are ignored and worked out afresh.
void surface_c::AddDirty(rect_c r) {
    if (dirty.x1 == -1) dirty = r;
    dirty.x1 = std::min(dirty.x1, r.x1);
    dirty.y1 = std::min(dirty.y1, r.y1);
    dirty.x2 = std::max(dirty.x2, r.x2);
    dirty.y2 = std::max(dirty.y2, r.y2);
    dirty.w = dirty.x2 - dirty.x1;
    dirty.h = dirty.y2 - dirty.y1;
}

void surface_c::Blit(int32_t dx, int32_t dy, const surface_c* src, int32_t sx, int32_t sy,
                     int32_t sw, int32_t sh, int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2) {
    BlitRows(dx, dy, src, sx, sy, sw, sh, cx1, cy1, cx2, cy2, false);
}

void surface_c::BlitTransparent(int32_t dx, int32_t dy, const surface_c* src, int32_t sx,
                                int32_t sy, int32_t sw, int32_t sh, int32_t cx1, int32_t cy1,
                                int32_t cx2, int32_t cy2) {
    BlitRows(dx, dy, src, sx, sy, sw, sh, cx1, cy1, cx2, cy2, true);
}

// Turns a request into a rectangle that lies inside the source, the clip window and this surface,
// without drawing. Negative clip edges mean the surface's own edges, and a negative sw or sh means
// the source's full size. Returns false, with place untouched, when there is nothing to do.
bool surface_c::PlaceBlit(int32_t dx, int32_t dy, const surface_c* src, int32_t sx, int32_t sy,
                          int32_t sw, int32_t sh, int32_t cx1, int32_t cy1, int32_t cx2,
                          int32_t cy2, blitplace_t& place) const {
    if (!src) return false;
    if (sx < 0) sx = 0;
    if (sy < 0) sy = 0;
    if (sw < 0) sw = src->width;
    if (sh < 0) sh = src->height;
    if (cx1 < 0) cx1 = 0;
    if (cy1 < 0) cy1 = 0;
    if (cx2 < 0 || cx2 > width) cx2 = width;
    if (cy2 < 0 || cy2 > height) cy2 = height;

    // Sums in 64 bits: a far-off position must be rejected, not wrapped into view.
    int64_t x = dx, y = dy, w = sw, h = sh, left = sx, top = sy;
    // Merely touching an edge is not rejected here: x == cx2 goes on and ends with a width of 0.
    if (cx2 <= cx1 || cy2 <= cy1 || x > cx2 || y > cy2 || x + w < cx1 || y + h < cy1) return false;

    // An area that is empty because of the source returns false and marks nothing dirty, unlike
    // one the clip window cuts down to 0.
    if (left + w > src->width) w = src->width - left;
    if (top + h > src->height) h = src->height - top;
    if (w <= 0 || h <= 0) return false;

    // Cutting the left side moves the source along with it: x = -5, w = 20 and cx1 = 0 become x =
    // 0, w = 15 and left + 5. After the source has shortened w, k can exceed it; the negative
    // width is caught below.
    if (x < cx1) {
        const int64_t k = cx1 - x;
        w -= k;
        left += k;
        x = cx1;
    }
    if (y < cy1) {
        const int64_t k = cy1 - y;
        h -= k;
        top += k;
        y = cy1;
    }
    if (x + w > cx2) w = cx2 - x;
    if (y + h > cy2) h = cy2 - y;
    // A width or height of exactly 0 still marks the (empty) area dirty.
    if (w < 0 || h < 0) return false;
    place =
        blitplace_t{static_cast<int32_t>(x), static_cast<int32_t>(y),    static_cast<int32_t>(w),
                    static_cast<int32_t>(h), static_cast<int32_t>(left), static_cast<int32_t>(top)};
    return true;
}

void surface_c::BlitRows(int32_t dx, int32_t dy, const surface_c* src, int32_t sx, int32_t sy,
                         int32_t sw, int32_t sh, int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2,
                         bool transparent) {
    blitplace_t p;
    if (!PlaceBlit(dx, dy, src, sx, sy, sw, sh, cx1, cy1, cx2, cy2, p)) return;
    for (int32_t i = 0; i < p.h; ++i) {
        // The cast makes the whole offset 64-bit on x86-64, so large surfaces do not overflow
        // int32_t.
        uint8_t* to = pixels + (static_cast<size_t>(p.y + i) * width + p.x) * bytesPerPixel;
        const uint8_t* from = src->pixels + (static_cast<size_t>(p.top + i) * src->width + p.left) *
                                                src->bytesPerPixel;
        ConvertRow(to, from, bpp, src->bpp, p.w, transparent);
    }
    AddDirty(rect_c(p.x, p.y, p.x + p.w, p.y + p.h, p.w, p.h));
}

// --- row converters ------------------------------------------------------------------------

void Row32To565(int32_t count, const void* src, void* dst) {
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    int32_t i = 0;
#if defined(KW3_AVX2)
    if (VectorRowsFlag()) i = Row32To565Avx2(count, s, d);
#endif
    for (; i < count; ++i) Store16(d + 2 * i, To565(Load32(s + 4 * i)));
}

void Row32To555(int32_t count, const void* src, void* dst) {
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    int32_t i = 0;
#if defined(KW3_AVX2)
    if (VectorRowsFlag()) i = Row32To555Avx2(count, s, d);
#endif
    for (; i < count; ++i) Store16(d + 2 * i, To555(Load32(s + 4 * i)));
}

// The low bits are filled with zeros, so 0xFFFF becomes 248, 252, 248 rather than full white, and
// To565 turns the result back into the same value. The destination's alpha byte is not written.
void Row565To32(int32_t count, const void* src, void* dst) {
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    for (int32_t i = 0; i < count; ++i, d += 4) {
        const uint16_t v = Load16(s + 2 * i);
        d[0] = static_cast<uint8_t>((v & 31) << 3);
        d[1] = static_cast<uint8_t>(((v >> 5) & 63) << 2);
        d[2] = static_cast<uint8_t>((v >> 11) << 3);
    }
}

void Row555To32(int32_t count, const void* src, void* dst) {
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    for (int32_t i = 0; i < count; ++i, d += 4) {
        const uint16_t v = Load16(s + 2 * i);
        d[0] = static_cast<uint8_t>((v & 31) << 3);
        d[1] = static_cast<uint8_t>(((v >> 5) & 31) << 3);
        // Unlike the 5-6-5 case, red needs a mask here, because bit 15 lies above it and carries
        // no colour.
        d[2] = static_cast<uint8_t>(((v >> 10) & 31) << 3);
    }
}

// Pixels that pass Keyed replace the destination outright; their alpha is not used for mixing.
void Row32KeyTo565(int32_t count, const void* src, void* dst) {
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t p = Load32(s + 4 * i);
        if (Keyed(p)) Store16(d + 2 * i, To565(p));
    }
}

void Row32KeyTo555(int32_t count, const void* src, void* dst) {
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t p = Load32(s + 4 * i);
        if (Keyed(p)) Store16(d + 2 * i, To555(p));
    }
}

void Row32Blend32(int32_t count, const void* src, void* dst) {
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    int32_t i = 0;
#if defined(KW3_AVX2)
    if (VectorRowsFlag()) {
        i = Row32Blend32Avx2(count, s, d);
        s += 4 * i;
        d += 4 * i;
    }
#endif
    for (; i < count; ++i, s += 4, d += 4) {
        const uint32_t a = s[3];
        // Needed for more than speed: with a = 0 the formula would still darken the destination,
        // for example 100 * 255 >> 8 = 99. The kernel's take mask serves the same purpose.
        if (a == 0) continue;
        for (int c = 0; c < 3; ++c) {
            d[c] =
                static_cast<uint8_t>(blendTable[s[c] * 256 + a] + blendTable[d[c] * 256 + 255 - a]);
        }
    }
}

// Chooses by source depth first, then transparency, then destination depth. Combinations without a
// converter, such as 15 to 16 bits, leave the destination as it was.
void ConvertRow(void* dst, const void* src, int32_t dstBpp, int32_t srcBpp, int32_t count,
                bool transparent) {
    if (count <= 0) return;
    // A 16- or 15-bit source has no alpha and only half the bytes a 32-bit converter would
    // read from it, so it is drawn opaque and widened rather than copied.
    if (srcBpp == 16 || srcBpp == 15) {
        if (dstBpp == srcBpp) {
            std::memcpy(dst, src, static_cast<size_t>(count) * 2);
        } else if (dstBpp == 32) {
            (srcBpp == 16 ? Row565To32 : Row555To32)(count, src, dst);
        }
        return;
    }
    if (transparent) {
        switch (dstBpp) {
            case 32: Row32Blend32(count, src, dst); break;
            case 16: Row32KeyTo565(count, src, dst); break;
            case 15: Row32KeyTo555(count, src, dst); break;
            default: break;
        }
        return;
    }
    // An opaque copy between equal depths takes the bytes as they are, so a 32-bit source also
    // overwrites the destination's alpha, which Row32Blend32 preserves.
    if (dstBpp == srcBpp) {
        std::memcpy(dst, src, static_cast<size_t>(count) * BytesPerPixel(dstBpp));
        return;
    }
    switch (dstBpp) {
        case 32: std::memcpy(dst, src, static_cast<size_t>(count) * 4); break;
        case 16: Row32To565(count, src, dst); break;
        case 15: Row32To555(count, src, dst); break;
        default: break;
    }
}
