// Small pictures and helpers shared by the graphics tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/blend.h"
#include "gfx/image.h"

inline void NeedBlendTables() {
    if (!blendTable) InitBlendTables();
}

inline uint32_t PixelAt(const surface_c& s, int x, int y) {
    uint32_t v;
    std::memcpy(&v, s.pixels + (static_cast<size_t>(y) * s.width + x) * 4, 4);
    return v;
}

inline void SetPixel(surface_c& s, int x, int y, uint32_t v) {
    std::memcpy(s.pixels + (static_cast<size_t>(y) * s.width + x) * 4, &v, 4);
}

inline void Fill(surface_c& s, uint32_t v) {
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) SetPixel(s, x, y, v);
}

// Runs body once over the vector rows (where the processor has them) and once over the
// plain loops; both must give the defined results.
template <class Body>
void ForEachRowMode(Body body) {
    const bool before = VectorRowsEnabled();
    for (const bool vector : {true, false}) {
        const bool active = UseVectorRows(vector);
        SCOPED_TRACE(active ? "vector rows" : "plain rows");
        body();
    }
    UseVectorRows(before);
}
