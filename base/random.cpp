#include "base/random.h"

namespace {
// Never seeded before the intro, so the noise map is the same on every run.
uint32_t randomState = 1;
}  // namespace

void SeedRandom(uint32_t seed) { randomState = seed; }

int Random() {
    randomState = randomState * 1103515245u + 12345u;
    return static_cast<int>((randomState >> 16) & 0x7FFF);
}
