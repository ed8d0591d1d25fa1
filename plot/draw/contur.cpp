#include "contur.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "rt/array.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/freefmt.h"

float ten_pow(int n) {
    unsigned m = n < 0 ? 0u - unsigned(n) : unsigned(n);
    float a = 10.0f;
    float r = (m & 1u) ? a : 1.0f;
    while (m >>= 1) {
        a = a * a;
        if (m & 1u) r = r * a;
    }
    return n < 0 ? 1.0f / r : r;
}

int int_sat(float x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0f) return INT_MAX;
    if (x <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(x);
}

// Levels closer than one step of 32-bit reals at the field's largest
// magnitude fall together; a field whose automatic interval is that small
// is constant but for rounding (a constant field smoothed or averaged).
// An interval of a step or more keeps its levels apart.
bool interval_within_rounding(float amn, float amx, float c) {
    const float big = std::max(std::fabs(amn), std::fabs(amx));
    return !(c >= FLT_MIN) || c < std::nextafter(big, INFINITY) - big;
}

void constant_field_line(float amx) {
    rt::fmt_write(6, "(//' field to be contoured is constant ...',1p,e13.5)", {amx});
}

namespace {

struct Scan {
    float amn, amx;
    int imn, jmn, imx, jmx;
};

typedef float v4 __attribute__((vector_size(16)));
typedef std::int32_t i4 __attribute__((vector_size(16)));
typedef float v8 __attribute__((vector_size(32)));
typedef std::int32_t i8 __attribute__((vector_size(32)));

// The least and greatest value of rows 1..jj (ii points each) of at, the
// points without a value passed over: two pairs of vector lanes keep a
// running minimum and maximum each, a lane taking a value only where it is
// greater (smaller), so that NaN never enters; the rest of a row one point
// at a time. amn and amx come in as the values to beat.
template <class V, class I>
__attribute__((always_inline)) inline void value_range(const rt::View2<const float>& at, int ii, int jj, float& amn,
                                                       float& amx) {
    constexpr int L = sizeof(V) / sizeof(float);
    V vflag, vhalf, vmx0, vmn0;
    for (int l = 0; l < L; ++l) vflag[l] = rt::flag, vhalf[l] = rt::spval_half, vmx0[l] = amx, vmn0[l] = amn;
    V vmx1 = vmx0, vmn1 = vmn0;
    for (int j = 1; j <= jj; ++j) {
        const float* row = &at(1, j);
        int i = 0;
        for (; i + 2 * L <= ii; i += 2 * L) {
            V a, b;
            std::memcpy(&a, row + i, sizeof a);
            std::memcpy(&b, row + i + L, sizeof b);
            const I va = (a != vflag) & (a <= vhalf), vb = (b != vflag) & (b <= vhalf);
            vmx0 = (va & (a > vmx0)) ? a : vmx0;
            vmn0 = (va & (a < vmn0)) ? a : vmn0;
            vmx1 = (vb & (b > vmx1)) ? b : vmx1;
            vmn1 = (vb & (b < vmn1)) ? b : vmn1;
        }
        for (; i < ii; ++i) {
            const float a = row[i];
            const bool skip = rt::no_value(a);
            amx = !skip && a > amx ? a : amx;
            amn = !skip && a < amn ? a : amn;
        }
    }
    for (int l = 0; l < L; ++l) {
        amx = vmx0[l] > amx ? vmx0[l] : amx;
        amx = vmx1[l] > amx ? vmx1[l] : amx;
        amn = vmn0[l] < amn ? vmn0[l] : amn;
        amn = vmn1[l] < amn ? vmn1[l] : amn;
    }
}

__attribute__((target("avx2"))) void value_range_avx2(const rt::View2<const float>& at, int ii, int jj, float& amn,
                                                      float& amx) {
    value_range<v8, i8>(at, ii, jj, amn, amx);
}

// Where the points of row(1..ilimit-1) that may hold amn or amx begin:
// blocks of vector lanes without either value are passed over.
template <class V, class I>
__attribute__((always_inline)) inline int first_hit(const float* row, int ilimit, float amn, float amx) {
    constexpr int L = sizeof(V) / sizeof(float);
    V vamx, vamn;
    for (int l = 0; l < L; ++l) vamx[l] = amx, vamn[l] = amn;
    int i0 = 1;
    for (; i0 + L <= ilimit; i0 += L) {
        V a;
        std::memcpy(&a, row + i0 - 1, sizeof a);
        const I hit = (a == vamx) | (a == vamn);
        std::uint64_t w[sizeof hit / 8];
        std::memcpy(w, &hit, sizeof hit);
        std::uint64_t any = 0;
        for (std::uint64_t x : w) any |= x;
        if (any) break;
    }
    return i0;
}

__attribute__((target("avx2"))) int first_hit_avx2(const float* row, int ilimit, float amn, float amx) {
    return first_hit<v8, i8>(row, ilimit, amn, amx);
}

// The range of the points with a value and where it lies: the first point
// (i before j, as the range line names it) that holds the minimum or the
// maximum. The field is read in memory order: once for the two values, then
// for the first point of each.
Scan scan(const float* array, int idim, int ii, int jj) {
    Scan s{1e25f, -1e25f, -1, -1, -1, -1};
    const rt::View2<const float> at(array, idim, jj);
    float amn = s.amn, amx = s.amx;
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        value_range_avx2(at, ii, jj, amn, amx);
    else
        value_range<v4, i4>(at, ii, jj, amn, amx);
    // A point holds the extreme when it compares equal to it; the one
    // kept is the first in i-major order, whose value (and so the sign of
    // a zero) is the range's.
    const bool has_max = amx > s.amx, has_min = amn < s.amn;
    int imx = ii + 1, jmx = -1, imn = ii + 1, jmn = -1;
    if (has_max || has_min)
        for (int j = 1; j <= jj; ++j) {
            const float* row = &at(1, j);
            const int ilimit = std::min(std::max(imx, imn), ii + 1);
            const int i0 = avx2 ? first_hit_avx2(row, ilimit, amn, amx) : first_hit<v4, i4>(row, ilimit, amn, amx);
            for (int i = i0; i < ilimit; ++i) {
                const float a = row[i - 1];
                if (rt::no_value(a)) continue;
                if (has_max && i < imx && a == amx) {
                    imx = i;
                    jmx = j;
                }
                if (has_min && i < imn && a == amn) {
                    imn = i;
                    jmn = j;
                }
            }
        }
    if (has_max) {
        s.amx = at(imx, jmx);
        s.imx = imx;
        s.jmx = jmx;
    }
    if (has_min) {
        s.amn = at(imn, jmn);
        s.imn = imn;
        s.jmn = jmn;
    }
    conrng.amn = s.amn;
    conrng.amx = s.amx;
    return s;
}

void range_line(const Scan& s, float c, int n) {
    rt::fmt_write(6, "(a,1p,e9.2,a,2i5,a,e9.2,a,2i5,a,e9.2,i5)",
                  {"min ", s.amn, " at", s.imn, s.jmn, "  max ", s.amx, " at", s.imx, s.jmx, "  intvl.,lines ", c, n});
}

void constant_line(const Scan& s) { constant_field_line(s.amx); }

// The first power of ten of the search: 10**int(log10(r/d) - 2), or 0 when
// the exponent is out of reach.
float start_interval(float r, float d) {
    const float e = std::log10(r / d) - 2.0f;
    if (!rt::int_convertible(e)) return 0.0f;
    return ten_pow(static_cast<int>(e));
}

}  // namespace

float contur(const float* array, int idim, int ii, int jj, float given) {
    const Scan s = scan(array, idim, ii, jj);
    if (!(s.amx > s.amn)) {
        constant_line(s);
        return 0.0f;
    }
    const float r = s.amx - s.amn;
    if (!std::isfinite(r)) {
        // A range beyond single precision (infinite values): no interval.
        range_line(s, 0.0f, 0);
        return 0.0f;
    }
    float c = start_interval(r, 22.0f);
    if (!std::isfinite(c)) {
        range_line(s, 0.0f, 0);
        return 0.0f;
    }
    int n = c > 0.0f ? int_sat(r / c) : 0;
    while (c > 0.0f && n >= 22) {
        c = 2.0f * c;
        n = int_sat(r / c);
        if (n < 22) break;
        c = 2.5f * c;
        n = int_sat(r / c);
        if (n < 22) break;
        c = 2.0f * c;
        n = int_sat(r / c);
    }
    if (given == 0.0f && interval_within_rounding(s.amn, s.amx, c)) {
        constant_line(s);
        return 0.0f;
    }
    range_line(s, c, n);
    return c;
}

float contur_colors(const float* array, int idim, int ii, int jj, int maxnum) {
    if (maxnum < 1) {
        rt::fmt_write(6, "(a,i6,a)", {"warning - contur_colors palette size", maxnum, " taken as 1"});
        maxnum = 1;
    }
    const Scan s = scan(array, idim, ii, jj);
    if (!(s.amx > s.amn)) {
        constant_line(s);
        return 0.0f;
    }
    const float r = s.amx - s.amn;
    if (!std::isfinite(r)) {
        range_line(s, 0.0f, 0);
        return 0.0f;
    }
    float c = start_interval(r, float(maxnum));
    if (!std::isfinite(c)) {
        range_line(s, 0.0f, 0);
        return 0.0f;
    }
    // The steps of the search, logged once it is known that the field has
    // an interval (a goto mark after every third step).
    struct Step {
        float c;
        bool mark;
    };
    std::vector<Step> steps{{c, false}};
    const int limit = (3 * maxnum) / 2;
    int n = c > 0.0f ? int_sat(r / c) : 0;
    while (c > 0.0f && n >= limit) {
        c = 2.0f * c;
        steps.push_back({c, false});
        n = int_sat(r / c);
        if (n < limit) break;
        c = 2.5f * c;
        steps.push_back({c, false});
        n = int_sat(r / c);
        if (n < limit) break;
        c = 2.0f * c;
        steps.push_back({c, true});
        n = int_sat(r / c);
    }
    if (interval_within_rounding(s.amn, s.amx, c)) {
        constant_line(s);
        return 0.0f;
    }
    for (const Step& step : steps) {
        rt::free_write(6, {"cc = ", step.c});
        if (step.mark) rt::free_write(6, {"cc - goto 4"});
    }
    range_line(s, c, n);
    return c;
}

