// Smoothers: the 1-2-1 sea-segment smoothers of the four grids, the
// bottom-bounded interface smoother and the whole-array filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "filtr1.h"
#include "mod_plot.h"
#include "psmoo.h"
#include "rt/fortran.h"
#include "sea_lists.h"

namespace {

using rt::flag;
using Smoother = void (*)(float*, float*);

struct Grid {
    const char* name;
    Smoother smooth;
    // Sea test of the grid's points, from the p and q masks.
    std::function<bool(const rt::Array2<int>&, const rt::Array2<int>&, int, int)> sea;
};

const Grid grids[] = {
    {"p", psmoo, [](const rt::Array2<int>& p, const rt::Array2<int>&, int i, int j) { return p(i, j) != 0; }},
    {"u", usmoo,
     [](const rt::Array2<int>& p, const rt::Array2<int>&, int i, int j) { return i > 1 && p(i - 1, j) && p(i, j); }},
    {"v", vsmoo,
     [](const rt::Array2<int>& p, const rt::Array2<int>&, int i, int j) { return j > 1 && p(i, j - 1) && p(i, j); }},
    {"q", qsmoo, [](const rt::Array2<int>&, const rt::Array2<int>& q, int i, int j) { return q(i, j) != 0; }},
};

void build(const rt::Array2<int>& pm, const rt::Array2<int>& qm) {
    sea_lists::size(static_cast<int>(pm.extent(1)), static_cast<int>(pm.extent(2)));
    sea_lists::build([&](int i, int j) { return pm(i, j) != 0; }, [&](int i, int j) { return qm(i, j) != 0; });
}

// On random sea patterns reaching the sub-domain edges: a constant stays
// constant, flag points stay flag, land is neither read nor written.
TEST(SeaSegmentSmoothers, ConstantsFlagsAndLand) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const int ii = 17 + int(seed), jj = 13 + 2 * int(seed);
        const auto pm = sea_lists::random_mask(ii, jj, 0.75, seed);
        const auto qm = sea_lists::random_mask(ii, jj, 0.7, seed + 100);
        build(pm, qm);
        std::mt19937 gen(seed);
        std::uniform_real_distribution<float> r(-5.0f, 5.0f);
        for (const Grid& g : grids) {
            SCOPED_TRACE(std::string(g.name) + " grid, seed " + std::to_string(seed));
            rt::Array2<float> a(ii, jj), b(ii, jj), a2(ii, jj), b2(ii, jj);
            for (int j = 1; j <= jj; ++j)
                for (int i = 1; i <= ii; ++i) {
                    const bool sea = g.sea(pm, qm, i, j);
                    const bool fl = sea && r(gen) > 3.5f;
                    a(i, j) = !sea ? 1.0e30f + float(i) : (fl ? flag : 2.5f);
                    a2(i, j) = !sea ? -7.0f * float(j) : a(i, j);
                }
            g.smooth(a.data(), b.data());
            g.smooth(a2.data(), b2.data());
            for (int j = 1; j <= jj; ++j)
                for (int i = 1; i <= ii; ++i) {
                    if (!g.sea(pm, qm, i, j)) {
                        ASSERT_EQ(a(i, j), 1.0e30f + float(i)) << i << "," << j;
                        ASSERT_EQ(a2(i, j), -7.0f * float(j));
                    } else {
                        ASSERT_TRUE(a(i, j) == flag || a(i, j) == 2.5f) << i << "," << j << " " << a(i, j);
                        ASSERT_EQ(a(i, j), a2(i, j)) << "land leaked into " << i << "," << j;
                    }
                }
        }
    }
}

// A single row: column runs of one point leave values alone, the row run
// gets the 1-2-1 rule with the end point standing in for the missing
// neighbour, and a flag neighbour counts as the point itself.
TEST(SeaSegmentSmoothers, RunEndsAndFlagNeighbours) {
    struct Case {
        std::vector<float> in, out;
    };
    const Case cases[] = {
        {{1, 2, 4}, {1.25f, 2.25f, 3.5f}},
        {{3}, {3}},
        {{1, flag, 4, 8}, {1, flag, 5, 7}},
        {{flag, 2, 6}, {flag, 3, 5}},
        // The first new value is the flag: the second point then takes
        // itself as its western neighbour.
        {{0, -0.125f, 1}, {flag, 0.15625f, 0.71875f}},
    };
    for (const Case& c : cases) {
        const int ii = static_cast<int>(c.in.size());
        rt::Array2<int> pm(ii + 2, 3), qm(ii + 2, 3);
        for (int i = 2; i <= ii + 1; ++i) pm(i, 2) = qm(i, 2) = 1;
        build(pm, qm);
        rt::Array2<float> a(ii + 2, 3), b(ii + 2, 3);
        a.fill(99.0f);
        for (int i = 0; i < ii; ++i) a(i + 2, 2) = c.in[std::size_t(i)];
        psmoo(a.data(), b.data());
        for (int i = 0; i < ii; ++i) EXPECT_EQ(a(i + 2, 2), c.out[std::size_t(i)]) << "point " << i + 1;
        EXPECT_EQ(a(1, 2), 99.0f);
        EXPECT_EQ(a(ii + 2, 2), 99.0f);
    }
}

// The two passes as the lists define them, point by point.
void reference(float* alist, float* blist, const rt::Array1<int>& js, const rt::Array2<int>& jf,
               const rt::Array2<int>& jl, const rt::Array1<int>& is, const rt::Array2<int>& ifr,
               const rt::Array2<int>& ilr) {
    const int ii = mod_plot::ii, jj = mod_plot::jj;
    auto A = [&](int i, int j) -> float& { return alist[(i - 1) + std::size_t(j - 1) * ii]; };
    auto B = [&](int i, int j) -> float& { return blist[(i - 1) + std::size_t(j - 1) * ii]; };
    for (int i = 1; i <= ii; ++i)
        for (int l = 1; l <= js(i); ++l)
            for (int j = jf(i, l); j <= jl(i, l); ++j) {
                int ja = std::max(j - 1, jf(i, l)), jb = std::min(j + 1, jl(i, l));
                if (A(i, ja) == flag) ja = j;
                if (A(i, jb) == flag) jb = j;
                if (A(i, j) != flag) B(i, j) = 0.5f * A(i, j) + 0.25f * (A(i, ja) + A(i, jb));
            }
    for (int j = 1; j <= jj; ++j)
        for (int l = 1; l <= is(j); ++l)
            for (int i = ifr(j, l); i <= ilr(j, l); ++i) {
                int ia = std::max(i - 1, ifr(j, l)), ib = std::min(i + 1, ilr(j, l));
                if (A(ia, j) == flag) ia = i;
                if (A(ib, j) == flag) ib = i;
                if (A(i, j) != flag) A(i, j) = 0.5f * B(i, j) + 0.25f * (B(ia, j) + B(ib, j));
            }
}

// Random fields with flags on random sea patterns (single rows and
// columns included): the same values, bit for bit, as the two passes
// done point by point; called twice, so that the kept run ends are used
// and, after the lists change, rebuilt.
TEST(SeaSegmentSmoothers, MatchRunByRunRule) {
    using namespace mod_plot;
    const std::pair<int, int> sizes[] = {{1, 9}, {9, 1}, {2, 2}, {23, 17}, {64, 40}, {31, 45}};
    unsigned seed = 3;
    for (auto [ni, nj] : sizes)
        for (int round = 0; round < 3; ++round, ++seed) {
            SCOPED_TRACE(std::to_string(ni) + "x" + std::to_string(nj) + " seed " + std::to_string(seed));
            const auto pm = sea_lists::random_mask(ni, nj, 0.8, seed);
            const auto qm = sea_lists::random_mask(ni, nj, 0.6, seed + 50);
            build(pm, qm);
            std::mt19937 gen(seed);
            std::uniform_real_distribution<float> r(-3.0f, 3.0f);
            rt::Array2<float> a(ni, nj), b(ni, nj), ref(ni, nj), rb(ni, nj);
            for (int rep = 0; rep < 2; ++rep) {
                for (float& v : a) v = r(gen) > 2.2f ? flag : r(gen);
                for (const Grid& g : grids) {
                    SCOPED_TRACE(g.name);
                    ref = a;
                    rt::Array2<float> x = a;
                    g.smooth(x.data(), b.data());
                    if (g.smooth == psmoo) reference(ref.data(), rb.data(), jsp, jfp, jlp, isp, ifp, ilp);
                    if (g.smooth == usmoo) reference(ref.data(), rb.data(), jsu, jfu, jlu, isu, ifu, ilu);
                    if (g.smooth == vsmoo) reference(ref.data(), rb.data(), jsv, jfv, jlv, isv, ifv, ilv);
                    if (g.smooth == qsmoo) reference(ref.data(), rb.data(), jsq, jfq, jlq, isq, ifq, ilq);
                    for (int j = 1; j <= nj; ++j)
                        for (int i = 1; i <= ni; ++i) ASSERT_EQ(x(i, j), ref(i, j)) << i << "," << j;
                }
            }
        }
}

struct Interfaces {
    rt::Array2<float> a, pbot;
};

Interfaces random_interfaces(const rt::Array2<int>& pm, unsigned seed) {
    const int ii = static_cast<int>(pm.extent(1)), jj = static_cast<int>(pm.extent(2));
    Interfaces f{rt::Array2<float>(ii, jj), rt::Array2<float>(ii, jj)};
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> bot(50.0f, 500.0f), frac(0.0f, 1.0f);
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            f.pbot(i, j) = bot(gen);
            const float u = frac(gen);
            // Some interfaces on the bottom, some at the surface.
            f.a(i, j) = u < 0.15f ? f.pbot(i, j) : (u < 0.25f ? 0.0f : u * f.pbot(i, j));
        }
    return f;
}

// Sums of alist along each row run (zonal) or column run (meridional).
std::vector<double> run_sums(const rt::Array2<float>& a, bool rows) {
    using namespace mod_plot;
    std::vector<double> s;
    if (rows) {
        for (int j = 1; j <= jj; ++j)
            for (int l = 1; l <= isp(j); ++l) {
                double t = 0;
                for (int i = ifp(j, l); i <= ilp(j, l); ++i) t += a(i, j);
                s.push_back(t);
            }
    } else {
        for (int i = 1; i <= ii; ++i)
            for (int l = 1; l <= jsp(i); ++l) {
                double t = 0;
                for (int j = jfp(i, l); j <= jlp(i, l); ++j) t += a(i, j);
                s.push_back(t);
            }
    }
    return s;
}

// Random fixtures whose sea reaches every edge of the sub-domain: the sum
// over the sea is kept, no interface ends below the bottom, and a fixture
// with a single sea row (only zonal faces) or column (only meridional
// faces) keeps the sum of every run.
TEST(InterfaceSmoother, ConservesAndStaysAboveBottom) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const int ii = 15 + int(seed), jj = 12 + int(seed);
        for (int shape = 0; shape < 3; ++shape) {
            rt::Array2<int> pm = sea_lists::random_mask(ii, jj, 0.8, seed);
            if (shape == 1)  // sea in row 1 only: no v points
                for (int j = 2; j <= jj; ++j)
                    for (int i = 1; i <= ii; ++i) pm(i, j) = 0;
            if (shape == 2)  // sea in column 1 only: no u points
                for (int j = 1; j <= jj; ++j)
                    for (int i = 2; i <= ii; ++i) pm(i, j) = 0;
            build(pm, pm);
            Interfaces f = random_interfaces(pm, seed * 7 + unsigned(shape));
            const auto rows0 = run_sums(f.a, true), cols0 = run_sums(f.a, false);
            rt::Array2<float> work(ii, jj);
            const rt::Array2<float> before = f.a;
            psmo1(f.a.data(), work.data(), f.pbot.data());
            double total0 = 0, total1 = 0, mag = 0;
            for (int j = 1; j <= jj; ++j)
                for (int i = 1; i <= ii; ++i) {
                    if (!pm(i, j)) {
                        ASSERT_EQ(f.a(i, j), before(i, j)) << "land point " << i << "," << j;
                        continue;
                    }
                    ASSERT_LE(f.a(i, j), f.pbot(i, j)) << i << "," << j;
                    total0 += before(i, j);
                    total1 += f.a(i, j);
                    mag += std::fabs(before(i, j));
                }
            EXPECT_NEAR(total1, total0, 1e-5 * mag + 1e-3);
            if (shape == 1) {
                const auto rows1 = run_sums(f.a, true);
                for (std::size_t n = 0; n < rows0.size(); ++n) EXPECT_NEAR(rows1[n], rows0[n], 1e-3) << "row run " << n;
            }
            if (shape == 2) {
                const auto cols1 = run_sums(f.a, false);
                for (std::size_t n = 0; n < cols0.size(); ++n) EXPECT_NEAR(cols1[n], cols0[n], 1e-3) << "column run " << n;
            }
        }
    }
}

// Two sea points in a row (bottom 100 m): every flux is limited to a
// quarter of the distance to the bottom.
TEST(InterfaceSmoother, FluxLimits) {
    struct Case {
        float a1, a2, out1, out2;
    };
    const Case cases[] = {
        {40, 40, 40, 40},      // constant: unchanged
        {100, 0, 75, 25},      // deep west neighbour: east point deepens by a quarter of 100
        {0, 100, 25, 75},      // east point on the bottom gains no depth, is raised
        {100, 100, 100, 100},  // both on the bottom
        {90, 10, 70, 30},      // plain exchange of a quarter of the difference
    };
    rt::Array2<int> pm(4, 3);
    pm(2, 1) = pm(3, 1) = 1;
    build(pm, pm);
    for (const Case& c : cases) {
        rt::Array2<float> a(4, 3), b(4, 3), bot(4, 3);
        bot.fill(100.0f);
        a(2, 1) = c.a1;
        a(3, 1) = c.a2;
        psmo1(a.data(), b.data(), bot.data());
        EXPECT_EQ(a(2, 1), c.out1) << c.a1 << " " << c.a2;
        EXPECT_EQ(a(3, 1), c.out2) << c.a1 << " " << c.a2;
    }
}

// The whole-array filter: edges use the edge point, flag points are copied
// and never used, points beyond the extent of the leading dimension are
// not touched, a constant stays.
TEST(Filtr1, EdgesFlagsAndExtent) {
    const int idm = 5, ii = 3, jj = 1;
    rt::Array2<float> a(idm, 1), b(idm, 1);
    a(1, 1) = 1, a(2, 1) = 2, a(3, 1) = 4, a(4, 1) = 50, a(5, 1) = 60;
    filtr1(a.data(), b.data(), idm, ii, jj);
    EXPECT_EQ(a(1, 1), 1.25f);
    EXPECT_EQ(a(2, 1), 2.25f);
    EXPECT_EQ(a(3, 1), 3.5f);
    EXPECT_EQ(a(4, 1), 50.0f);
    EXPECT_EQ(a(5, 1), 60.0f);

    rt::Array2<float> c(6, 7), w(6, 7);
    c.fill(3.0f);
    c(3, 4) = flag;
    c(1, 1) = flag;
    filtr1(c.data(), w.data(), 6, 6, 7);
    for (int j = 1; j <= 7; ++j)
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(c(i, j), (i == 3 && j == 4) || (i == 1 && j == 1) ? flag : 3.0f) << i << "," << j;
}

}  // namespace
