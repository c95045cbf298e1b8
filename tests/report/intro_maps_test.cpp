// The intro's arithmetic: smear widths and sums, the two dissolve maps and one dissolve pass.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/random.h"
#include "gfx/image.h"
#include "report/intro.h"

namespace {

uint32_t Pixel(const uint8_t* pixels, size_t i) {
    uint32_t v;
    std::memcpy(&v, pixels + i * 4, 4);
    return v;
}

void SetPixel(uint8_t* pixels, size_t i, uint32_t v) {
    std::memcpy(pixels + i * 4, &v, 4);
}

TEST(Smear, WidthFollowsAQuarterCosineAndEndsAtOne) {
    struct Case {
        int32_t a, n;
    } cases[] = {
        {0, 1600}, {64, 1478},  {128, 1131}, {250, 59},
        {255, 10}, {256, 1},  // cos of the quarter turn with 3.141 rounds to 0, which becomes 1
        {300, 1},  {100000, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(SmearWidth(c.a), c.n) << "a = " << c.a;
}

TEST(Smear, DivideTableHoldsTheQuotientForEveryPossibleSum) {
    for (const int32_t n : {1, 3, 1131, 1600}) {
        BuildDivideTable(n);
        ASSERT_NE(divideTable, nullptr);
        for (int32_t k = 0; k < n * 256; ++k) {
            ASSERT_EQ(divideTable[k], k / n) << "n = " << n << ", k = " << k;
        }
    }
    // A width of 0 or less keeps the table that is there.
    BuildDivideTable(3);
    BuildDivideTable(0);
    BuildDivideTable(-5);
    ASSERT_NE(divideTable, nullptr);
    EXPECT_EQ(divideTable[3 * 256 - 1], 255);
    EXPECT_EQ(divideTable[5], 1);
}

TEST(Smear, RunAveragesTheBlueBytesOfTheNextNPixels) {
    // Only the blue byte counts; green, red and alpha are noise that must not leak in.
    const uint8_t blue[] = {30, 60, 90, 0, 255, 255, 255, 1, 2};
    const int32_t total = sizeof(blue);
    std::vector<uint8_t> src(total * 4);
    for (int32_t i = 0; i < total; ++i) SetPixel(src.data(), i, 0xA5C3E700u | blue[i]);

    struct Case {
        int32_t n;
        std::vector<uint8_t> out;
    } cases[] = {
        {1, {30, 60, 90, 0, 255, 255, 255, 1, 2}},
        {3, {60, 50, 115, 170, 255, 170, 86}},  // (255 + 255 + 1) / 3 rounds down to 170
        {9, {105}},
    };
    for (const Case& c : cases) {
        const int32_t count = total - c.n + 1;
        ASSERT_EQ(static_cast<size_t>(count), c.out.size());
        BuildDivideTable(c.n);
        // Both buffers exactly as large as the run needs: a read or write past them shows.
        std::vector<uint8_t> in(src.begin(), src.begin() + (count + c.n - 1) * 4);
        std::vector<uint8_t> dst(count * 4, 0x77);
        SmearRun(in.data(), count, c.n, dst.data());
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_EQ(Pixel(dst.data(), i), c.out[i] * 0x01010101u)
                << "n = " << c.n << ", i = " << i;
        }
    }
}

TEST(Smear, FrameCentresTheSmearOnTheSourcePixelAndMarksRows5To474) {
    image_c picture(640, 480, 32), back(640, 480, 32);
    std::memset(picture.pixels, 0, 640 * 480 * 4);
    const size_t spot = 100 * 640 + 320;
    SetPixel(picture.pixels, spot, 0xFF0000F0u);

    struct Case {
        int32_t n;
        int32_t first, last;  // lit back buffer pixels, relative to the spot
        uint8_t value;
    } cases[] = {
        {1, 0, 0, 240},
        {3, -1, 1, 80},  // centred: one on each side
        {4, -1, 2, 60},  // an even width leans right by one
    };
    for (const Case& c : cases) {
        std::memset(back.pixels, 0x11, 640 * 480 * 4);
        back.dirty = rect_c(-1, 0, 0, 0, 0, 0);
        BuildDivideTable(c.n);
        SmearFrame(picture, back, c.n);
        for (int32_t d = -3; d <= 3; ++d) {
            const uint8_t expected = d >= c.first && d <= c.last ? c.value : 0;
            EXPECT_EQ(Pixel(back.pixels, spot + d), expected * 0x01010101u)
                << "n = " << c.n << ", d = " << d;
        }
        EXPECT_EQ(Pixel(back.pixels, 4 * 640 + 639), 0x11111111u) << "row 4 is not written";
        EXPECT_EQ(back.dirty.x1, 0);
        EXPECT_EQ(back.dirty.y1, 5);
        EXPECT_EQ(back.dirty.x2, 640);
        EXPECT_EQ(back.dirty.y2, 475);
    }
}

TEST(Smear, WidestFrameStaysInsideBothPictures) {
    // n = 1600 reads 1599 pixels past the run and writes 800 past row 5's start: rows 477
    // and 476. Under the address sanitizer a miscount shows as an overflow.
    image_c picture(640, 480, 32), back(640, 480, 32);
    std::memset(picture.pixels, 200, 640 * 480 * 4);
    std::memset(back.pixels, 0, 640 * 480 * 4);
    BuildDivideTable(1600);
    SmearFrame(picture, back, 1600);
    EXPECT_EQ(Pixel(back.pixels, 5 * 640 + 800), 200 * 0x01010101u);
    EXPECT_EQ(Pixel(back.pixels, 5 * 640 + 799), 0u);
    EXPECT_EQ(Pixel(back.pixels, 5 * 640 + 800 + SMEAR_RUN - 1), 200 * 0x01010101u);
    EXPECT_EQ(Pixel(back.pixels, 5 * 640 + 800 + SMEAR_RUN), 0u);
}

TEST(DissolveMaps, WaveHasItsShapeAndLiesBetween16And244) {
    std::vector<uint8_t> map(INTRO_PIXELS);
    FillWaveMap(map.data());
    // Worked out by hand: cos((x + y) / 17.5) * 32 + sin(x / 10) * 25 + x / 5 + 64.
    EXPECT_EQ(map[0], 96);
    EXPECT_EQ(map[5], 107);  // sin(0.5) counts: x / 10 is not an integer division
    EXPECT_EQ(map[200 * 640 + 100], 66);
    EXPECT_EQ(map[479 * 640 + 639], 228);
    int lowest = 255, highest = 0;
    for (const uint8_t v : map) {
        lowest = std::min<int>(lowest, v);
        highest = std::max<int>(highest, v);
    }
    EXPECT_EQ(lowest, 16);
    EXPECT_EQ(highest, 244);
    EXPECT_EQ(DissolveStartOffset(DISSOLVE_WAVE), 0);
}

TEST(DissolveMaps, NoiseHasZeroBordersSmoothInteriorAndRepeatsFromTheSameState) {
    // The intro runs before anything seeds the generator, so the map is the one its
    // starting state gives; 1 is that state.
    std::vector<uint8_t> first(INTRO_PIXELS), second(INTRO_PIXELS);
    SeedRandom(1);
    FillNoiseMap(first.data());
    SeedRandom(1);
    FillNoiseMap(second.data());
    EXPECT_EQ(first, second);
    SeedRandom(2);
    FillNoiseMap(second.data());
    EXPECT_NE(first, second);
    // Worked out separately from the generator and the in-place passes; smoothing from a
    // copy of the previous pass, or over the borders, gives other values.
    EXPECT_EQ(first[1 * 640 + 1], 5);
    EXPECT_EQ(first[240 * 640 + 320], 120);

    for (int32_t x = 0; x < 640; ++x) {
        ASSERT_EQ(first[x], 0) << "top row, x = " << x;
        ASSERT_EQ(first[479 * 640 + x], 0) << "bottom row, x = " << x;
    }
    for (int32_t y = 0; y < 480; ++y) {
        ASSERT_EQ(first[y * 640], 0) << "left column, y = " << y;
        ASSERT_EQ(first[y * 640 + 639], 0) << "right column, y = " << y;
    }
    // Ten passes of averaging leave neighbours close together; raw noise would jump by up
    // to 255.
    int steepest = 0;
    for (int32_t y = 20; y < 460; ++y) {
        for (int32_t x = 20; x < 619; ++x) {
            steepest = std::max(steepest, std::abs(first[y * 640 + x] - first[y * 640 + x + 1]));
        }
    }
    EXPECT_LE(steepest, 12);
    EXPECT_GT(steepest, 0);
    EXPECT_EQ(DissolveStartOffset(DISSOLVE_NOISE), 100);
}

TEST(DissolveStep, SetsExactlyThePixelsAtOrBelowTheLevel) {
    std::vector<uint8_t> map(INTRO_PIXELS);
    for (int32_t i = 0; i < INTRO_PIXELS; ++i) map[i] = static_cast<uint8_t>(i % 256);
    image_c picture(640, 480, 32);
    for (int32_t i = 0; i < INTRO_PIXELS; ++i) SetPixel(picture.pixels, i, 0xFF000000u | i);

    struct Case {
        int32_t bytesPerPixel;
        bool withPicture;
    } cases[] = {{4, true}, {4, false}, {2, false}};
    for (const Case& c : cases) {
        std::vector<uint8_t> frame(INTRO_PIXELS * c.bytesPerPixel, 0x5A);
        surface_c screen;
        screen.width = 640;
        screen.height = 480;
        screen.bpp = c.bytesPerPixel == 4 ? 32 : 16;
        screen.bytesPerPixel = c.bytesPerPixel;
        screen.pixels = frame.data();
        DissolveStep(map.data(), 100, screen, c.withPicture ? &picture : nullptr);
        for (const int32_t i : {0, 100, 101, 255, 256, 356, 357, INTRO_PIXELS - 1}) {
            const bool set = map[i] <= 100;
            if (c.bytesPerPixel == 4) {
                const uint32_t want = !set ? 0x5A5A5A5Au : c.withPicture ? (0xFF000000u | i) : 0u;
                EXPECT_EQ(Pixel(frame.data(), i), want) << "i = " << i;
            } else {
                uint16_t v;
                std::memcpy(&v, frame.data() + i * 2, 2);
                EXPECT_EQ(v, set ? 0 : 0x5A5A) << "16-bit, i = " << i;
            }
        }
    }
}

TEST(DissolveStep, WaveMapIsCompleteAtItsHighestValue) {
    // The last pass runs above 256, but every wave threshold is passed by 244 already.
    std::vector<uint8_t> map(INTRO_PIXELS);
    FillWaveMap(map.data());
    image_c picture(640, 480, 32);
    std::memset(picture.pixels, 0xC8, INTRO_PIXELS * 4);
    std::vector<uint8_t> frame(INTRO_PIXELS * 4, 0);
    surface_c screen;
    screen.width = 640;
    screen.height = 480;
    screen.bpp = 32;
    screen.bytesPerPixel = 4;
    screen.pixels = frame.data();
    DissolveStep(map.data(), 243, screen, &picture);
    EXPECT_NE(frame, std::vector<uint8_t>(INTRO_PIXELS * 4, 0xC8));
    DissolveStep(map.data(), 244, screen, &picture);
    EXPECT_EQ(frame, std::vector<uint8_t>(INTRO_PIXELS * 4, 0xC8));
}

TEST(DissolveStep, ASmallerScreenOrPictureIsNotWrittenOrReadPastItsEnd) {
    std::vector<uint8_t> map(INTRO_PIXELS, 0);
    std::vector<uint8_t> frame(100 * 100 * 4, 0x33);
    surface_c screen;
    screen.width = 100;
    screen.height = 100;
    screen.bpp = 32;
    screen.bytesPerPixel = 4;
    screen.pixels = frame.data();
    DissolveStep(map.data(), 300, screen, nullptr);
    EXPECT_EQ(frame, std::vector<uint8_t>(100 * 100 * 4, 0));

    std::vector<uint8_t> full(INTRO_PIXELS * 4, 0x33);
    screen.width = 640;
    screen.height = 480;
    screen.pixels = full.data();
    image_c small(10, 10, 32);
    std::memset(small.pixels, 0xEE, 10 * 10 * 4);
    DissolveStep(map.data(), 300, screen, &small);
    EXPECT_EQ(Pixel(full.data(), 99), 0xEEEEEEEEu);
    EXPECT_EQ(Pixel(full.data(), 100), 0x33333333u);
}

}  // namespace
