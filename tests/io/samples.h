// Deterministic sample contents of the kinds the show packs: noise, long runs, text, a
// picture with alpha and a tracker-module-like file.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "io/endian.h"

namespace samples {

inline std::vector<uint8_t> Noise(size_t n, uint32_t seed = 1) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return v;
}

// A pattern of a thousand bytes over and over, one byte changed every 4093: matches of the
// longest length broken now and then at a place that moves through the pattern.
inline std::vector<uint8_t> Repetition(size_t n, uint32_t seed = 3) {
    const std::vector<uint8_t> pattern = Noise(1000, seed);
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = pattern[i % pattern.size()];
    for (size_t i = 4093; i < n; i += 4093) v[i] ^= 0x5A;
    return v;
}

inline std::vector<uint8_t> Runs(size_t n) {
    std::vector<uint8_t> v;
    uint32_t seed = 7;
    while (v.size() < n) {
        seed = seed * 1103515245u + 12345u;
        const size_t len = 1 + (seed >> 16) % 300;
        v.insert(v.end(), std::min(len, n - v.size()), static_cast<uint8_t>(seed >> 24));
    }
    return v;
}

inline std::vector<uint8_t> Text(size_t n) {
    static const char* words[] = {"the ",   "slide ", "show ",  "of ",      "sixty-five ",
                                  "photo ", "and ",   "music ", "heading ", "caption\n"};
    std::vector<uint8_t> v;
    uint32_t seed = 3;
    while (v.size() < n) {
        seed = seed * 1103515245u + 12345u;
        for (const char* w = words[(seed >> 16) % 10]; *w && v.size() < n; ++w) v.push_back(*w);
    }
    return v;
}

// An uncompressed 32-bit TGA: 18-byte header, smooth gradients, a transparent border.
inline std::vector<uint8_t> Picture(int w, int h) {
    std::vector<uint8_t> v(18, 0);
    v[2] = 2;  // uncompressed true colour
    PutLE16(&v[12], static_cast<uint32_t>(w));
    PutLE16(&v[14], static_cast<uint32_t>(h));
    v[16] = 32;
    v[17] = 8;  // eight alpha bits
    const int border = w / 16;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= border && x < w - border && y >= border && y < h - border;
            // Transparent pixels carry no colour, as paint programs save them.
            v.push_back(inside ? static_cast<uint8_t>(x * 255 / w) : 0);
            v.push_back(inside ? static_cast<uint8_t>(y * 255 / h) : 0);
            v.push_back(inside ? static_cast<uint8_t>((x + y) * 127 / (w + h)) : 0);
            v.push_back(inside ? 255 : 0);
        }
    }
    return v;
}

// Header and instrument names, pattern data with repeated rows, then 8-bit samples.
inline std::vector<uint8_t> Module(size_t patterns = 24, size_t sampleBytes = 120000) {
    std::vector<uint8_t> v;
    const std::string title = "kw3 report - chapter song";
    v.insert(v.end(), title.begin(), title.end());
    v.resize(1084, 0);
    for (int i = 0; i < 31; ++i) {
        const std::string name = "instrument " + std::to_string(i);
        std::copy(name.begin(), name.end(), v.begin() + 20 + 30 * i);
    }
    uint32_t seed = 11;
    for (size_t p = 0; p < patterns; ++p) {
        std::vector<uint8_t> row(16);
        for (int r = 0; r < 64; ++r) {
            seed = seed * 1103515245u + 12345u;
            if (r % 4 == 0 || (seed >> 28) == 0) {
                for (auto& b : row) {
                    seed = seed * 1103515245u + 12345u;
                    b = (seed >> 29) == 0 ? static_cast<uint8_t>(seed >> 20) : 0;
                }
            }
            v.insert(v.end(), row.begin(), row.end());
        }
    }
    double phase = 0;
    for (size_t i = 0; i < sampleBytes; ++i) {
        seed = seed * 1103515245u + 12345u;
        phase += 0.05 + 0.02 * ((i / 4000) % 5);
        const double s = 90 * std::sin(phase) + ((seed >> 27) & 7);
        v.push_back(static_cast<uint8_t>(static_cast<int>(s)));
    }
    return v;
}

}  // namespace samples
