// Transform onto other levels: exact reproduction of linear, quadratic and
// cubic fields where points are reached, level copies, the caller's fill
// elsewhere, and the numbered stops.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "grdtrns.h"
#include "rt/array.h"

namespace {

constexpr float fill = -999.0f;

struct Transform {
    int idin = 9, jdin = 8, kdin = 6;
    int idou = 7, jdou = 5, kdou = 9;
    rt::Array3<float> qi, fi, dfi, po, fo, xyij;
    std::vector<float> pki, qko;
    int lrfi[6] = {0, 0, 0, 0, 0, 0}, lrfo[6] = {0, 0, 0, 0, 0, 0};

    // q(x, y, k): the input levels; f(x, y, q): the field; df: its q slope.
    void input(const std::function<float(float, float, int)>& q, const std::function<float(float, float, float)>& f,
               const std::function<float(float, float, float)>& df = nullptr) {
        qi.alloc(idin, jdin, kdin);
        fi.alloc(idin, jdin, kdin);
        dfi.alloc(idin, jdin, kdin);
        pki.resize(std::size_t(kdin));
        for (int k = 1; k <= kdin; ++k) {
            pki[std::size_t(k - 1)] = 100.0f + 10.0f * float(k);
            for (int j = 1; j <= jdin; ++j)
                for (int i = 1; i <= idin; ++i) {
                    qi(i, j, k) = q(float(i), float(j), k);
                    fi(i, j, k) = f(float(i), float(j), qi(i, j, k));
                    if (df) dfi(i, j, k) = df(float(i), float(j), qi(i, j, k));
                }
        }
    }
    void output(const std::function<float(int, int)>& x, const std::function<float(int, int)>& y) {
        xyij.alloc(idou, jdou, 2);
        po.alloc(idou, jdou, kdou);
        fo.alloc(idou, jdou, kdou);
        po.fill(fill);
        fo.fill(fill);
        for (int j = 1; j <= jdou; ++j)
            for (int i = 1; i <= idou; ++i) {
                xyij(i, j, 1) = x(i, j);
                xyij(i, j, 2) = y(i, j);
            }
    }
    void run(int modev, bool alias = false) {
        grdtrns(modev, qi.data(), fi.data(), modev ? dfi.data() : nullptr, idin, jdin, kdin, pki.data(), lrfi,
                po.data(), alias ? po.data() : fo.data(), idou, jdou, kdou, qko.data(), lrfo, xyij.data());
    }
};

// Output positions spread over the input grid, edges and corners
// included: columns 1 .. idi and rows 1 .. jdi.
float xpos(int i, int) { return 1.0f + 8.0f * float(i - 1) / 6.0f; }
float ypos(int, int j) { return 1.0f + 7.0f * float(j - 1) / 4.0f; }

TEST(Grdtrns, LinearFieldExactWhereReached) {
    Transform s;
    s.input([](float x, float y, int k) { return 10.0f * float(k) + 0.5f * x - 0.25f * y; },
            [](float x, float y, float q) { return 2.0f + 3.0f * x - 1.5f * y + 0.75f * q; });
    s.qko = {5, 12, 20, 27.5f, 33, 41, 48, 55, 70};
    s.output(xpos, ypos);
    s.run(0);
    for (int j = 1; j <= s.jdou; ++j)
        for (int i = 1; i <= s.idou; ++i) {
            const float x = xpos(i, j), y = ypos(i, j);
            const float qtop = 10.0f + 0.5f * x - 0.25f * y, qbot = 60.0f + 0.5f * x - 0.25f * y;
            for (int ko = 1; ko <= s.kdou; ++ko) {
                const float q = s.qko[std::size_t(ko - 1)];
                if (q < qtop || q > qbot) {
                    EXPECT_EQ(s.fo(i, j, ko), fill) << i << "," << j << " level " << q;
                    EXPECT_EQ(s.po(i, j, ko), fill);
                    continue;
                }
                EXPECT_NEAR(s.fo(i, j, ko), 2.0f + 3.0f * x - 1.5f * y + 0.75f * q, 2e-4f) << i << "," << j << " " << q;
                // pki is 100 + 10 k, linear in the level: 100 + (q - q(x,y,0)) where q steps 10 per level.
                EXPECT_NEAR(s.po(i, j, ko), 100.0f + (q - (0.5f * x - 0.25f * y)), 2e-4f);
            }
        }
}

// A quadratic in x and y (levels flat): the bicubic Hermite rule with its
// one-sided edge derivatives is exact, at the edges too.
TEST(Grdtrns, QuadraticFieldExactAtEdgesAndInside) {
    Transform s;
    auto f = [](float x, float y, float q) { return 0.5f * x * x - 0.3f * y * y + 0.2f * x * y + x - 2.0f * y + q; };
    s.input([](float, float, int k) { return float(k); }, f);
    s.qko = {1.0f, 1.5f, 2.25f, 3.0f, 3.75f, 4.5f, 5.0f, 5.5f, 6.0f};
    s.output(xpos, ypos);
    s.run(0);
    for (int j = 1; j <= s.jdou; ++j)
        for (int i = 1; i <= s.idou; ++i)
            for (int ko = 1; ko <= s.kdou; ++ko) {
                const float q = s.qko[std::size_t(ko - 1)];
                const float want = f(xpos(i, j), ypos(i, j), q);
                EXPECT_NEAR(s.fo(i, j, ko), want, 2e-4f * (1.0f + std::fabs(want))) << i << "," << j << " " << q;
            }
}

// modev != 0: a cubic profile in q with its derivative is reproduced; dk
// from the level coordinate (modev < 0) or from pki (modev > 0, pki = q).
TEST(Grdtrns, CubicHermiteInTheVertical) {
    for (int modev : {-1, 1}) {
        Transform s;
        auto f = [](float, float, float q) { return 0.01f * q * q * q - 0.2f * q * q + q; };
        auto df = [](float, float, float q) { return 0.03f * q * q - 0.4f * q + 1.0f; };
        s.input([](float, float, int k) { return 2.0f * float(k) + 0.1f * float(k * k); }, f, df);
        for (int k = 1; k <= s.kdin; ++k) s.pki[std::size_t(k - 1)] = 2.0f * float(k) + 0.1f * float(k * k);
        s.qko = {2.1f, 3.0f, 4.4f, 5.0f, 7.3f, 9.0f, 11.2f, 13.0f, 15.6f};
        s.output(xpos, ypos);
        s.run(modev);
        for (int ko = 1; ko <= s.kdou; ++ko) {
            const float q = s.qko[std::size_t(ko - 1)];
            EXPECT_NEAR(s.fo(3, 2, ko), f(0, 0, q), 1e-4f) << "modev " << modev << " q " << q;
        }
    }
}

// Levels on input levels copy them (pki and field exactly), first and
// last level included; a zero-thickness layer gives the mean of its two
// levels unless a later interval covers the level; po and fo may be one
// array (the field wins).
TEST(Grdtrns, LevelCopiesZeroThicknessAndAliasing) {
    Transform s;
    s.kdin = 5;
    const float lev[5] = {0.0f, 10.0f, 10.0f, 30.0f, 40.0f};
    s.input([&](float, float, int k) { return lev[k - 1]; },
            [](float x, float y, float q) { return x * 100.0f + y + q * q; });
    s.qko = {0.0f, 10.0f, 40.0f, 30.0f, 45.0f, -1.0f, 20.0f, 35.0f, 5.0f};
    s.output([](int i, int) { return float(i + 1); }, [](int, int j) { return float(j + 1); });
    s.run(0);
    for (int j = 1; j <= s.jdou; ++j)
        for (int i = 1; i <= s.idou; ++i) {
            const float base = float(i + 1) * 100.0f + float(j + 1);
            EXPECT_EQ(s.fo(i, j, 1), base);  // first level
            EXPECT_EQ(s.po(i, j, 1), 110.0f);
            // 10 m is both an input level (k 2, 3) and bracketed by (10, 30): the last interval
            // (k = 4) covers it with t = 0, a copy of level 3.
            EXPECT_EQ(s.fo(i, j, 2), base + 100.0f);
            EXPECT_EQ(s.po(i, j, 2), 130.0f);
            EXPECT_EQ(s.fo(i, j, 3), base + 1600.0f);  // last level
            EXPECT_EQ(s.po(i, j, 3), 150.0f);
            EXPECT_EQ(s.fo(i, j, 4), base + 900.0f);
            EXPECT_EQ(s.fo(i, j, 5), fill);  // below the column
            EXPECT_EQ(s.fo(i, j, 6), fill);  // above it
            EXPECT_NEAR(s.fo(i, j, 7), base + 0.5f * (100.0f + 900.0f), 1e-3f);
        }

    // Zero thickness alone: t = 0.5 gives the mean of the two levels.
    Transform z;
    z.kdin = 2;
    z.input([](float, float, int) { return 7.0f; }, [](float x, float, float) { return x; });
    for (int j = 1; j <= z.jdin; ++j)
        for (int i = 1; i <= z.idin; ++i) z.fi(i, j, 2) = 10.0f;
    z.qko = {7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f};
    z.output([](int, int) { return 4.0f; }, [](int, int) { return 3.0f; });
    z.run(0);
    EXPECT_EQ(z.fo(1, 1, 1), 0.5f * (4.0f + 10.0f));
    EXPECT_EQ(z.po(1, 1, 1), 0.5f * (110.0f + 120.0f));

    // One output array for both.
    Transform a;
    a.input([](float, float, int k) { return float(k); }, [](float x, float, float q) { return x + q; });
    a.qko = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 1.0f, 2.0f, 3.0f, 6.0f};
    a.output([](int i, int) { return float(i) + 0.5f; }, [](int, int j) { return float(j) + 0.5f; });
    a.run(0, true);
    for (int ko = 1; ko <= a.kdou; ++ko)
        EXPECT_NEAR(a.po(2, 2, ko), 2.5f + a.qko[std::size_t(ko - 1)], 1e-4f);
}

// Positions off the input window, NaN and infinite ones keep the caller's
// fill; the last column is reached (dx = 1), just below column 1 is not;
// with the whole grid continuing beyond the window, the window's last
// interval is not interpolated.
TEST(Grdtrns, UnreachedPointsKeepTheFill) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x, y;
        bool reached;
    };
    const Case cases[] = {
        {9.0f, 8.0f, true},   {1.0f, 1.0f, true},   {0.999f, 3.0f, false}, {3.0f, 0.999f, false},
        {9.001f, 3.0f, false}, {3.0f, 8.01f, false}, {nan, 3.0f, false},    {3.0f, nan, false},
        {-inf, 3.0f, false},   {3.0f, inf, false},   {-3.0e9f, 2.0f, false}, {2.0f, 4.0e9f, false},
    };
    for (const Case& c : cases) {
        Transform s;
        s.idou = 1, s.jdou = 1, s.kdou = 1;
        s.input([](float, float, int k) { return float(k); }, [](float x, float y, float) { return x + y; });
        s.qko = {2.0f};
        s.output([&](int, int) { return c.x; }, [&](int, int) { return c.y; });
        s.run(0);
        if (c.reached)
            EXPECT_NEAR(s.fo(1, 1, 1), c.x + c.y, 1e-4f) << c.x << "," << c.y;
        else
            EXPECT_EQ(s.fo(1, 1, 1), fill) << c.x << "," << c.y;
    }
    // Window columns 1..9 of a whole grid of 12 starting at column 2: the
    // first and last intervals of the window have no outer neighbours.
    for (float x : {2.5f, 3.2f, 8.7f, 9.5f, 10.5f}) {
        Transform s;
        s.idou = 1, s.jdou = 1, s.kdou = 1;
        s.lrfi[2] = 12;
        s.lrfi[4] = 2;
        s.input([](float, float, int k) { return float(k); }, [](float u, float, float) { return u; });
        s.qko = {2.0f};
        s.output([&](int, int) { return x; }, [](int, int) { return 4.0f; });
        s.run(0);
        // Window column c is whole-grid column c + 1: the field there is c.
        const bool reached = x >= 3.0f && x < 9.0f;
        if (reached)
            EXPECT_NEAR(s.fo(1, 1, 1), x - 1.0f, 1e-4f) << x;
        else
            EXPECT_EQ(s.fo(1, 1, 1), fill) << x;
    }
}

TEST(GrdtrnsDeathTest, NumberedStops) {
    struct Case {
        int lrfi[6], lrfo[6];
        const char* code;
    };
    const Case cases[] = {
        {{3, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, "99001"},
        {{10, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, "99001"},
        {{0, 3, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, "99002"},
        {{0, 9, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, "99002"},
        {{0, 0, 0, 0, 0, 0}, {8, 0, 0, 0, 0, 0}, "99011"},
        {{0, 0, 0, 0, 0, 0}, {0, 6, 0, 0, 0, 0}, "99011"},
        {{0, 0, 0, 0, 0, 0}, {0, 0, 7, 0, 2, 0}, "99012"},
        {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 5, 0, 2}, "99012"},
    };
    for (const Case& c : cases) {
        Transform s;
        s.input([](float, float, int k) { return float(k); }, [](float x, float, float) { return x; });
        s.qko.assign(9, 2.0f);
        s.output([](int i, int) { return float(i); }, [](int, int j) { return float(j); });
        for (int n = 0; n < 6; ++n) s.lrfi[n] = c.lrfi[n], s.lrfo[n] = c.lrfo[n];
        EXPECT_EXIT(s.run(0), testing::ExitedWithCode(1), c.code) << c.code;
    }
}

}  // namespace
