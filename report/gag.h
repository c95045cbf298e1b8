// The gag page: three pictures in turn at 8 a second under a blinking caption, until the
// left button is released.
#pragma once

#include <cstdint>

inline constexpr char GAG_TEMPLATE[] = "ryu00.jpg";
inline constexpr char GAG_TOP_TEXT[] = "*NO FEMALE DEVELOPERS*";
inline constexpr char GAG_BOTTOM_TEXT[] = "WATCH THE INTEL DEVELOPERS PRODUCING INTEL PROCESSORS";

// The name of picture i (1..3): the template with its fifth character replaced by the digit.
// name must hold sizeof(GAG_TEMPLATE) bytes.
void GagPictureName(int32_t i, char* name);

// Which picture (0..2) a frame e8 eighths of a second into the page shows.
int32_t GagFrame(int32_t e8);
// Whether the top caption is shown e64 sixty-fourths of a second in: a quarter second off,
// a quarter second on, starting off.
inline bool GagCaptionShown(int32_t e64) {
    return (e64 & 31) > 15;
}

void GagScreen();
