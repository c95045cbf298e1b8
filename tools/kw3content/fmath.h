// Transcendental functions built from IEEE additions, multiplications and divisions only,
// so that every machine computes the same pictures and samples bit for bit; the C
// library's sin and exp differ between implementations in the last place.
#pragma once

#include <cmath>

namespace fm {

constexpr double PI = 3.14159265358979323846;
constexpr double TAU = 2.0 * PI;
constexpr double LN2 = 0.69314718055994530942;

inline double Sin(double x) {
    double k = std::floor(x / TAU + 0.5);
    double r = x - k * TAU;  // [-pi, pi]
    if (r > PI / 2) r = PI - r;
    if (r < -PI / 2) r = -PI - r;
    double r2 = r * r;
    // Taylor series to the 17th power: error below 1e-13 on [-pi/2, pi/2].
    double term = r, sum = r;
    for (int n = 1; n <= 8; ++n) {
        term = -term * r2 / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

inline double Cos(double x) {
    return Sin(x + PI / 2);
}

inline double Exp(double x) {
    if (x < -700) return 0.0;
    if (x > 700) x = 700;
    double k = std::floor(x / LN2 + 0.5);
    double r = x - k * LN2;  // |r| <= ln2 / 2
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 16; ++n) {
        term = term * r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

inline double Pow2(double x) {
    return Exp(x * LN2);
}

inline double Clamp(double v, double lo, double hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline double Mix(double a, double b, double t) {
    return a + (b - a) * t;
}
inline double Smooth(double e0, double e1, double x) {
    double t = Clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace fm
