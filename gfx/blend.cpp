#include "gfx/blend.h"

#include <cstring>
#include <new>

#include "app/errorlog.h"

uint8_t* blendTable = nullptr;
int16_t* fadeTable = nullptr;

namespace {

uint8_t* blendBlock = nullptr;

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
    for (int32_t i = 0; i < count; ++i, a += 4, b += 4, out += 4) {
        for (int c = 0; c < 3; ++c) {
            out[c] = static_cast<uint8_t>(b[c] + fadeTable[(a[c] - b[c]) & 0x1FF]);
        }
    }
}
