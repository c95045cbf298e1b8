// The outro: the last show screen turns into a blue-grey copy of itself while the credits'
// song starts, the credits scroll up over it, and after a key everything fades to white.
#pragma once

#include <cstdint>

class image_c;

struct credit_t {
    const char* text;
    int32_t x;        // left edge; -1 centres the line on the 640-pixel screen
    int32_t advance;  // lines of 30 pixels below the previous row; 0 shares its line
};

// The compiled show's credits, and the most rows a built report may have.
inline constexpr int32_t CREDITS_ROWS = 30;
inline constexpr int32_t CREDITS_ROW_LIMIT = 200;
// Pixels the opening line must have passed above the top before the scroll stops.
inline constexpr int32_t CREDITS_SCROLL_END = 1500;
// The song under the credits: the third.
inline constexpr int32_t CREDITS_SONG = 2;

extern const credit_t defaultCreditsTable[CREDITS_ROWS];

// The credits the outro scrolls: the compiled ones until a built report replaces them,
// with the scroll end that brings the report's last line to rest at the same row, and
// the number of its song in musicFiles.
extern const credit_t* creditsTable;
extern int32_t creditCount;
extern int32_t creditsScrollEnd;
extern int32_t creditsSong;

// The blue-grey tint, in place: s = (4b + 4g + 2r) / 10 becomes blue s, green and red s / 2,
// alpha 0.
void TintRow(int32_t count, uint8_t* pixels);

// The column of a credits row whose text is width pixels wide.
int32_t CreditX(const credit_t& row, int32_t width);
// The distance of every row's line below the opening line, in table order.
void CreditOffsets(int32_t offsets[CREDITS_ROW_LIMIT]);
// The scroll end that leaves the last of count rows at row 240, the middle of the screen,
// when the scroll stops.
int32_t CreditsScrollEnd(const credit_t* rows, int32_t count);
// The top row of the screen at which the opening line stands e pixels into the scroll.
inline int32_t CreditsBase(int32_t e) {
    return 480 - e;
}

// The player volume while the picture fades to white, for the fade's k (0..255).
inline int32_t WhiteFadeVolume(int32_t k) {
    return 63 - k / 4;
}

// One step of a full-screen cross-fade: every colour byte of back becomes
// b + k * (a - b) / 256. a, b and back are 640 x 480.
void CrossFadeScreen(int32_t k, const image_c& a, const image_c& b, image_c& back);

void PlayOutro();
