#include "gfx/image.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "gfx/blend.h"

namespace {

int32_t BytesPerPixel(int32_t bitsPerPixel) {
    return bitsPerPixel == 15 ? 2 : bitsPerPixel / 8;
}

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

inline uint16_t To565(uint32_t p) {
    return static_cast<uint16_t>(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
}

inline uint16_t To555(uint32_t p) {
    return static_cast<uint16_t>(((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F));
}

inline bool Keyed(uint32_t p) {
    return (p & 0xC0000000u) != 0;
}

}  // namespace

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

uint8_t* image_c::Create(int32_t w, int32_t h, int32_t bitsPerPixel) {
    delete[] pixels;
    pixels = nullptr;
    width = w;
    height = h;
    bpp = static_cast<uint8_t>(bitsPerPixel);
    bytesPerPixel = BytesPerPixel(bitsPerPixel);

    size_t bytes = 0;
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

void surface_c::BlitRows(int32_t dx, int32_t dy, const surface_c* src, int32_t sx, int32_t sy,
                         int32_t sw, int32_t sh, int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2,
                         bool transparent) {
    if (!src) return;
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
    if (cx2 <= cx1 || cy2 <= cy1 || x > cx2 || y > cy2 || x + w < cx1 || y + h < cy1) return;

    if (left + w > src->width) w = src->width - left;
    if (top + h > src->height) h = src->height - top;
    if (w <= 0 || h <= 0) return;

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
    if (w < 0 || h < 0) return;

    for (int64_t i = 0; i < h; ++i) {
        uint8_t* to = pixels + ((y + i) * width + x) * bytesPerPixel;
        const uint8_t* from = src->pixels + ((top + i) * src->width + left) * src->bytesPerPixel;
        ConvertRow(to, from, bpp, src->bpp, static_cast<int32_t>(w), transparent);
    }
    AddDirty(rect_c(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + w),
                    static_cast<int32_t>(y + h), static_cast<int32_t>(w), static_cast<int32_t>(h)));
}

// --- row converters ------------------------------------------------------------------------

void Row32To565(int32_t count, const void* src, void* dst) {
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    for (int32_t i = 0; i < count; ++i) Store16(d + 2 * i, To565(Load32(s + 4 * i)));
}

void Row32To555(int32_t count, const void* src, void* dst) {
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    for (int32_t i = 0; i < count; ++i) Store16(d + 2 * i, To555(Load32(s + 4 * i)));
}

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
        d[2] = static_cast<uint8_t>(((v >> 10) & 31) << 3);
    }
}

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
    for (int32_t i = 0; i < count; ++i, s += 4, d += 4) {
        const uint32_t a = s[3];
        if (a == 0) continue;
        for (int c = 0; c < 3; ++c) {
            d[c] =
                static_cast<uint8_t>(blendTable[s[c] * 256 + a] + blendTable[d[c] * 256 + 255 - a]);
        }
    }
}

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
