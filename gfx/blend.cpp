#include "gfx/blend.h"

#include <cstring>
#include <new>

#include "base/errorlog.h"
#include "gfx/image.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define KW3_AVX2 __attribute__((target("avx2")))
#define KW3_AVX512 __attribute__((target("avx512f,avx512bw")))
#endif

uint8_t* blendTable = nullptr;
int16_t* fadeTable = nullptr;

namespace {

uint8_t* blendBlock = nullptr;

// The vector fade computes b + trunc(k * (a - b) / 256) instead of looking entries up, so it
// may run only while fadeTable is, in its low bytes, the straight fade of some k. The factor
// FillFadeTable last filled it with says so, until someone writes the table by other means
// and says that with FadeTableWritten: a mark, not a comparison of 1 KB on every row.
int32_t fadeFactor = -1;  // -1: the table may be anything

#if defined(KW3_AVX2)

// Eight pixels of the fade: b + trunc(k * (a - b) / 256) in every byte, alpha included
// (the caller keeps the destination's). factorHigh holds k << 8 in every 16-bit lane.
KW3_AVX2 inline __m256i Fade8(__m256i va, __m256i vb, __m256i factorHigh) {
    const __m256i zero = _mm256_setzero_si256();
    // Truncation towards zero: scale |a - b| and put the sign back afterwards.
    const __m256i low = _mm256_min_epu8(va, vb);
    const __m256i diff = _mm256_sub_epi8(_mm256_max_epu8(va, vb), low);
    const __m256i down = _mm256_cmpeq_epi8(low, va);  // all ones where a <= b
    // (|a - b| * k) >> 8 as the high half of |a - b| * (k << 8), on the bytes widened to 16
    // bits; the widening and the packing work within 128-bit lanes, so the bytes come back
    // in their places. Masking even and odd bytes instead costs one more instruction, and
    // the fade is bound by its instructions, not by the memory it reads.
    const __m256i low16 = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(diff, zero), factorHigh);
    const __m256i high16 = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(diff, zero), factorHigh);
    const __m256i q = _mm256_packus_epi16(low16, high16);
    // b - q where a <= b, b + q elsewhere: with s all ones, ((b ^ s) + q) ^ s = b - q.
    return _mm256_xor_si256(_mm256_add_epi8(_mm256_xor_si256(vb, down), q), down);
}

KW3_AVX2 int32_t CrossFadeAvx2(int32_t count, const uint8_t* a, const uint8_t* b, uint8_t* out,
                               int32_t k) {
    const __m256i factorHigh = _mm256_set1_epi16(static_cast<int16_t>(k << 8));
    const __m256i rgbBits = _mm256_set1_epi32(0x00FFFFFF);
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 4 * i));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 4 * i + 32));
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 4 * i));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 4 * i + 32));
        const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + 4 * i));
        const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + 4 * i + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i),
                            _mm256_blendv_epi8(d0, Fade8(a0, b0, factorHigh), rgbBits));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i + 32),
                            _mm256_blendv_epi8(d1, Fade8(a1, b1, factorHigh), rgbBits));
    }
    for (; i + 8 <= count; i += 8) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 4 * i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 4 * i));
        const __m256i vd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + 4 * i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i),
                            _mm256_blendv_epi8(vd, Fade8(va, vb, factorHigh), rgbBits));
    }
    return i;
}

// Sixteen pixels of the fade below; the alpha bytes are left to the caller's store mask.
KW3_AVX512 inline __m512i Fade16(__m512i va, __m512i vb, __m512i factor, __m512i factorHigh) {
    const __m512i evenBytes = _mm512_set1_epi16(0x00FF);
    const __m512i oddBytes = _mm512_set1_epi16(static_cast<int16_t>(0xFF00));
    const __m512i low = _mm512_min_epu8(va, vb);
    const __m512i diff = _mm512_sub_epi8(_mm512_max_epu8(va, vb), low);
    const __mmask64 down = _mm512_cmpeq_epi8_mask(low, va);  // a <= b
    const __m512i even = _mm512_mulhi_epu16(_mm512_and_si512(diff, evenBytes), factorHigh);
    const __m512i odd =
        _mm512_slli_epi16(_mm512_mulhi_epu16(_mm512_and_si512(diff, oddBytes), factor), 8);
    const __m512i q = _mm512_or_si512(even, odd);
    return _mm512_mask_sub_epi8(_mm512_add_epi8(vb, q), down, vb, q);
}

// The same fade 16 pixels at a time, the last few under a mask, so a row is one call; the
// store leaves the alpha bytes alone, so the destination is not read.
KW3_AVX512 void CrossFadeAvx512(int32_t count, const uint8_t* a, const uint8_t* b, uint8_t* out,
                                int32_t k) {
    const __m512i factor = _mm512_set1_epi16(static_cast<int16_t>(k));
    const __m512i factorHigh = _mm512_set1_epi16(static_cast<int16_t>(k << 8));
    const __mmask64 rgb = 0x7777777777777777ull;
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i va = _mm512_loadu_si512(a + 4 * i);
        const __m512i vb = _mm512_loadu_si512(b + 4 * i);
        _mm512_mask_storeu_epi8(out + 4 * i, rgb, Fade16(va, vb, factor, factorHigh));
    }
    if (i < count) {
        const __mmask64 left = (uint64_t{1} << (4 * (count - i))) - 1;
        const __m512i va = _mm512_maskz_loadu_epi8(left, a + 4 * i);
        const __m512i vb = _mm512_maskz_loadu_epi8(left, b + 4 * i);
        _mm512_mask_storeu_epi8(out + 4 * i, rgb & left, Fade16(va, vb, factor, factorHigh));
    }
}

const bool hasAvx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
bool wideFades = hasAvx512;

#endif  // KW3_AVX2

}  // namespace

void InitBlendTables() {
    if (!blendBlock) {
        blendBlock = new (std::nothrow) uint8_t[BLEND_BLOCK_SIZE];
        if (!blendBlock) {
            ReportError(ERR_FATAL, "InitBlendTables()", "not enough memory for the blend tables");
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
            ReportError(ERR_FATAL, "InitBlendTables()", "not enough memory for the blend tables");
            return;
        }
        std::memset(fadeTable, 0, FADE_TABLE_ENTRIES * sizeof(int16_t));
        fadeFactor = 0;
    }
}

void FreeBlendTables() {
    delete[] blendBlock;
    blendBlock = nullptr;
    blendTable = nullptr;
    delete[] fadeTable;
    fadeTable = nullptr;
    fadeFactor = -1;
}

bool UseWideFades(bool wanted) {
#if defined(KW3_AVX2)
    wideFades = wanted && hasAvx512;
    return wideFades;
#else
    (void)wanted;
    return false;
#endif
}

const char* CrossFadeKernel() {
#if defined(KW3_AVX2)
    if (VectorRowsEnabled()) return wideFades ? "avx512" : "avx2";
#endif
    return "plain";
}

void FadeTableWritten() {
    fadeFactor = -1;
}

void FillFadeTable(int32_t k) {
    if (!fadeTable) return;
    for (int32_t d = -256; d < 256; ++d) {
        // C++ division already truncates towards zero.
        fadeTable[d & 0x1FF] = static_cast<int16_t>(k * d / 256);
    }
    fadeFactor = k >= 0 && k <= 255 ? k : -1;
}

void CrossFadeRow(int32_t count, const void* rowA, const void* rowB, void* dst) {
    const uint8_t* a = static_cast<const uint8_t*>(rowA);
    const uint8_t* b = static_cast<const uint8_t*>(rowB);
    uint8_t* out = static_cast<uint8_t*>(dst);
    int32_t i = 0;
#if defined(KW3_AVX2)
    const int32_t k = fadeFactor;
    if (k >= 0 && count >= 8 && VectorRowsEnabled()) {
        if (wideFades) {
            CrossFadeAvx512(count, a, b, out, k);
            return;
        }
        i = CrossFadeAvx2(count, a, b, out, k);
        a += 4 * i;
        b += 4 * i;
        out += 4 * i;
    }
#endif
    for (; i < count; ++i, a += 4, b += 4, out += 4) {
        for (int c = 0; c < 3; ++c) {
            out[c] = static_cast<uint8_t>(b[c] + fadeTable[(a[c] - b[c]) & 0x1FF]);
        }
    }
}
