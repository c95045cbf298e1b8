// Pictures, their pixel formats, the row converters between the formats and the blits.
//
// Every picture in memory has 32 bits per pixel, 0xAARRGGBB little-endian (bytes blue,
// green, red, alpha; alpha 255 opaque, 0 transparent). Only the screen may be 16-bit
// 5-6-5 or 15-bit 5-5-5.
#pragma once

#include <cstdint>

#include "gfx/rect.h"

// Where a blit lands once its defaults and clipping are applied: the destination corner,
// the size and the source corner. A size of 0 is a placed blit too: it still marks its
// (empty) area dirty.
struct blitplace_t {
    int32_t x = 0, y = 0, w = 0, h = 0, left = 0, top = 0;
};

// A rectangle of pixels that it does not own, with the bounding box of everything drawn
// on it since the box was last emptied (dirty.x1 == -1 means empty).
class surface_c {
  public:
    virtual ~surface_c();

    // Copies the rectangle (sx, sy, sw, sh) of src to (dx, dy), limited to the clip
    // rectangle cx1 <= x < cx2, cy1 <= y < cy2, converting to this surface's format. A
    // negative argument means its default: the whole source, the whole destination.
    void Blit(int32_t dx, int32_t dy, const surface_c* src, int32_t sx = -1, int32_t sy = -1,
              int32_t sw = -1, int32_t sh = -1, int32_t cx1 = -1, int32_t cy1 = -1,
              int32_t cx2 = -1, int32_t cy2 = -1);
    // The same, blended by the source's alpha (keyed on a 16- or 15-bit destination).
    void BlitTransparent(int32_t dx, int32_t dy, const surface_c* src, int32_t sx = -1,
                         int32_t sy = -1, int32_t sw = -1, int32_t sh = -1, int32_t cx1 = -1,
                         int32_t cy1 = -1, int32_t cx2 = -1, int32_t cy2 = -1);
    // Grows the dirty rectangle to include r. Whoever writes pixels directly calls this.
    void AddDirty(rect_c r);
    // The placement Blit and BlitTransparent give the same arguments, for whoever draws
    // many small blits as fewer rows. False when the blit would draw nothing and mark
    // nothing dirty.
    bool PlaceBlit(int32_t dx, int32_t dy, const surface_c* src, int32_t sx, int32_t sy, int32_t sw,
                   int32_t sh, int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2,
                   blitplace_t& place) const;

    int32_t width = 0;
    int32_t height = 0;
    uint8_t bpp = 0;  // 32, 16 or 15; 0 when an image has no buffer
    int32_t bytesPerPixel = 0;
    uint8_t* pixels = nullptr;  // rows follow each other without gaps
    rect_c dirty;

  private:
    void BlitRows(int32_t dx, int32_t dy, const surface_c* src, int32_t sx, int32_t sy, int32_t sw,
                  int32_t sh, int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2, bool transparent);
};

// A surface that owns its pixels. Every image the program makes has 32 bits per pixel.
class image_c : public surface_c {
  public:
    // The dirty rectangle starts as (0, 0, 0, 0, 0, 0), which is not empty. The pixels are
    // undefined until drawn.
    image_c(int32_t w, int32_t h, int32_t bitsPerPixel);
    ~image_c() override;
    image_c(const image_c&) = delete;
    image_c& operator=(const image_c&) = delete;

    // Replaces the buffer. When it cannot be allocated the picture is left empty (all sizes
    // 0, no pixels) and the result is null.
    uint8_t* Create(int32_t w, int32_t h, int32_t bitsPerPixel);
};

// Row converters: count (>= 1) pixels from src to dst. A 32-bit source pixel is read as
// 0xAARRGGBB; low bits are dropped, nothing is rounded.
void Row32To565(int32_t count, const void* src, void* dst);
void Row32To555(int32_t count, const void* src, void* dst);
// These leave the destination's alpha byte as it was.
void Row565To32(int32_t count, const void* src, void* dst);
void Row555To32(int32_t count, const void* src, void* dst);
// Draw a pixel only when its alpha is 64 or more; others leave the destination unchanged.
void Row32KeyTo565(int32_t count, const void* src, void* dst);
void Row32KeyTo555(int32_t count, const void* src, void* dst);
// out = (s * a >> 8) + (d * (255 - a) >> 8) per channel through blendTable; alpha 0
// leaves the pixel, and the destination's alpha byte is always kept.
void Row32Blend32(int32_t count, const void* src, void* dst);

// The converters and CrossFadeRow use AVX2 where the processor has it. Switching that off
// (tests and benchmarks compare both ways) gives the plain loops; the results are the
// same bit for bit. Returns whether vector rows are in use afterwards.
bool UseVectorRows(bool wanted);
bool VectorRowsEnabled();

// Picks the converter for one row. A transparent row is always blended or keyed.
void ConvertRow(void* dst, const void* src, int32_t dstBpp, int32_t srcBpp, int32_t count,
                bool transparent);
