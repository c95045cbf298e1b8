#include "report/gag.h"

#include <cstring>

void GagPictureName(int32_t i, char* name) {
    std::memcpy(name, GAG_TEMPLATE, sizeof(GAG_TEMPLATE));
    name[4] = static_cast<char>('0' + i);
}

int32_t GagFrame(int32_t e8) {
    // Held in 64 bits: the magnitude of the most negative reading does not fit in 32.
    const int64_t magnitude = e8 < 0 ? -static_cast<int64_t>(e8) : e8;
    return static_cast<int32_t>(magnitude % 3);
}

void GagScreen() {}
