/*
 * Checks the time arithmetic, the two clock sources, the random generator and the choice of exit
 * quotations. Time counts roughly 65536 units a second, and scaling multiplies a time difference
 * by a rate and divides by 65536. The clock tests advance simulated time by service points, so
 * they don't depend on the host's speed. Quotations are picked by feeding a random number to an
 * index function.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "app/exittext.h"
#include "base/random.h"
#include "base/timebase.h"
#include "platform/service.h"

namespace {

// The difference wraps in 32 bits and the product needs more than that. For example, 32767 * 512 /
// 65536 is 255.99 and gives 255. In the wrap row the difference is 20 although now is far below
// start, and results beyond the 32-bit range are held at its limits.
TEST(ElapsedScaled, ScalesWithoutOverflowOverTheWholeRange) {
    const struct {
        int32_t now, start, rate, expected;
    } cases[] = {
        {0, 0, 512, 0},
        {32768, 0, 512, 256},                        // half a second at 512 a second
        {32767, 0, 512, 255},                        // truncated
        {-32768, 0, 512, -256},                      // toward zero when negative
        {-32767, 0, 512, -255},
        {100, 100 + 65536, 64, -64},
        {INT32_MIN + 10, INT32_MAX - 9, 65536, 20},  // across the 32-bit wrap
        {65536, 0, INT32_MAX, INT32_MAX},
        {65536, 0, INT32_MIN, INT32_MIN},
        {INT32_MAX, 0, INT32_MAX, INT32_MAX},        // held at the limit
        {INT32_MIN, 0, INT32_MAX, INT32_MIN},
        {INT32_MIN, 0, INT32_MIN, INT32_MAX},
        {1, 0, INT32_MIN, -32768},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ElapsedScaledAt(c.now, c.start, c.rate), c.expected)
            << c.now << " " << c.start << " " << c.rate;
    }
}

// Runs n service points: the simulated PC's clock advances a fixed step at each.
void Wait(int n) {
    for (int i = 0; i < n; ++i) machine::ServicePoint();
}

TEST(GetTime, CoarseAndFineSourcesCountAtTheirRates) {
    // With no users of the fine time, GetTime reads the coarse source, which moves in steps of
    // 655, a hundred a second.
    fineTimeUsers = 0;
    int32_t t0 = GetTime();
    EXPECT_EQ(t0 % 655, 0);
    Wait(2000);  // two simulated seconds
    int32_t coarse = GetTime() - t0;
    // Two steps of tolerance cover the clock standing anywhere within a step at either reading.
    EXPECT_NEAR(coarse, 2 * 65500, 2 * 655);
    EXPECT_EQ(coarse % 655, 0);

    fineTimeUsers = 1;
    // Read again after the switch, so that both ends of the difference come from the same source.
    t0 = GetTime();
    Wait(2000);
    EXPECT_NEAR(GetTime() - t0, 2 * 65543, 200);
    fineTimeUsers = 0;
}

TEST(Random, IsTheCommonLinearCongruentialGenerator) {
    SeedRandom(1);
    // The usual step 1 * 1103515245 + 12345 gives 1103527590, and dropping the low 16 bits leaves
    // 16838.
    EXPECT_EQ(Random(), 16838);
    EXPECT_EQ(Random(), 5758);
    EXPECT_EQ(Random(), 10113);
    EXPECT_EQ(Random(), 17515);
}

TEST(Quotation, EveryIndexHasFourOfTheSixtyEightResidues) {
    int hits[QUOTATIONS] = {};
    // With 68 residues and four hits for each index, the test also fixes the number of quotations
    // at 17.
    for (int r = 0; r < 68; ++r) {
        const int i = QuotationIndex(r);
        // These must stop the test, since the index is used on the array right after.
        ASSERT_GE(i, 0);
        ASSERT_LT(i, QUOTATIONS);
        ++hits[i];
    }
    for (int h : hits) EXPECT_EQ(h, 4);

    // A fixed seed makes the draws repeatable. 10000 of them give each quotation about 588 hits,
    // and the raw numbers also show that values above 67 are accepted.
    SeedRandom(12345);
    int seen[QUOTATIONS] = {};
    for (int n = 0; n < 10000; ++n) {
        const int i = QuotationIndex(Random());
        ASSERT_GE(i, 0);
        ASSERT_LT(i, QUOTATIONS);
        ++seen[i];
    }
    for (int s : seen) EXPECT_GT(s, 0);
}

TEST(Quotation, TableHasTheStatedForm) {
    int withBreak = 0;
    int withNote = 0;
    for (const char* q : quotationTable) {
        const std::string text(q);
        EXPECT_GE(text.size(), 21u) << text;
        EXPECT_LE(text.size(), 127u) << text;
        EXPECT_EQ(text.back(), '"') << text;
        if (text.front() == '(') {
            ++withNote;
            // A quotation with a leading note must close it and open the quoted text right after
            // one blank.
            EXPECT_NE(text.find(") \""), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.front(), '"') << text;
        }
        const auto breaks = std::count(text.begin(), text.end(), '\n');
        EXPECT_LE(breaks, 1) << text;
        // With at most one break in each text, the sum of breaks is also the number of quotations
        // that have one.
        withBreak += static_cast<int>(breaks);
    }
    EXPECT_EQ(withNote, 1);
    EXPECT_EQ(withBreak, 5);
}

}  // namespace
