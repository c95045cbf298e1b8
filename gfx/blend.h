// The look-up tables behind alpha blending and cross-fades.
#pragma once

#include <cstdint>

inline constexpr int32_t BLEND_BLOCK_SIZE = 131072;
inline constexpr int32_t BLEND_TABLE_SIZE = 65536;
inline constexpr int32_t FADE_TABLE_ENTRIES = 512;

// Entry a * 256 + b holds (a * b) >> 8. The table starts on a 64 KB boundary inside a
// 128 KB block, so an entry's address is the base with its low 16 bits replaced.
extern uint8_t* blendTable;

// Indexed by a difference d (-256..255) as d & 0x1FF: k * d / 256 truncated towards zero
// for the current fade factor k. Rewritten by every fade step; only the low byte of an
// entry is used.
extern int16_t* fadeTable;

// Allocates and fills blendTable and allocates fadeTable. Out of memory is fatal: the
// start-up looks at the log before it goes on.
void InitBlendTables();
// Releases the block and the fade table; safe to call when nothing was allocated.
void FreeBlendTables();

// Fills fadeTable for the fade factor k (0..255) and remembers k, which lets CrossFadeRow
// compute the fade instead of looking every byte up.
void FillFadeTable(int32_t k);
// Whoever writes fadeTable other than through FillFadeTable calls this afterwards, so that
// CrossFadeRow honours every entry as written.
void FadeTableWritten();
// For tests and benchmarks: lets the 512-bit fade run where the processor has it (the
// default) or not, so that the 256-bit one can be checked too. True when it will run.
bool UseWideFades(bool wanted);
// The kernel a row of 8 or more pixels after FillFadeTable goes through as things stand:
// "avx512", "avx2" or "plain".
const char* CrossFadeKernel();

// For count (>= 1) pixels of 32 bits: destination = B + the fade of (A - B) for blue, green
// and red; the destination's alpha byte is left as it was.
void CrossFadeRow(int32_t count, const void* rowA, const void* rowB, void* dst);
