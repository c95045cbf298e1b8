// The program's icon for the desktop: the show's look in a square, a framed mountain
// photograph on the night-blue screen with the gold arrow of the next button, painted
// afresh at every size so small icons stay crisp instead of being scaled down.
#pragma once

#include <string>

#include "pixels.h"

inline constexpr int KW3_ICON_SIZES[] = {16, 22, 24, 32, 48, 64, 128, 256};

pixels_c AppIcon(int size);

// 8-bit RGBA PNG. Throws std::runtime_error when the file cannot be written.
void WritePNG(const std::string& path, const pixels_c& p);
