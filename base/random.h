// The common linear congruential generator: the exit text's quotation and the intro's
// noise map draw from it.
#pragma once

#include <cstdint>

void SeedRandom(uint32_t seed);
// 0 to 32767.
int Random();
