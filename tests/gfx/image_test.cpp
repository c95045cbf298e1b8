/*
 * Checks the row converters, the pictures' dirty rectangles and the blits against results worked
 * out apart from the code under test. Def565, Def555 and DefBlend hold the pixel arithmetic: short
 * tests pin a few values by hand, and the wide sweeps compare whole rows with these functions,
 * through ForEachRowMode so that vector and plain rows meet the same expectation. Tests that blend
 * call NeedBlendTables first, because the tables are shared state and a test may run alone or in
 * another order. The blit tests give source pixels recognisable values and set dirty.x1 to -1, the
 * mark of an empty rectangle, so that they can tell what was drawn and where.
 */
#include "gfx/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx_helpers.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro and Clang through __has_feature. The Clang test
// needs its own nested #if, since a preprocessor without __has_feature could not parse it in a
// shared condition.
#define KW3_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KW3_TEST_ASAN 1
#endif
#endif

namespace {

// The definitions, written out independently of the converters' code.
uint16_t Def565(uint32_t p) {
    // The top byte takes no part. For 0x808080 the channels become 16, 32 and 16, so the result is
    // 16 << 11 | 32 << 5 | 16 = 0x8410.
    const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}
// Green loses three bits here instead of two and red moves down one place, which leaves bit 15
// clear: 0x808080 gives 16 << 10 | 16 << 5 | 16 = 0x4210.
uint16_t Def555(uint32_t p) {
    const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}
// Mixes s over d by the alpha of s. Each product is cut to eight bits before the addition, so a
// channel reaches at most 254 and cannot carry into its neighbour.
uint32_t DefBlend(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    // Without this case a fully transparent pixel would still darken the destination: 255 * 255 >>
    // 8 is 254.
    if (a == 0) return d;
    // The destination's own alpha byte passes through unchanged; the source alpha serves only as
    // the weight.
    uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sc = (s >> shift) & 255, dc = (d >> shift) & 255;
        out |= (((sc * a) >> 8) + ((dc * (255 - a)) >> 8)) << shift;
    }
    return out;
}

// These results are fixed by hand, so they would also expose a mistake that a converter and its
// Def function had in common.
TEST(RowConverters, ListedValues) {
    struct Case {
        uint32_t in;
        uint16_t out565, out555;
    } cases[] = {
        {0x00FFFFFF, 0xFFFF, 0x7FFF}, {0x00808080, 0x8410, 0x4210}, {0xFF000000, 0x0000, 0x0000},
        {0x12F80000, 0xF800, 0x7C00}, {0x0000FC00, 0x07E0, 0x03E0}, {0x000000F8, 0x001F, 0x001F},
        {0x00070307, 0x0000, 0x0000},  // the dropped low bits never round up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        uint16_t out = 0x5555;
        Row32To565(1, &c.in, &out);
        EXPECT_EQ(out, c.out565);
        Row32To555(1, &c.in, &out);
        EXPECT_EQ(out, c.out555);
    }
}

TEST(RowConverters, SixteenBitToThirtyTwoKeepsTheDestinationAlpha) {
    const uint16_t white565 = 0xFFFF, white555 = 0x7FFF, red565 = 0xF800;
    // Widening shifts the bits back up and leaves the low ones zero: 31 << 3 is 248 and 63 << 2 is
    // 252, so white does not return to 255.
    uint32_t out = 0xAB000000;
    Row565To32(1, &white565, &out);
    EXPECT_EQ(out, 0xABF8FCF8u);  // blue 248, green 252, red 248
    out = 0x12345678;
    Row555To32(1, &white555, &out);
    EXPECT_EQ(out, 0x12F8F8F8u);
    // Starting from white shows that the green and blue of a red pixel are overwritten with zero,
    // not merged with what was there.
    out = 0x00FFFFFF;
    Row565To32(1, &red565, &out);
    EXPECT_EQ(out, 0x00F80000u);
    // Bit 15 of a 5-5-5 pixel is not part of red.
    const uint16_t top555 = 0x8000;
    out = 0;
    Row555To32(1, &top555, &out);
    EXPECT_EQ(out, 0u);
}

TEST(RowConverters, KeyedRowsDrawFromAlpha64) {
    struct Case {
        uint32_t alpha;
        bool drawn;
    } cases[] = {{0, false}, {63, false}, {64, true}, {128, true}, {255, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        const uint32_t src = c.alpha << 24 | 0xFFFFFF;
        // 0x1234 matches neither form of white, so finding it afterwards means that the pixel was
        // skipped.
        uint16_t out = 0x1234;
        Row32KeyTo565(1, &src, &out);
        EXPECT_EQ(out, c.drawn ? 0xFFFF : 0x1234);
        // The 5-6-5 call may have drawn over the marker, so it is set again before the 5-5-5 call.
        out = 0x1234;
        Row32KeyTo555(1, &src, &out);
        EXPECT_EQ(out, c.drawn ? 0x7FFF : 0x1234);
    }
}

TEST(RowConverters, BlendListedValues) {
    NeedBlendTables();
    struct Case {
        uint32_t src, dst, out;
    } cases[] = {
        {0x00FFFFFF, 0x7F102030, 0x7F102030},  // alpha 0 leaves the destination
        {0xFFFFFFFF, 0x00000000, 0x00FEFEFE},  // opaque 255 comes out as 254
        {0xFF808080, 0x00FFFFFF, 0x007F7F7F},
        {0x80FFFFFF, 0x00000000, 0x007F7F7F},  // half white over black
        {0x80000000, 0x11FFFFFF, 0x117E7E7E},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.src);
        uint32_t out = c.dst;
        Row32Blend32(1, &c.src, &out);
        EXPECT_EQ(out, c.out);
    }
}

// Every colour through both 32-to-16-bit converters, with the alpha byte varying so that
// it is seen to be ignored.
TEST(RowConverters, EveryColourMatchesTheDefinition) {
    constexpr int N = 1 << 24;
    std::vector<uint32_t> src(N);
    // Only the low eight bits of i * 37 survive the shift. The largest product is about 620
    // million, which still fits in an int.
    for (int i = 0; i < N; ++i) src[i] = static_cast<uint32_t>(i) | (uint32_t(i * 37) << 24);
    std::vector<uint16_t> out(N);
    ForEachRowMode([&] {
        Row32To565(N, src.data(), out.data());
        // Declared inside the body, so each row mode may report five failures. The two loops share
        // the count, and five wrong 5-6-5 pixels leave the 5-5-5 results unread.
        int bad = 0;
        for (int i = 0; i < N && bad < 5; ++i)
            if (out[i] != Def565(src[i]))
                ADD_FAILURE() << "565 " << std::hex << src[i] << (++bad, "");
        Row32To555(N, src.data(), out.data());
        for (int i = 0; i < N && bad < 5; ++i)
            if (out[i] != Def555(src[i]))
                ADD_FAILURE() << "555 " << std::hex << src[i] << (++bad, "");
    });
}

// Every source channel, destination channel and alpha: 2^24 combinations.
TEST(RowConverters, BlendOfEveryChannelAndAlphaMatchesTheDefinition) {
    NeedBlendTables();
    std::vector<uint32_t> src(65536), dst(65536), expect(65536);
    // Unlike the count in the colour sweep, this one lives outside the body: five failures in the
    // first mode also end the second.
    int bad = 0;
    ForEachRowMode([&] {
        for (uint32_t a = 0; a < 256 && bad < 5; ++a) {
            for (uint32_t i = 0; i < 65536; ++i) {
                const uint32_t s = i >> 8, d = i & 255;
                // i holds a pair of source and destination values. Each channel rearranges that
                // pair in its own way, so all three still meet every combination for each alpha,
                // while mixed-up channels would give different results.
                src[i] = a << 24 | s << 16 | (255 - s) << 8 | (s ^ 0xA5);
                dst[i] = (i * 7 & 255) << 24 | d << 16 | (d ^ 0x3C) << 8 | (255 - d);
                // Worked out before the call, because the blend overwrites dst in place.
                expect[i] = DefBlend(src[i], dst[i]);
            }
            Row32Blend32(65536, src.data(), dst.data());
            for (uint32_t i = 0; i < 65536 && bad < 5; ++i)
                if (dst[i] != expect[i]) ADD_FAILURE() << "a " << a << " i " << i << (++bad, "");
        }
    });
}

// Vector paths have head and tail cases: every short count and misaligned start must
// convert exactly its pixels and write nothing beyond them.
TEST(RowConverters, ShortAndMisalignedRowsTouchOnlyTheirPixels) {
    NeedBlendTables();
    // The furthest row ends at element 2 + 70 = 72, so at least eight elements behind it remain to
    // reveal a write past the end.
    std::vector<uint32_t> src(80);
    // The product wraps modulo 2^32, which is defined for unsigned values, and spreads varied bits
    // over the colours and the alpha.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint32_t(0x9E3779B9u * (i + 1));
    ForEachRowMode([&] {
        // One step moves a 32-bit row by four bytes and a 16-bit row by two, so source and
        // destination differ in alignment.
        for (int offset = 0; offset < 3; ++offset) {
            for (int count = 1; count <= 70; ++count) {
                SCOPED_TRACE(testing::Message() << "offset " << offset << " count " << count);
                std::vector<uint16_t> out16(80, 0xBEEF);
                Row32To565(count, src.data() + offset, out16.data() + offset);
                for (int i = 0; i < 80; ++i) {
                    const bool inside = i >= offset && i < offset + count;
                    // A failed ASSERT returns from the lambda only, so ForEachRowMode still runs
                    // the other mode and restores the earlier setting.
                    ASSERT_EQ(out16[i], inside ? Def565(src[i]) : 0xBEEF) << i;
                }
                std::fill(out16.begin(), out16.end(), 0xBEEF);
                Row32To555(count, src.data() + offset, out16.data() + offset);
                for (int i = 0; i < 80; ++i) {
                    const bool inside = i >= offset && i < offset + count;
                    ASSERT_EQ(out16[i], inside ? Def555(src[i]) : 0xBEEF) << i;
                }
                std::vector<uint32_t> out32(80, 0xDEADBEEF);
                Row32Blend32(count, src.data() + offset, out32.data() + offset);
                for (int i = 0; i < 80; ++i) {
                    const bool inside = i >= offset && i < offset + count;
                    ASSERT_EQ(out32[i], inside ? DefBlend(src[i], 0xDEADBEEF) : 0xDEADBEEF) << i;
                }
            }
        }
    });
}

// ConvertRow takes destination, source, destination depth, source depth, pixel count and
// transparency. The cases show that transparency means a key at 16 and 15 bits, a blend between
// 32-bit rows, and nothing for a 16-bit source.
TEST(ConvertRow, PicksTheConverterByDepthAndTransparency) {
    NeedBlendTables();
    const uint32_t src[2] = {0x20FFFFFF, 0x80808080};  // one pixel below the key, one above
    struct Case16 {
        int dstBpp;
        bool transparent;
        uint16_t out0, out1;
    } cases16[] = {
        {16, false, 0xFFFF, 0x8410},
        {15, false, 0x7FFF, 0x4210},
        {16, true, 0x1111, 0x8410},
        {15, true, 0x1111, 0x4210},
    };
    for (const auto& c : cases16) {
        SCOPED_TRACE(testing::Message() << c.dstBpp << " " << c.transparent);
        uint16_t out[2] = {0x1111, 0x1111};
        ConvertRow(out, src, c.dstBpp, 32, 2, c.transparent);
        EXPECT_EQ(out[0], c.out0);
        EXPECT_EQ(out[1], c.out1);
    }

    const uint32_t back = 0x11E0E6EC;
    uint32_t out[2] = {back, back};
    ConvertRow(out, src, 32, 32, 2, false);
    // The plain copy carries the source alpha along, whereas the blend below keeps the 0x11 of the
    // destination.
    EXPECT_EQ(out[0], src[0]);
    EXPECT_EQ(out[1], src[1]);
    out[0] = out[1] = back;
    ConvertRow(out, src, 32, 32, 2, true);  // blended even though both sides are 32-bit
    // Alpha 32 would fall below the key on a 16-bit destination, but here it still tints: red
    // becomes (255 * 32 >> 8) + (224 * 223 >> 8) = 31 + 195 = 226.
    EXPECT_EQ(out[0], DefBlend(src[0], back));
    EXPECT_EQ(out[1], DefBlend(src[1], back));

    out[0] = out[1] = back;
    ConvertRow(out, src, 24, 32, 2, false);  // no converter for this depth
    ConvertRow(out, src, 32, 32, 0, false);  // nor for an empty row
    EXPECT_EQ(out[0], back);
    EXPECT_EQ(out[1], back);

    // A 16-bit source has no alpha: it is widened, never read as 32-bit pixels.
    const uint16_t src16[2] = {0xFFFF, 0x0000};
    out[0] = out[1] = back;
    ConvertRow(out, src16, 32, 16, 2, true);
    EXPECT_EQ(out[0], 0x11F8FCF8u);
    // Black is drawn as well, although the row was asked for as transparent.
    EXPECT_EQ(out[1], 0x11000000u);
}

// --- pictures and blits --------------------------------------------------------------------

TEST(Image, CreateSetsTheFormatAndStartsWithANonEmptyDirtyRectangle) {
    image_c img(7, 3, 32);
    ASSERT_NE(img.pixels, nullptr);
    EXPECT_EQ(img.width, 7);
    EXPECT_EQ(img.height, 3);
    EXPECT_EQ(img.bpp, 32);
    EXPECT_EQ(img.bytesPerPixel, 4);
    EXPECT_EQ(img.dirty.x1, 0);
    EXPECT_EQ(img.dirty.w, 0);
    // A 15-bit pixel also fills two bytes, so bytesPerPixel cannot tell 5-5-5 from 5-6-5; bpp has
    // to keep the 15.
    image_c img15(2, 2, 15);
    EXPECT_EQ(img15.bytesPerPixel, 2);
    EXPECT_EQ(img15.bpp, 15);
}

TEST(Image, ImpossibleSizesLeaveAnEmptyPicture) {
    // Two negative sides multiply to a positive 25, so the last pair catches a check made on the
    // product alone.
    std::vector<std::pair<int32_t, int32_t>> cases = {{-1, 10}, {10, -1}, {-5, -5}};
#if !defined(KW3_TEST_ASAN)
    // 16 exabytes: the allocator refuses it (AddressSanitizer would stop the test instead).
    cases.push_back({0x7FFFFFFF, 0x7FFFFFFF});
#endif
    for (const auto& [w, h] : cases) {
        image_c img(w, h, 32);
        EXPECT_EQ(img.pixels, nullptr);
        // A failed picture has every size field at zero, so loops over its rows and columns do
        // nothing.
        EXPECT_EQ(img.width, 0);
        EXPECT_EQ(img.height, 0);
        EXPECT_EQ(img.bpp, 0);
        EXPECT_EQ(img.bytesPerPixel, 0);
    }
}

TEST(Image, AddDirtyGrowsFromEmpty) {
    image_c img(1, 1, 32);
    // x1 = -1 marks the rectangle as empty, and the first area added then replaces it instead of
    // being joined to it.
    img.dirty.x1 = -1;
    img.AddDirty(rect_c(5, 5, 10, 10, 5, 5));
    EXPECT_EQ(img.dirty.x1, 5);
    EXPECT_EQ(img.dirty.y1, 5);
    EXPECT_EQ(img.dirty.x2, 10);
    EXPECT_EQ(img.dirty.y2, 10);
    EXPECT_EQ(img.dirty.w, 5);
    EXPECT_EQ(img.dirty.h, 5);
    // The arguments are x1, y1, x2, y2, w, h. The union takes the smaller starts and larger ends,
    // and its size follows from those: w = 10 - 0 and h = 20 - 5, not the sum of both areas.
    img.AddDirty(rect_c(0, 8, 6, 20, 6, 12));
    EXPECT_EQ(img.dirty.x1, 0);
    EXPECT_EQ(img.dirty.y1, 5);
    EXPECT_EQ(img.dirty.x2, 10);
    EXPECT_EQ(img.dirty.y2, 20);
    EXPECT_EQ(img.dirty.w, 10);
    EXPECT_EQ(img.dirty.h, 15);
}

// A new image's dirty rectangle (0,0,0,0) is not empty, so it always includes the origin.
TEST(Image, AddDirtyOnANewImageIncludesTheOrigin) {
    image_c img(1, 1, 32);
    img.AddDirty(rect_c(5, 5, 10, 10, 5, 5));
    EXPECT_EQ(img.dirty.x1, 0);
    EXPECT_EQ(img.dirty.y1, 0);
    // The width runs from the origin to x2 = 10, though the added area is only 5 wide.
    EXPECT_EQ(img.dirty.w, 10);
    EXPECT_EQ(img.dirty.h, 10);
}

// Source pixel (x, y) holds a value naming its position, so a copied area shows where it
// came from.
uint32_t Tag(int x, int y) {
    // x stays below 4096, so the two coordinates never overlap, and the 0xFF on top keeps every
    // tag different from the background 0x01020304.
    return 0xFF000000u | uint32_t(y) << 12 | uint32_t(x);
}

struct BlitCase {
    const char* name;
    // Destination position, source rectangle and clip rectangle. In the cases, -1 stands for the
    // whole source or the whole destination, and the clip's right and bottom edges are exclusive.
    int32_t dx, dy, sx, sy, sw, sh, cx1, cy1, cx2, cy2;
    bool drawn;            // false: nothing happens, the dirty rectangle stays empty
    int32_t x, y, w, h;    // the destination area written
    int32_t fromX, fromY;  // the source pixel that lands at (x, y)
};

TEST(Blit, ClippingCases) {
    // The source is 100 x 100, the destination 200 x 150. Areas that only touch an edge, at dx 200
    // or -100, count as drawn with width 0; one pixel further nothing happens. In "far left", dx +
    // sw is 240, which would seem to reach the picture, but the source has only 100 columns.
    const BlitCase cases[] = {
        {"whole source at origin", 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, true, 0, 0, 100, 100, 0,
         0},
        {"negative position", -10, -20, -1, -1, -1, -1, -1, -1, -1, -1, true, 0, 0, 90, 80, 10, 20},
        {"past the right edge", 150, 0, -1, -1, -1, -1, -1, -1, -1, -1, true, 150, 0, 50, 100, 0,
         0},
        {"dx equal to cx2", 200, 0, -1, -1, -1, -1, -1, -1, -1, -1, true, 200, 0, 0, 100, 0, 0},
        {"dx beyond cx2", 201, 0, -1, -1, -1, -1, -1, -1, -1, -1, false, 0, 0, 0, 0, 0, 0},
        {"dy beyond cy2", 0, 151, -1, -1, -1, -1, -1, -1, -1, -1, false, 0, 0, 0, 0, 0, 0},
        {"wholly left", -101, 0, -1, -1, -1, -1, -1, -1, -1, -1, false, 0, 0, 0, 0, 0, 0},
        {"just touching left", -100, 0, -1, -1, -1, -1, -1, -1, -1, -1, true, 0, 0, 0, 100, 0, 0},
        {"source cut at its bottom", 0, 0, 0, 90, 20, 30, -1, -1, -1, -1, true, 0, 0, 20, 10, 0,
         90},
        {"source outside", 0, 0, 100, 0, 10, 10, -1, -1, -1, -1, false, 0, 0, 0, 0, 0, 0},
        {"clip rectangle", 0, 0, -1, -1, -1, -1, 10, 20, 30, 50, true, 10, 20, 20, 30, 10, 20},
        {"clip beyond the destination", 190, 140, -1, -1, -1, -1, 0, 0, 500, 500, true, 190, 140,
         10, 10, 0, 0},
        {"empty clip", 0, 0, -1, -1, -1, -1, 30, 0, 30, 100, false, 0, 0, 0, 0, 0, 0},
        {"sub-rectangle", 5, 6, 40, 50, 3, 4, -1, -1, -1, -1, true, 5, 6, 3, 4, 40, 50},
        {"far away", 0x7FFFFF00, 0, -1, -1, -1, -1, -1, -1, -1, -1, false, 0, 0, 0, 0, 0, 0},
        {"far left", -0x7FFFFF00, 0, -1, -1, 0x7FFFFFF0, -1, -1, -1, -1, -1, false, 0, 0, 0, 0, 0,
         0},
    };
    image_c src(100, 100, 32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) SetPixel(src, x, y, Tag(x, y));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        image_c dst(200, 150, 32);
        Fill(dst, 0x01020304);
        // A new image's rectangle already counts as non-empty, so without this line an undrawn
        // case could not be recognised and the drawn areas would be joined to the origin.
        dst.dirty.x1 = -1;
        dst.Blit(c.dx, c.dy, &src, c.sx, c.sy, c.sw, c.sh, c.cx1, c.cy1, c.cx2, c.cy2);
        if (!c.drawn) {
            EXPECT_EQ(dst.dirty.x1, -1);
        } else {
            EXPECT_EQ(dst.dirty.x1, c.x);
            EXPECT_EQ(dst.dirty.y1, c.y);
            EXPECT_EQ(dst.dirty.w, c.w);
            EXPECT_EQ(dst.dirty.h, c.h);
            EXPECT_EQ(dst.dirty.x2, c.x + c.w);
            EXPECT_EQ(dst.dirty.y2, c.y + c.h);
        }
        int wrong = 0;
        for (int y = 0; y < 150; ++y) {
            for (int x = 0; x < 200; ++x) {
                // With a width of 0 no pixel is inside, so those cases demand an untouched picture
                // even though the dirty rectangle was set.
                const bool inside =
                    c.drawn && x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                const uint32_t want =
                    inside ? Tag(c.fromX + x - c.x, c.fromY + y - c.y) : 0x01020304;
                // The count goes up only on a mismatch, and the first three of each case are
                // reported.
                if (PixelAt(dst, x, y) != want && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        }
    }
}

TEST(Blit, TransparentBlendsAndScreenDepthsConvert) {
    NeedBlendTables();
    image_c src(2, 1, 32);
    SetPixel(src, 0, 0, 0x00FFFFFF);  // transparent
    SetPixel(src, 1, 0, 0xFF808080);
    image_c dst(2, 1, 32);
    Fill(dst, 0x33FFFFFF);
    dst.BlitTransparent(0, 0, &src);
    EXPECT_EQ(PixelAt(dst, 0, 0), 0x33FFFFFFu);
    // Opaque grey over white gives 128 * 255 >> 8 = 127 with nothing left of the white, and the
    // 0x33 on top stays.
    EXPECT_EQ(PixelAt(dst, 1, 0), 0x337F7F7Fu);

    // The same back buffer on a 16-bit and on a 15-bit screen.
    uint16_t frame[2];
    surface_c screen;
    screen.width = 2;
    screen.height = 1;
    // The surface draws straight into the local array, which must outlive every use of screen.
    screen.pixels = reinterpret_cast<uint8_t*>(frame);
    screen.bytesPerPixel = 2;
    struct Case {
        uint8_t bpp;
        uint16_t p0, p1;
    } cases[] = {{16, 0xFFFF, 0x8410}, {15, 0x7FFF, 0x4210}};
    for (const auto& c : cases) {
        screen.bpp = c.bpp;
        frame[0] = frame[1] = 0;
        // A plain Blit ignores alpha, so the first pixel arrives as white although its alpha is 0.
        screen.Blit(0, 0, &src);
        EXPECT_EQ(frame[0], c.p0);
        EXPECT_EQ(frame[1], c.p1);
    }
}

}  // namespace
