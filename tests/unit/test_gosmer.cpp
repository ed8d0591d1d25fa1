// Stream-function solver: the discrete Poisson problem on the diagonal
// sea runs, the fixed boundary values and the log lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
