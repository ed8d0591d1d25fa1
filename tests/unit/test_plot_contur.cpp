// Range and interval choice: the interval tables on known ranges, the log
// lines, ties, flag points, constant fields and ranges that are not finite.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "contur.h"
#include "plotfix.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/freefmt.h"

using plotfix::Log;

namespace {

// A field of ni by nj points whose values run linearly from lo at (1,1) to
// hi at (ni,1), constant along j.
std::vector<float> ramp(int ni, int nj, float lo, float hi) {
    std::vector<float> a(std::size_t(ni) * nj);
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i) a[i + std::size_t(j) * ni] = lo + (hi - lo) * float(i) / float(ni - 1);
    return a;
}

TEST(Contur, IntervalTable) {
    struct Case {
        float lo, hi, interval;
        const char* line;
    } cases[] = {
        {0, 100, 5, "min  0.00E+00 at    1    1  max  1.00E+02 at   11    1  intvl.,lines  5.00E+00   20"},
        {0, 695, 50, "min  0.00E+00 at    1    1  max  6.95E+02 at   11    1  intvl.,lines  5.00E+01   13"},
        {-1, 1, 0.1f, "min -1.00E+00 at    1    1  max  1.00E+00 at   11    1  intvl.,lines  1.00E-01   19"},  // 2/c truncates below 20
        {0, 21, 1, "min  0.00E+00 at    1    1  max  2.10E+01 at   11    1  intvl.,lines  1.00E+00   21"},
        {1000, 1022, 2, "min  1.00E+03 at    1    1  max  1.02E+03 at   11    1  intvl.,lines  2.00E+00   11"},
    };
    for (const auto& c : cases) {
        const auto a = ramp(11, 3, c.lo, c.hi);
        Log log;
        const float q = contur(a.data(), 11, 11, 3);
        const auto lines = log.lines();
        EXPECT_FLOAT_EQ(q, c.interval) << c.hi;
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.line);
        EXPECT_EQ(conrng.amn, c.lo);
        EXPECT_EQ(conrng.amx, c.hi);
    }
}

// The range the log names: the first point in i-major order (i outer, j
// inner) holding the minimum or the maximum, points without a value skipped.
struct Ref {
    float amn = 1e25f, amx = -1e25f;
    int imn = -1, jmn = -1, imx = -1, jmx = -1;
};
Ref reference_range(const std::vector<float>& a, int idim, int ii, int jj) {
    Ref r;
    for (int i = 1; i <= ii; ++i)
        for (int j = 1; j <= jj; ++j) {
            const float v = a[(i - 1) + std::size_t(j - 1) * idim];
            if (v == rt::flag || v > rt::spval_half) continue;
            if (v > r.amx) r.amx = v, r.imx = i, r.jmx = j;
            if (v < r.amn) r.amn = v, r.imn = i, r.jmn = j;
        }
    return r;
}

TEST(Contur, RangeIsTheFirstExtremeInIMajorOrder) {
    // Fields of few distinct values (many ties), signed zeros, flags, data
    // voids and NaN, a leading dimension beyond the points scanned; rows
    // of several vector blocks and a part block.
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    const float pool[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.5f, rt::flag, 0x1p100f, std::nanf(""), 3.0f, -2.0f};
    for (int t = 0; t < 400; ++t) {
        const int ii = 1 + int(next() % 71), jj = 1 + int(next() % 17), idim = ii + int(next() % 3);
        float mix[4];
        for (float& m : mix) m = pool[next() % 10];
        std::vector<float> a(std::size_t(idim) * jj);
        for (float& v : a) v = mix[next() % 4];
        const Ref r = reference_range(a, idim, ii, jj);
        Log log;
        contur(a.data(), idim, ii, jj);
        const auto lines = log.lines();
        ASSERT_FALSE(lines.empty());
        if (r.imx < 0 || r.amx == r.amn) continue;  // nothing to range, or the constant-field line
        const std::string want = rt::fmt_string("(a,1p,e9.2,a,2i5,a,e9.2,a,2i5)",
                                                {"min ", r.amn, " at", r.imn, r.jmn, "  max ", r.amx, " at", r.imx, r.jmx});
        const std::string got = lines.back().substr(0, want.size());
        EXPECT_EQ(got, want) << "case " << t;
        EXPECT_EQ(std::signbit(conrng.amn), std::signbit(r.amn)) << "case " << t;
        EXPECT_EQ(std::signbit(conrng.amx), std::signbit(r.amx)) << "case " << t;
        EXPECT_EQ(conrng.amn, r.amn);
        EXPECT_EQ(conrng.amx, r.amx);
    }
}

TEST(ConturColors, IntervalTable) {
    const auto a = ramp(11, 2, 0, 10);
    {
        Log log;
        EXPECT_FLOAT_EQ(contur_colors(a.data(), 11, 11, 2, 20), 0.5f);
        const auto lines = log.lines();
        // c = 0.01, 0.02, 0.05, 0.1 (then the goto line), 0.2, 0.5.
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[0], rt::free_line({"cc = ", 0.01f}));
        EXPECT_EQ(lines[4], rt::free_line({"cc - goto 4"}));
        EXPECT_EQ(lines[7], "min  0.00E+00 at    1    1  max  1.00E+01 at   11    1  intvl.,lines  5.00E-01   20");
    }
    {
        Log log;
        EXPECT_FLOAT_EQ(contur_colors(a.data(), 11, 11, 2, 64), 0.2f);
        EXPECT_EQ(log.lines().back(),
                  "min  0.00E+00 at    1    1  max  1.00E+01 at   11    1  intvl.,lines  2.00E-01   50");
    }
    {
        // maxnum 1: limit 1, so the interval grows past the whole range.
        Log log;
        const float q = contur_colors(a.data(), 11, 11, 2, 1);
        log.lines();
        EXPECT_GT(q, 10.0f);
    }
}

TEST(Contur, PositionsFlagAndConstant) {
    std::vector<float> a(6 * 8, 1.0f);
    auto at = [&](int i, int j) -> float& { return a[(i - 1) + (j - 1) * 6]; };
    at(3, 7) = 9;
    at(5, 2) = 9;          // the same maximum later in i: the first stays
    at(4, 4) = rt::flag;   // skipped
    at(2, 5) = -3;
    Log log;
    contur(a.data(), 6, 6, 8);
    const auto lines = log.lines();
    EXPECT_EQ(lines.at(0).substr(0, 50), "min -3.00E+00 at    2    5  max  9.00E+00 at    3 ");

    // The leading dimension is respected: only 1..2 of each column of 6.
    Log log2;
    const float q = contur(a.data(), 6, 2, 8);
    const auto l2 = log2.lines();
    EXPECT_EQ(conrng.amx, 1.0f);
    EXPECT_EQ(conrng.amn, -3.0f);
    EXPECT_GT(q, 0.0f);

    std::vector<float> c(12, 4.0f);
    Log log3;
    EXPECT_EQ(contur(c.data(), 3, 3, 4), 0.0f);
    const auto l3 = log3.lines();
    ASSERT_EQ(l3.size(), 3u);
    EXPECT_EQ(l3[0], "");
    EXPECT_EQ(l3[1], "");
    EXPECT_EQ(l3[2], " field to be contoured is constant ...  4.00000E+00");

    std::vector<float> f(12, rt::flag);
    Log log4;
    EXPECT_EQ(contur_colors(f.data(), 3, 3, 4, 64), 0.0f);
    EXPECT_EQ(log4.lines().back(), " field to be contoured is constant ... -1.00000E+25");
    EXPECT_EQ(conrng.amn, 1e25f);
    EXPECT_EQ(conrng.amx, -1e25f);
}

TEST(Contur, ConstantButForRounding) {
    // Values a number of steps of 32-bit reals above a base: constant but
    // for rounding (a constant field smoothed) where the interval lies
    // below one step at the field's largest magnitude: no interval, the
    // constant-field line alone (no search steps), the range as scanned;
    // else the interval and its range line. That rule is the automatic
    // interval's: where the caller gives its own interval, only a field
    // without range is constant.
    struct Case {
        float base;
        int steps, maxnum;  // maxnum 0: contur, else contur_colors
        float interval;     // 0: constant
        const char* line;   // the range line, or the start of the constant line
        float given = 0;    // the interval the caller draws with (steps of 32-bit reals at base)
    } cases[] = {
        {35.0f, 1, 0, 0, " field to be contoured is constant ...  3.50000E+01"},
        {35.0f, 3, 0, 0, " field to be contoured is constant ...  3.50000E+01"},
        {35.0f, 10, 0, 0, " field to be contoured is constant ...  3.50000E+01"},
        {35.0f, 10, 100, 0, " field to be contoured is constant ...  3.50000E+01"},
        // 20 steps: 5e-6 is 1.3 steps at 35, its levels apart; the colour
        // interval (1e-6 for 64 colours) is not.
        {35.0f, 20, 0, 5e-6f, "min  3.50E+01 at    1    1  max  3.50E+01 at   11    1  intvl.,lines  5.00E-06   15"},
        {35.0f, 20, 64, 0, " field to be contoured is constant ...  3.50001E+01"},
        {1000.0f, 20, 0, 1e-4f, "min  1.00E+03 at    1    1  max  1.00E+03 at   11    1  intvl.,lines  1.00E-04   12"},
        {-1000.0f, 20, 0, 1e-4f, "min -1.00E+03 at    1    1  max -1.00E+03 at   11    1  intvl.,lines  1.00E-04   12"},
        {35.0f, 1000, 20, 2e-4f, "min  3.50E+01 at    1    1  max  3.50E+01 at   11    1  intvl.,lines  2.00E-04   19"},
        {35.0f, 3, 0, 1e-6f, "min  3.50E+01 at    1    1  max  3.50E+01 at   10    1  intvl.,lines  1.00E-06   11", 1},
        {35.0f, 3, 0, 1e-6f, "min  3.50E+01 at    1    1  max  3.50E+01 at   10    1  intvl.,lines  1.00E-06   11", 2},
        {35.0f, 0, 0, 0, " field to be contoured is constant ...  3.50000E+01", 1},
    };
    for (const Case& c : cases) {
        const float ulp = std::nextafter(std::fabs(c.base), INFINITY) - std::fabs(c.base);
        const float hi = c.base + float(c.steps) * ulp;
        const auto a = ramp(11, 2, c.base, hi);
        Log log;
        const float q = c.maxnum ? contur_colors(a.data(), 11, 11, 2, c.maxnum)
                                 : contur(a.data(), 11, 11, 2, c.given * ulp);
        const auto lines = log.lines();
        EXPECT_EQ(q, c.interval) << c.base << " " << c.steps << " " << c.maxnum;
        ASSERT_FALSE(lines.empty());
        if (c.interval == 0.0f) {
            ASSERT_EQ(lines.size(), 3u) << c.steps;
            EXPECT_EQ(lines[0], "");
            EXPECT_EQ(lines[1], "");
            EXPECT_EQ(lines[2], c.line);
        } else {
            EXPECT_EQ(lines.back(), c.line);
            if (c.maxnum) {
                EXPECT_EQ(lines.at(0).substr(0, 6), " cc = ");
            }
        }
        EXPECT_EQ(conrng.amn, c.base);
        EXPECT_EQ(conrng.amx, hi);
    }
    // The interval itself: below the spacing at the largest magnitude, or
    // below the smallest normal real.
    const float ulp35 = std::nextafter(35.0f, 64.0f) - 35.0f, ulp64 = std::nextafter(64.0f, 128.0f) - 64.0f;
    struct Bound {
        float amn, amx, c;
        bool within;
    } bounds[] = {
        {35.0f, 35.0f, ulp35, false},
        {35.0f, 35.0f, 0.99f * ulp35, true},
        {35.0f, 35.0f, 5e-6f, false},
        {-64.0f, 10.0f, 0.9f * ulp64, true},  // the magnitude of the minimum counts
        {-64.0f, 10.0f, ulp64, false},
        {-1e-30f, 1e-30f, 1e-39f, true},
        {0.0f, 1.0f, 0.001f, false},
    };
    for (const Bound& b : bounds) EXPECT_EQ(interval_within_rounding(b.amn, b.amx, b.c), b.within) << b.amn << " " << b.c;
}

TEST(Contur, BadSizesAndRangesEnd) {
    // A palette size below 1 (an empty palette file) is taken as 1.
    const auto a = ramp(5, 2, 0, 10);
    Log log;
    const float q0 = contur_colors(a.data(), 5, 5, 2, 0);
    const auto lines = log.lines();
    EXPECT_EQ(lines.at(0).rfind("warning - ", 0), 0u) << lines.at(0);
    Log l1;
    EXPECT_EQ(q0, contur_colors(a.data(), 5, 5, 2, 1));
    l1.lines();

    // A range beyond single precision (an infinite minimum) gives interval 0.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (std::vector<float> b : {std::vector<float>{0, -inf, 1, 2}, std::vector<float>{-inf, inf, 0, 0}}) {
        Log l2;
        EXPECT_EQ(contur(b.data(), 2, 2, 2), 0.0f);
        EXPECT_EQ(contur_colors(b.data(), 2, 2, 2, 20), 0.0f);
        l2.lines();
    }
    // Values above 2^99 (the data void, and so 3e38 and an infinity) are no
    // value, as flag is: they enter neither the range nor the interval.
    for (std::vector<float> b : {std::vector<float>{rt::spval, 1, 2, 3}, std::vector<float>{1, 3e38f, 2, 3},
                                 std::vector<float>{inf, 1, 3, 2}}) {
        std::vector<float> flagged = b;
        for (float& v : flagged)
            if (v > 1e29f) v = rt::flag;
        Log l4;
        EXPECT_EQ(contur(b.data(), 2, 2, 2), contur(flagged.data(), 2, 2, 2));
        EXPECT_EQ(conrng.amn, 1.0f);
        EXPECT_EQ(conrng.amx, 3.0f);
        EXPECT_EQ(contur_colors(b.data(), 2, 2, 2, 20), contur_colors(flagged.data(), 2, 2, 2, 20));
        const auto both = l4.lines();
        ASSERT_EQ(both.size() % 2, 0u);
    }
    // NaN points never become the minimum or maximum.
    std::vector<float> c = {nan, 1, 2, nan};
    Log l3;
    EXPECT_GT(contur(c.data(), 2, 2, 2), 0.0f);
    l3.lines();
    EXPECT_EQ(conrng.amn, 1.0f);
    EXPECT_EQ(conrng.amx, 2.0f);
}

TEST(TenPow, AsFortran) {
    EXPECT_EQ(ten_pow(0), 1.0f);
    EXPECT_EQ(ten_pow(3), 1000.0f);
    EXPECT_EQ(ten_pow(-1), 0.1f);
    EXPECT_EQ(ten_pow(-2), 0.01f);
    EXPECT_EQ(ten_pow(10), 1e10f);
    EXPECT_EQ(ten_pow(-50), 0.0f);
    EXPECT_EQ(int_sat(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(int_sat(1e30f), 2147483647);
    EXPECT_EQ(int_sat(-2.7f), -2);
}

}  // namespace
