// Stream-function solver: the discrete Poisson problem on the diagonal
// sea runs, the fixed boundary values and the log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "conrec.h"
#include "gosmer.h"
#include "mod_plot.h"
#include "rt/units.h"
#include "sea_lists.h"

namespace {

struct Problem {
    int m, n;
    rt::Array2<float> rhs, soln, w, res;
};

// i^2 + j^2 off the runs, 0 on them; right-hand side 4 (its Laplacian).
Problem quadratic(int m, int n, const sea_lists::Mask& sea) {
    sea_lists::size(m, n);
    sea_lists::diagonals(sea);
    Problem p{m, n, rt::Array2<float>(m, n), rt::Array2<float>(m, n), rt::Array2<float>(m, n),
              rt::Array2<float>(m, n)};
    p.rhs.fill(4.0f);
    p.w.fill(1.0f);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= m; ++i) p.soln(i, j) = sea(i, j) && i < m && j < n ? 0.0f : float(i * i + j * j);
    return p;
}

std::string run(Problem& p) {
    testing::internal::CaptureStdout();
    gosmer(p.m, p.n, p.rhs.data(), p.soln.data(), p.w.data(), p.w.data(), p.res.data());
    rt::text_flush_all();
    return testing::internal::GetCapturedStdout();
}

// The relaxation one point at a time in column-major storage, as the
// method reads: the solver's lanes must give every bit of it, and the same
// log line.
std::string reference(int m, int n, const float* rhs, float* soln, const float* du, const float* dv) {
    using namespace mod_plot;
    auto at = [m](int i, int j) { return (i - 1) + std::size_t(j - 1) * m; };
    std::vector<float> res(n + 1);
    for (int iter = 1;; ++iter) {
        float errmx = 0.0f;
        for (int nd = 3; nd <= m + n - 3; ++nd) {
            if (nsec(nd) == 0) continue;
            float err = 0.0f;
            int npts = 0;
            for (int l = 1; l <= nsec(nd); ++l) {
                const int ja = std::max({jfd(nd, l), 2, nd + 2 - m}), jb = std::min({jld(nd, l), n - 1, nd - 1});
                npts += std::max(jb - ja + 1, 0);
                for (int j = ja; j <= jb; ++j) {
                    const int i = nd + 1 - j;
                    const std::size_t c = at(i, j), w = at(i - 1, j), e = at(i + 1, j), s = at(i, j - 1),
                                      nn = at(i, j + 1);
                    res[j] = (dv[c] * soln[e] + dv[w] * soln[w] + du[c] * soln[nn] + du[s] * soln[s] - rhs[c]) /
                                 (dv[c] + dv[w] + du[c] + du[s]) -
                             soln[c];
                }
                for (int j = ja; j <= jb; ++j) {
                    soln[at(nd + 1 - j, j)] = soln[at(nd + 1 - j, j)] + 1.7f * res[j];
                    err = err + res[j] * res[j];
                }
            }
            if (npts > 0) err = err / float(npts);
            errmx = std::max(errmx, err);
            if (err > 1.0e37f) return "diverged " + std::to_string(iter);
        }
        if (iter >= 25 && errmx <= 1.0e-6f) return "converged " + std::to_string(iter);
        if (iter + 1 > 1500) return "limit";
    }
}

bool same_bits(const rt::Array2<float>& a, const rt::Array2<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Random coasts and islands, weights and right-hand sides on fields of
// odd sizes (runs of every length, tails of every vector width), with one
// weight array for both links and with two: the solution is bit for bit
// that of the point-by-point sweep, and the iteration count is the same.
// The solver's work space is left full of NaN before each solve: a value
// read there that the solver did not write first shows in the result.
TEST(Gosmer, SameBitsAsPointByPoint) {
    struct Case {
        int m, n;
        double psea;
        bool two_weights;
        unsigned seed;
    };
    for (const Case c : {Case{37, 29, 0.9, false, 1}, Case{64, 41, 0.75, true, 2}, Case{23, 58, 0.97, true, 3},
                         Case{101, 77, 0.85, false, 4}}) {
        SCOPED_TRACE(c.seed);
        const auto mask = sea_lists::random_mask(c.m, c.n, c.psea, c.seed, 1);
        sea_lists::size(c.m, c.n);
        sea_lists::diagonals([&](int i, int j) { return mask(i, j) != 0; });
        std::mt19937 gen(c.seed);
        std::uniform_real_distribution<float> u01(0.5f, 2.0f), sym(-3.0f, 3.0f);
        rt::Array2<float> rhs(c.m, c.n), soln(c.m, c.n), du(c.m, c.n), dv(c.m, c.n), res(c.m, c.n);
        for (int j = 1; j <= c.n; ++j)
            for (int i = 1; i <= c.m; ++i) {
                rhs(i, j) = sym(gen);
                soln(i, j) = sym(gen);
                dv(i, j) = u01(gen);
                du(i, j) = c.two_weights ? u01(gen) : dv(i, j);
            }
        rt::Array2<float> want = soln;
        std::fill_n(area_scratch(c.m, c.n, 4), 4 * std::size_t(c.m) * std::size_t(c.n), std::nanf(""));
        const float* dup = c.two_weights ? du.data() : dv.data();
        const std::string how = reference(c.m, c.n, rhs.data(), want.data(), dup, dv.data());
        testing::internal::CaptureStdout();
        gosmer(c.m, c.n, rhs.data(), soln.data(), dup, dv.data(), res.data());
        rt::text_flush_all();
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_EQ(how.rfind("converged ", 0), 0u) << how;
        EXPECT_NE(log.find("converged at" + std::string(4 - (how.size() - 10), ' ') + how.substr(10)),
                  std::string::npos)
            << log << how;
        EXPECT_TRUE(same_bits(soln, want));
    }
}

// Interior sea with an island and a notch of land: the solver reaches
// i^2 + j^2 at every run point and leaves every other point as it was.
TEST(Gosmer, ReproducesQuadraticAndKeepsBoundary) {
    const int m = 14, n = 11;
    auto sea = [](int i, int j) {
        if (i < 2 || j < 2 || i > 12 || j > 9) return false;  // border land
        if (i >= 6 && i <= 7 && j >= 4 && j <= 5) return false;  // island
        if (i == 10 && j <= 4) return false;                   // notch
        return true;
    };
    Problem p = quadratic(m, n, sea);
    const rt::Array2<float> before = p.soln;
    const std::string log = run(p);
    EXPECT_EQ(log.rfind(" s.o.r. converged at", 0), 0u) << log;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= m; ++i) {
            if (sea(i, j))
                EXPECT_NEAR(p.soln(i, j), float(i * i + j * j), 2e-3f) << i << "," << j;
            else
                EXPECT_EQ(p.soln(i, j), before(i, j)) << i << "," << j;
        }
}

// Runs that touch the first or last row or column: those points are kept
// as boundary values (and nothing is read outside the field).
TEST(Gosmer, RunsAtTheEdgeKeepTheEdge) {
    const int m = 9, n = 8;
    auto sea = [](int, int) { return true; };
    Problem p = quadratic(m, n, sea);
    // Make the edge hold the exact values: they are boundary values.
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= m; ++i)
            if (i == 1 || j == 1 || i == m || j == n) p.soln(i, j) = float(i * i + j * j);
    run(p);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= m; ++i) EXPECT_NEAR(p.soln(i, j), float(i * i + j * j), 2e-3f) << i << "," << j;
}

// The log lines: no sea (converged at 25 with errmx 0), an exact first
// guess (25), the sweep limit (iter=1501) and a diverging relaxation.
TEST(Gosmer, LogLines) {
    {
        Problem p = quadratic(8, 7, [](int, int) { return false; });
        const rt::Array2<float> before = p.soln;
        EXPECT_EQ(run(p), " s.o.r. converged at  25 iterations -- errmx =  0.000E+00\n");
        for (int j = 1; j <= 7; ++j)
            for (int i = 1; i <= 8; ++i) EXPECT_EQ(p.soln(i, j), before(i, j));
    }
    {
        Problem p = quadratic(8, 7, [](int i, int j) { return i > 1 && j > 1; });
        for (int j = 1; j <= 7; ++j)
            for (int i = 1; i <= 8; ++i) p.soln(i, j) = float(i * i + j * j);
        EXPECT_EQ(run(p), " s.o.r. converged at  25 iterations -- errmx =  0.000E+00\n");
    }
    {
        // Values near 1e6: single precision cannot bring the mean squared
        // residual below 1e-6.
        Problem p = quadratic(10, 9, [](int i, int j) { return i > 1 && j > 1; });
        for (int j = 1; j <= 9; ++j)
            for (int i = 1; i <= 10; ++i) p.soln(i, j) = 1.0e6f + float(i * i + j * j) + (i + j) % 3 * 0.37f;
        const std::string log = run(p);
        EXPECT_EQ(log.rfind(" warning - errmx exceeded in s.o.r. routine - iter=1501  errmx=", 0), 0u) << log;
    }
    {
        // Weights of mixed sign: the relaxation runs away.
        Problem p = quadratic(10, 9, [](int i, int j) { return i > 1 && j > 1; });
        for (int j = 1; j <= 9; ++j)
            for (int i = 1; i <= 10; ++i) p.w(i, j) = (i + j) % 2 ? 1.0f : -0.9f;
        const std::string log = run(p);
        ASSERT_EQ(log.rfind(" warning - errmx exceeded in s.o.r. routine - iter=", 0), 0u) << log;
        const double errmx = std::stod(log.substr(log.find("errmx=") + 6));
        EXPECT_GT(errmx, 1e37);
        EXPECT_LT(std::stoi(log.substr(log.find("iter=") + 5, 4)), 1501);
    }
}

}  // namespace
