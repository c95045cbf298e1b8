// The intro: the first picture emerges in grey from a shrinking horizontal smear, the second
// dissolves in along a wave, and the screen dissolves to black along smoothed noise.
#pragma once

#include <cstdint>

class surface_c;
class image_c;

inline constexpr int32_t INTRO_WIDTH = 640;
inline constexpr int32_t INTRO_HEIGHT = 480;
inline constexpr int32_t INTRO_PIXELS = INTRO_WIDTH * INTRO_HEIGHT;

// The smear runs over picture rows 5 to 474 as one run of pixels.
inline constexpr int32_t SMEAR_FIRST_ROW = 5;
inline constexpr int32_t SMEAR_ROWS = 470;
inline constexpr int32_t SMEAR_RUN = SMEAR_ROWS * INTRO_WIDTH;  // 300800
inline constexpr int32_t SMEAR_MAX_WIDTH = 1600;

// n x 256 bytes, entry k = k / n for the current smear width n. Kept until the program ends.
extern uint8_t* divideTable;

// Builds divideTable for width n (1..1600); does nothing for n <= 0.
void BuildDivideTable(int32_t n);

// The smear width at step a (64 steps a second): a quarter cosine from 1600 down, 1 from
// a = 256 on.
int32_t SmearWidth(int32_t a);

// One smear over a run of 32-bit pixels: dst pixel i gets, in all four bytes,
// divideTable[sum of the blue bytes of src pixels i .. i + n - 1]. Reads count + n - 1 source
// pixels and writes count destination pixels; divideTable must be built for n.
void SmearRun(const uint8_t* src, int32_t count, int32_t n, uint8_t* dst);

// One frame of the smear from picture into back (both 640 x 480): the run of rows 5 to 474,
// written centred at n / 2 from the start of row 5, and the dirty rectangle of those rows.
void SmearFrame(const image_c& picture, image_c& back, int32_t n);

enum dissolvemap_t : int32_t { DISSOLVE_WAVE = 0, DISSOLVE_NOISE = 1 };

// 640 x 480 threshold maps, one byte per screen pixel in row order.
void FillWaveMap(uint8_t* map);
void FillNoiseMap(uint8_t* map);  // draws 307200 numbers from the program's generator
int32_t DissolveStartOffset(dissolvemap_t kind);

// One dissolve pass: every screen pixel whose threshold is at most level becomes 0, or the
// picture's pixel when there is a picture. The screen is taken as 640 x 480 without gaps; a
// picture is used only on a 32-bit screen.
void DissolveStep(const uint8_t* map, int32_t level, surface_c& screen, const image_c* picture);

// Runs one dissolve on the visible screen, one pass per vertical retrace.
void DissolveScreen(dissolvemap_t kind, const image_c* picture);

void PlayIntro();
