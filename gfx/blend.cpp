#include "gfx/blend.h"

#include <cstring>
#include <new>

#include "app/errorlog.h"
#include "gfx/image.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define KW3_AVX2 __attribute__((target("avx2")))
#endif

uint8_t* blendTable = nullptr;
int16_t* fadeTable = nullptr;

namespace {

uint8_t* blendBlock = nullptr;

// The vector fade computes b + trunc(k * (a - b) / 256) instead of looking entries up, so it
// may run only while fadeTable is, in its low bytes, the straight fade of some k. The table
// belongs to the fade's owner and may be rewritten at any time; the last one checked is
// kept so that a fade of many rows checks its table once.
int16_t checkedTable[FADE_TABLE_ENTRIES];
bool checkedValid = false;
int32_t checkedFactor = -1;  // -1: the checked table is not a straight fade

int32_t StraightFadeFactor() {
    if (checkedValid && std::memcmp(checkedTable, fadeTable, sizeof checkedTable) == 0)
        return checkedFactor;
    std::memcpy(checkedTable, fadeTable, sizeof checkedTable);
    checkedValid = true;
    // Entry -256 holds -k exactly.
    const int32_t k = (256 - (fadeTable[256] & 0xFF)) & 0xFF;
    checkedFactor = k;
    for (int32_t d = -256; d < 256; ++d) {
        if (((fadeTable[d & 0x1FF] ^ (k * d / 256)) & 0xFF) != 0) {
            checkedFactor = -1;
            break;
        }
    }
    return checkedFactor;
}

#if defined(KW3_AVX2)

KW3_AVX2 int32_t CrossFadeAvx2(int32_t count, const uint8_t* a, const uint8_t* b, uint8_t* out,
                               int32_t k) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i factor = _mm256_set1_epi16(static_cast<int16_t>(k));
    const __m256i rgbBits = _mm256_set1_epi32(0x00FFFFFF);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 4 * i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 4 * i));
        const __m256i vd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + 4 * i));
        // Truncation towards zero: scale |a - b| and put the sign back afterwards.
        const __m256i low = _mm256_min_epu8(va, vb);
        const __m256i diff = _mm256_sub_epi8(_mm256_max_epu8(va, vb), low);
        const __m256i down = _mm256_cmpeq_epi8(low, va);
        // With |a - b| in the high byte of a 16-bit lane, the high half of the product
        // with k is (|a - b| * k) >> 8.
        const __m256i qLo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, diff), factor);
        const __m256i qHi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, diff), factor);
        const __m256i q = _mm256_packus_epi16(qLo, qHi);
        const __m256i faded =
            _mm256_blendv_epi8(_mm256_add_epi8(vb, q), _mm256_sub_epi8(vb, q), down);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i),
                            _mm256_blendv_epi8(vd, faded, rgbBits));
    }
    return i;
}

#endif  // KW3_AVX2

}  // namespace

void InitBlendTables() {
    if (!blendBlock) {
        blendBlock = new (std::nothrow) uint8_t[BLEND_BLOCK_SIZE];
        if (!blendBlock) {
            ReportError(3, "InitBlendTables()", "not enough memory for the blend tables");
            return;
        }
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(blendBlock);
    const uintptr_t aligned = (start + (BLEND_TABLE_SIZE - 1)) & ~uintptr_t(BLEND_TABLE_SIZE - 1);
    blendTable = blendBlock + (aligned - start);
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) blendTable[a * 256 + b] = static_cast<uint8_t>((a * b) >> 8);
    }
    if (!fadeTable) {
        fadeTable = new (std::nothrow) int16_t[FADE_TABLE_ENTRIES];
        if (!fadeTable) {
            ReportError(3, "InitBlendTables()", "not enough memory for the blend tables");
            return;
        }
        std::memset(fadeTable, 0, FADE_TABLE_ENTRIES * sizeof(int16_t));
    }
}

void FreeBlendTables() {
    delete[] blendBlock;
    blendBlock = nullptr;
    blendTable = nullptr;
    delete[] fadeTable;
    fadeTable = nullptr;
}

void FillFadeTable(int32_t k) {
    if (!fadeTable) return;
    for (int32_t d = -256; d < 256; ++d) {
        // C++ division already truncates towards zero.
        fadeTable[d & 0x1FF] = static_cast<int16_t>(k * d / 256);
    }
}

void CrossFadeRow(int32_t count, const void* rowA, const void* rowB, void* dst) {
    const uint8_t* a = static_cast<const uint8_t*>(rowA);
    const uint8_t* b = static_cast<const uint8_t*>(rowB);
    uint8_t* out = static_cast<uint8_t*>(dst);
    int32_t i = 0;
#if defined(KW3_AVX2)
    if (count >= 8 && VectorRowsEnabled()) {
        const int32_t k = StraightFadeFactor();
        if (k >= 0) {
            i = CrossFadeAvx2(count, a, b, out, k);
            a += 4 * i;
            b += 4 * i;
            out += 4 * i;
        }
    }
#endif
    for (; i < count; ++i, a += 4, b += 4, out += 4) {
        for (int c = 0; c < 3; ++c) {
            out[c] = static_cast<uint8_t>(b[c] + fadeTable[(a[c] - b[c]) & 0x1FF]);
        }
    }
}
