// Fortran's numeric intrinsics with their exact rules: int() truncates
// toward zero, nint() rounds halves away from zero, mod keeps the sign of
// the dividend, sign() transfers the sign of the second argument.
#pragma once

#include <cmath>
#include <cstdint>

namespace rt {

inline int nint(float x) { return static_cast<int>(std::lroundf(x)); }
inline int nint(double x) { return static_cast<int>(std::lround(x)); }
inline int fint(float x) { return static_cast<int>(x); }
inline int fint(double x) { return static_cast<int>(x); }
// nint() and int() of a real with the result kept as a real (no integer
// range to overflow); a zero result is +0, as the integer would be.
inline float nint_real(float x) { return std::round(x) + 0.0f; }
inline float int_real(float x) { return std::trunc(x) + 0.0f; }
inline int mod(int a, int p) { return a % p; }
inline float mod(float a, float p) { return std::fmod(a, p); }
inline double mod(double a, double p) { return std::fmod(a, p); }
inline float sign(float a, float b) { return std::signbit(b) ? -std::fabs(a) : std::fabs(a); }
inline double sign(double a, double b) { return std::signbit(b) ? -std::fabs(a) : std::fabs(a); }
inline int sign(int a, int b) { return b >= 0 ? (a >= 0 ? a : -a) : (a >= 0 ? -a : a); }

// True when x can be converted to a 32-bit integer by nint()/int().
inline bool int_convertible(double x) {
    return std::isfinite(x) && x > -2147483648.5 && x < 2147483647.5;
}

// The data void of array files and archives: 2^100.
constexpr float spval = 0x1p100f;  // bit pattern 0x71800000
// Any value above 2^99 counts as void.
constexpr float spval_half = 0x1p99f;
// Marks the points a plotted array leaves blank.
constexpr float flag = -0.03125f;
// A point without a value: blank (the flag) or the data void.
inline bool no_value(float x) { return x == flag || x > spval_half; }

}  // namespace rt
