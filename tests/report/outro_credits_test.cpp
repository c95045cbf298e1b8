// The outro's arithmetic: the tint and the credits' layout (the volume of the last fade is
// watched in the run of the outro).
#include <gtest/gtest.h>

#include <cstring>

#include "report/outro.h"

namespace {

TEST(OutroTint, GreyTurnsBlueGreyAndAlphaGoesToZero) {
    struct Case {
        uint8_t b, g, r, a;
        uint8_t outB, outG, outR;
    } cases[] = {
        {100, 100, 100, 255, 100, 50, 50},
        {255, 255, 255, 255, 255, 127, 127},
        {0, 0, 0, 0, 0, 0, 0},
        {10, 20, 30, 7, 18, 9, 9},  // (40 + 80 + 60) / 10: blue and green weigh twice red
        {0, 0, 255, 255, 51, 25, 25},
    };
    uint8_t row[sizeof(cases) / sizeof(cases[0]) * 4];
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        const uint8_t px[4] = {c.b, c.g, c.r, c.a};
        std::memcpy(row + i * 4, px, 4);
    }
    TintRow(sizeof(cases) / sizeof(cases[0]), row);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(row[i * 4 + 0], c.outB) << "case " << i;
        EXPECT_EQ(row[i * 4 + 1], c.outG) << "case " << i;
        EXPECT_EQ(row[i * 4 + 2], c.outR) << "case " << i;
        EXPECT_EQ(row[i * 4 + 3], 0) << "case " << i;
    }
}

TEST(CreditsLayout, CentresLinesAndKeepsTheThanksInTwoColumns) {
    EXPECT_EQ(CreditX(creditsTable[0], 200), 220);
    EXPECT_EQ(CreditX(creditsTable[0], 201), 219);  // (640 - 201) / 2 truncates
    EXPECT_EQ(CreditX(creditsTable[0], 700), -30);  // wider than the screen: starts left of it

    int32_t offsets[CREDITS_ROW_LIMIT];
    CreditOffsets(offsets);
    EXPECT_EQ(offsets[0], 0);
    for (const int row : {6, 8}) {
        EXPECT_EQ(offsets[row], offsets[row - 1]) << "row " << row << " shares its line";
        EXPECT_EQ(CreditX(creditsTable[row], 50), 200);
        EXPECT_EQ(CreditX(creditsTable[row - 1], 50), 100);
    }
    EXPECT_EQ(offsets[7] - offsets[5], 30);
    EXPECT_EQ(offsets[28], 990);
    EXPECT_EQ(offsets[29], 1740) << "the closing line lies 750 pixels below the one before";
}

TEST(CreditsLayout, ScrollEndsWithTheClosingLineInTheMiddleOfTheScreen) {
    int32_t offsets[CREDITS_ROW_LIMIT];
    CreditOffsets(offsets);
    // The scroll goes on while -base is below 1500.
    EXPECT_EQ(CreditsBase(0), 480);
    EXPECT_LT(-CreditsBase(1979), CREDITS_SCROLL_END);
    EXPECT_EQ(-CreditsBase(1980), CREDITS_SCROLL_END);
    EXPECT_EQ(CreditsBase(1980) + offsets[CREDITS_ROWS - 1], 240);
}

}  // namespace
