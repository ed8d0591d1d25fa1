#include "contur.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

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

namespace {

struct Scan {
    float amn, amx;
    int imn, jmn, imx, jmx;
};

// The range of the points with a value and where it lies: the first point
// (i before j, as the range line names it) that holds the minimum or the
// maximum. The field is read in memory order: once for the two values, then
// for the first point of each.
Scan scan(const float* array, int idim, int ii, int jj) {
    Scan s{1e25f, -1e25f, -1, -1, -1, -1};
    const rt::View2<const float> at(array, idim, jj);
    auto no_value = [](float a) { return a == rt::flag || a > rt::spval_half; };
    // Four lanes keep a running minimum and maximum each; a lane takes a
    // value only where it is greater (smaller), so NaN never enters.
    typedef float v4 __attribute__((vector_size(16)));
    typedef std::int32_t i4 __attribute__((vector_size(16)));
    const v4 vflag = {rt::flag, rt::flag, rt::flag, rt::flag};
    const v4 vhalf = {rt::spval_half, rt::spval_half, rt::spval_half, rt::spval_half};
    v4 vmx = {s.amx, s.amx, s.amx, s.amx}, vmn = {s.amn, s.amn, s.amn, s.amn};
    float amn = s.amn, amx = s.amx;
    for (int j = 1; j <= jj; ++j) {
        const float* row = &at(1, j);
        int i = 0;
        for (; i + 4 <= ii; i += 4) {
            v4 a;
            std::memcpy(&a, row + i, 16);
            const i4 valid = (a != vflag) & (a <= vhalf);
            vmx = (valid & (a > vmx)) ? a : vmx;
            vmn = (valid & (a < vmn)) ? a : vmn;
        }
        for (; i < ii; ++i) {
            const float a = row[i];
            const bool skip = no_value(a);
            amx = !skip && a > amx ? a : amx;
            amn = !skip && a < amn ? a : amn;
        }
    }
    for (int l = 0; l < 4; ++l) {
        amx = vmx[l] > amx ? vmx[l] : amx;
        amn = vmn[l] < amn ? vmn[l] : amn;
    }
    // A point holds the extreme when it compares equal to it; the one
    // kept is the first in i-major order, whose value (and so the sign of
    // a zero) is the range's.
    const bool has_max = amx > s.amx, has_min = amn < s.amn;
    int imx = ii + 1, jmx = -1, imn = ii + 1, jmn = -1;
    if (has_max || has_min)
        for (int j = 1; j <= jj; ++j) {
            const float* row = &at(1, j);
            const int ilimit = std::min(std::max(imx, imn), ii + 1);
            const v4 vamx = {amx, amx, amx, amx}, vamn = {amn, amn, amn, amn};
            int i0 = 1;  // blocks of four without either extreme are passed over
            for (; i0 + 4 <= ilimit; i0 += 4) {
                v4 a;
                std::memcpy(&a, row + i0 - 1, 16);
                const i4 hit = (a == vamx) | (a == vamn);
                if (hit[0] | hit[1] | hit[2] | hit[3]) break;
            }
            for (int i = i0; i < ilimit; ++i) {
                const float a = row[i - 1];
                if (no_value(a)) continue;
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

void constant_line(const Scan& s) {
    rt::fmt_write(6, "(//' field to be contoured is constant ...',1p,e13.5)", {s.amx});
}

// The first power of ten of the search: 10**int(log10(r/d) - 2), or 0 when
// the exponent is out of reach.
float start_interval(float r, float d) {
    const float e = std::log10(r / d) - 2.0f;
    if (!rt::int_convertible(e)) return 0.0f;
    return ten_pow(static_cast<int>(e));
}

}  // namespace

float contur(const float* array, int idim, int ii, int jj) {
    const Scan s = scan(array, idim, ii, jj);
    if (!(s.amx > s.amn)) {
        constant_line(s);
        return 0.0f;
    }
    const float r = s.amx - s.amn;
    float c = std::isfinite(r) ? start_interval(r, 22.0f) : 0.0f;
    if (!(c > 0.0f) || !std::isfinite(c)) {
        // A range beyond single precision (infinite values): no interval.
        range_line(s, 0.0f, 0);
        return 0.0f;
    }
    int n = int_sat(r / c);
    while (n >= 22) {
        c = 2.0f * c;
        n = int_sat(r / c);
        if (n < 22) break;
        c = 2.5f * c;
        n = int_sat(r / c);
        if (n < 22) break;
        c = 2.0f * c;
        n = int_sat(r / c);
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
    float c = std::isfinite(r) ? start_interval(r, float(maxnum)) : 0.0f;
    if (!(c > 0.0f) || !std::isfinite(c)) {
        range_line(s, 0.0f, 0);
        return 0.0f;
    }
    rt::free_write(6, {"cc = ", c});
    const int limit = (3 * maxnum) / 2;
    int n = int_sat(r / c);
    while (n >= limit) {
        c = 2.0f * c;
        rt::free_write(6, {"cc = ", c});
        n = int_sat(r / c);
        if (n < limit) break;
        c = 2.5f * c;
        rt::free_write(6, {"cc = ", c});
        n = int_sat(r / c);
        if (n < limit) break;
        c = 2.0f * c;
        rt::free_write(6, {"cc = ", c});
        rt::free_write(6, {"cc - goto 4"});
        n = int_sat(r / c);
    }
    range_line(s, c, n);
    return c;
}
