// Seeded randomness for the generator: a counter-based generator for sequences and a hash
// for noise that is a pure function of its coordinates.
#pragma once

#include <cmath>
#include <cstdint>

// Adds an odd constant, then alternates xor-shifts with multiplications by odd numbers. Each of
// these steps can be undone, so two different inputs never give the same output, and neighbouring
// counter values still come out unrelated.
inline uint64_t Mix64(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The whole state is one counter, so the sequence depends on the seed and on how many draws came
// before. An extra draw anywhere shifts every later one.
class random_c {
  public:
    explicit random_c(uint64_t seed) : state(Mix64(seed ^ 0x4B57334B57334B57ull)) {}
    uint64_t Next() { return Mix64(state++); }
    // [0, 1)
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    // Both ends are included: Int(15, 70) scales Unit() by 56, and as Unit() stays below 1 the
    // result stops at 70.
    int Int(int lo, int hi) { return lo + static_cast<int>(Unit() * (hi - lo + 1)); }
    bool Chance(double p) { return Unit() < p; }
    // Roughly normal, mean 0, deviation 1.
    double Gauss() { return (Unit() + Unit() + Unit() + Unit() - 2.0) * 1.7320508075688772; }

  private:
    uint64_t state;
};

// [0, 1) for a lattice point.
inline double Hash2(uint64_t seed, int64_t x, int64_t y) {
    uint64_t h = Mix64(seed ^ Mix64(static_cast<uint64_t>(x) * 0x632BE59BD9B4E019ull ^
                                    static_cast<uint64_t>(y) * 0x85157AF5ull));
    return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

// Smoothly interpolated lattice noise, [0, 1).
inline double Noise2(uint64_t seed, double x, double y) {
    double fx = std::floor(x), fy = std::floor(y);
    int64_t ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
    double tx = x - fx, ty = y - fy;
    // The smoothstep weight is flat at 0 and 1, so neighbouring cells meet without a crease.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    double a = Hash2(seed, ix, iy), b = Hash2(seed, ix + 1, iy);
    double c = Hash2(seed, ix, iy + 1), d = Hash2(seed, ix + 1, iy + 1);
    double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

inline double Noise1(uint64_t seed, double x) {
    // At y = 0.5 the weight is one half, which gives the mean of lattice rows 0 and 1.
    return Noise2(seed, x, 0.5);
}

// Several octaves of noise, [0, 1).
inline double Fractal2(uint64_t seed, double x, double y, int octaves) {
    double sum = 0, weight = 0, amp = 1;
    for (int o = 0; o < octaves; ++o) {
        // Each octave has its own seed, and the factor 2.03 keeps the lattices from lining up.
        sum += amp * Noise2(seed + o * 7919u, x, y);
        weight += amp;
        amp *= 0.5;
        x *= 2.03;
        y *= 2.03;
    }
    // Dividing by the summed weights keeps the range; three octaves weigh 1.75. At least one
    // octave is needed.
    return sum / weight;
}

inline double Fractal1(uint64_t seed, double x, int octaves) {
    return Fractal2(seed, x, 0.5, octaves);
}
