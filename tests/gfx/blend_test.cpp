#include "gfx/blend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx_helpers.h"

namespace {

TEST(BlendTable, IsAlignedAndHoldsTruncatedProducts) {
    NeedBlendTables();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blendTable) & 0xFFFF, 0u);
    struct Case {
        int a, b, value;
    } cases[] = {{255, 255, 254}, {128, 255, 127}, {255, 128, 127}, {1, 255, 0},
                 {0, 200, 0},     {200, 0, 0},     {16, 16, 1},     {100, 200, 78}};
    for (const auto& c : cases)
        EXPECT_EQ(blendTable[c.a * 256 + c.b], c.value) << c.a << "," << c.b;
}

TEST(BlendTable, FreeAndInitAgain) {
    NeedBlendTables();
    FreeBlendTables();
    EXPECT_EQ(blendTable, nullptr);
    EXPECT_EQ(fadeTable, nullptr);
    FreeBlendTables();  // a second release is harmless
    InitBlendTables();
    ASSERT_NE(blendTable, nullptr);
    ASSERT_NE(fadeTable, nullptr);
    EXPECT_EQ(blendTable[255 * 256 + 255], 254);
}

TEST(FadeTable, EntriesTruncateTowardsZero) {
    NeedBlendTables();
    FillFadeTable(255);
    EXPECT_EQ(fadeTable[255], 254);
    EXPECT_EQ(fadeTable[-255 & 0x1FF], -254);
    EXPECT_EQ(static_cast<uint16_t>(fadeTable[-255 & 0x1FF]), 0xFF02);
    EXPECT_EQ(fadeTable[1], 0);
    EXPECT_EQ(fadeTable[-1 & 0x1FF], 0);
    EXPECT_EQ(fadeTable[-256 & 0x1FF], -255);
    FillFadeTable(128);
    EXPECT_EQ(fadeTable[-3 & 0x1FF], -1);  // -1.5 truncates to -1, not -2
    EXPECT_EQ(fadeTable[3], 1);
}

uint8_t Faded(int k, int a, int b) {
    return static_cast<uint8_t>(b + k * (a - b) / 256);
}

// The body in every row mode, with and without the 512-bit fade kernels; those are back on
// afterwards, as the program starts.
template <typename Body>
void ForEachFadeMode(Body body) {
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(UseWideFades(wide) ? "512-bit fades" : "no 512-bit fades");
        ForEachRowMode(body);
    }
    UseWideFades(true);
}

TEST(CrossFadeRow, ListedValuesAndAlphaLeftAlone) {
    NeedBlendTables();
    struct Case {
        int k;
        uint32_t a, b, out;
    } cases[] = {
        {0, 0xFFFFFFFF, 0x00123456, 0x77123456},    // k 0 copies B (alpha from the destination)
        {128, 0x00C8C8C8, 0x00646464, 0x77969696},  // 200 and 100 give 150
        {128, 0x00646464, 0x00C8C8C8, 0x77969696},  // 100 and 200 give 150
        {255, 0x00FFFFFF, 0x00000000, 0x77FEFEFE},  // within one step of A
        {255, 0x00000000, 0x00FFFFFF, 0x77010101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        FillFadeTable(c.k);
        uint32_t out = 0x77000000;
        CrossFadeRow(1, &c.a, &c.b, &out);
        EXPECT_EQ(out, c.out);
    }
}

// Every factor against every pair of bytes, in all three channels, over rows long enough
// for any vector path and with a ragged tail.
TEST(CrossFadeRow, EveryFactorAndBytePairMatchesTheDefinition) {
    NeedBlendTables();
    constexpr int N = 65536 + 5;
    std::vector<uint32_t> rowA(N), rowB(N), out(N);
    for (int i = 0; i < N; ++i) {
        const uint32_t a = (i >> 8) & 255, b = i & 255;
        rowA[i] = uint32_t(i * 13 & 255) << 24 | a << 16 | b << 8 | (a ^ 0x5A);
        rowB[i] = uint32_t(i * 29 & 255) << 24 | b << 16 | a << 8 | (b ^ 0xC3);
    }
    int bad = 0;
    ForEachFadeMode([&] {
        for (int k = 0; k < 256 && bad < 5; ++k) {
            FillFadeTable(k);
            for (int i = 0; i < N; ++i) out[i] = uint32_t(i) << 24;
            CrossFadeRow(N, rowA.data(), rowB.data(), out.data());
            for (int i = 0; i < N && bad < 5; ++i) {
                const uint32_t a = rowA[i], b = rowB[i];
                uint32_t want = uint32_t(i) << 24;
                for (int shift = 0; shift < 24; shift += 8)
                    want |= uint32_t(Faded(k, (a >> shift) & 255, (b >> shift) & 255)) << shift;
                if (out[i] != want) ADD_FAILURE() << "k " << k << " i " << i << (++bad, "");
            }
        }
    });
}

// Rows of every length up to 40 pixels, so that every tail of every kernel is met, and
// nothing past the row is touched.
TEST(CrossFadeRow, EveryShortRowLength) {
    NeedBlendTables();
    FillFadeTable(77);
    ForEachFadeMode([&] {
        for (int count = 1; count <= 40; ++count) {
            std::vector<uint32_t> rowA(count + 1), rowB(count + 1), out(count + 1);
            for (int i = 0; i <= count; ++i) {
                rowA[i] = 0x11000000u * (i & 7) + 0x00F0A050u + i * 0x010203u;
                rowB[i] = 0x00102030u + i * 0x030201u;
                out[i] = 0xAB000000u | i;
            }
            CrossFadeRow(count, rowA.data(), rowB.data(), out.data());
            for (int i = 0; i < count; ++i) {
                uint32_t want = 0xAB000000u;
                for (int shift = 0; shift < 24; shift += 8)
                    want |= uint32_t(Faded(77, (rowA[i] >> shift) & 255, (rowB[i] >> shift) & 255))
                            << shift;
                EXPECT_EQ(out[i], want) << "count " << count << " pixel " << i;
            }
            EXPECT_EQ(out[count], 0xAB000000u | count) << "count " << count;
        }
    });
}

// Every kernel the processor has against the plain loop, over widths around each vector
// size and rows starting anywhere in memory, not only on pixel boundaries: the same bytes,
// and none touched outside the row.
TEST(CrossFadeRow, EveryKernelMatchesThePlainLoopAtAnyWidthAndAlignment) {
    NeedBlendTables();
    std::vector<int> widths;
    for (int w = 1; w <= 72; ++w) widths.push_back(w);
    for (const int w : {127, 128, 129, 639, 640, 641, 1283}) widths.push_back(w);
    struct Offsets {
        int a, b, out;  // bytes from a 64-byte boundary
    } const offsets[] = {{0, 0, 0},   {4, 8, 12}, {1, 2, 3},   {32, 0, 16},
                         {0, 33, 61}, {63, 5, 0}, {20, 20, 7}, {2, 62, 32}};
    // Room before and after the longest row for the offsets and for bytes that must stay.
    constexpr size_t GUARD = 128, SIZE = 1283 * 4 + 2 * GUARD;
    struct alignas(64) buffer_t {
        uint8_t bytes[SIZE];
    };
    auto a = std::make_unique<buffer_t>(), b = std::make_unique<buffer_t>(),
         out = std::make_unique<buffer_t>(), start = std::make_unique<buffer_t>();
    for (size_t i = 0; i < SIZE; ++i) {
        a->bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
        b->bytes[i] = static_cast<uint8_t>(i * 71 ^ (i >> 3));
        start->bytes[i] = static_cast<uint8_t>(i * 29);
    }
    const auto fade = [&](int w, const Offsets& at) {
        *out = *start;
        CrossFadeRow(w, a->bytes + GUARD + at.a, b->bytes + GUARD + at.b,
                     out->bytes + GUARD + at.out);
        return std::vector<uint8_t>(out->bytes, out->bytes + SIZE);
    };
    for (const int k : {1, 77, 128, 255}) {
        FillFadeTable(k);
        for (const Offsets& at : offsets) {
            for (const int w : widths) {
                const bool before = VectorRowsEnabled();
                UseVectorRows(false);
                const std::vector<uint8_t> want = fade(w, at);
                UseVectorRows(before);
                ForEachFadeMode([&] {
                    if (fade(w, at) != want)
                        ADD_FAILURE() << CrossFadeKernel() << ": k " << k << " width " << w
                                      << " offsets " << at.a << "," << at.b << "," << at.out;
                });
            }
        }
    }
}

// Only the low byte of an entry counts, and a table that is no straight fade at all is
// still honoured entry by entry.
TEST(CrossFadeRow, UsesWhateverTheTableHolds) {
    NeedBlendTables();
    const uint32_t a = 0x00030201, b = 0x00000000;
    for (int d = 0; d < 512; ++d) fadeTable[d] = static_cast<int16_t>(0x7700 | (d * 3 & 255));
    FadeTableWritten();
    std::vector<uint32_t> rowA(40, a), rowB(40, b), out(40, 0);
    CrossFadeRow(40, rowA.data(), rowB.data(), out.data());
    for (uint32_t v : out) EXPECT_EQ(v, 0x00090603u);
    FillFadeTable(64);
    fadeTable[1] = 0x0105;  // one entry off a straight fade
    FadeTableWritten();
    CrossFadeRow(40, rowA.data(), rowB.data(), out.data());
    for (uint32_t v : out) EXPECT_EQ(v, 0x00000005u);
}

}  // namespace
