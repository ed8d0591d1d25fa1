// Sub-domain extraction: plain windows, the periodic edge, the top-edge fold
// of every grid-point kind, the 2-D form, and the windows it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "extrct.h"
#include "pellune.h"
#include "rt/fortran.h"

namespace {

using Extract = void (*)(const float*, int, int, int, int, float*, int, int);

struct Kind {
    const char* name;
    Extract f;
    bool shifted;  // fold column mod(n-iw0+1, n)+1 rather than n-iw0+1
    int first_fold_row_from_top;  // first row beyond the top comes from row m - this
    bool negate;
};

const Kind kinds[] = {
    {"p", extrct_p, false, 2, false},  {"pv", extrct_pv, false, 2, true}, {"q", extrct_q, true, 1, false},
    {"u", extrct_u, true, 2, true},    {"us", extrct_us, true, 2, false}, {"v", extrct_v, false, 1, true},
    {"vs", extrct_vs, false, 1, false},
};

// A full-grid field whose value tells where it came from: 1000*j + i.
std::vector<float> coded(int n, int m) {
    std::vector<float> w(static_cast<std::size_t>(n) * m);
    for (int j = 1; j <= m; ++j)
        for (int i = 1; i <= n; ++i) w[(i - 1) + (j - 1) * n] = 1000.0f * j + i;
    return w;
}

float code(int i, int j) { return 1000.0f * j + i; }

// Window filled with NaN first, so an element left unwritten shows.
std::vector<float> window(Extract f, const std::vector<float>& w, int n, int m, int io, int jo, int no, int mo) {
    std::vector<float> a(static_cast<std::size_t>(no) * mo, std::numeric_limits<float>::quiet_NaN());
    f(w.data(), n, m, io, jo, a.data(), no, mo);
    for (float x : a) EXPECT_FALSE(std::isnan(x)) << "element not written";
    return a;
}

float at(const std::vector<float>& a, int no, int i, int j) { return a[(i - 1) + (j - 1) * no]; }

TEST(Extrct, WindowInsideTheGridIsAPlainCopyForEveryKind) {
    const int n = 12, m = 9;
    const auto w = coded(n, m);
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const auto a = window(k.f, w, n, m, 3, 2, 10, 8);  // touches the last column and the top row
        for (int j = 1; j <= 8; ++j)
            for (int i = 1; i <= 10; ++i) EXPECT_EQ(at(a, 10, i, j), code(i + 2, j + 1));
    }
}

TEST(Extrct, ColumnsWrapAcrossThePeriodicEdge) {
    const int n = 10, m = 8;
    const auto w = coded(n, m);
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const auto a = window(k.f, w, n, m, n - 1, 3, 4, 2);
        const int cols[4] = {n - 1, n, 1, 2};
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= 4; ++i) EXPECT_EQ(at(a, 4, i, j), code(cols[i - 1], j + 2));
        // An origin beyond the last column and a window wider than the grid wrap too.
        const auto b = window(k.f, w, n, m, n + 3, 1, 2 * n + 1, 1);
        for (int i = 1; i <= 2 * n + 1; ++i) EXPECT_EQ(at(b, 2 * n + 1, i, 1), code((i + 1) % n + 1, 1));
    }
}

// The window (1, 1) of width n and height m+2: rows m+1 and m+2 lie beyond
// the top edge; the first comes from row m-2 (p, pv, u, us) or m-1 (q, v,
// vs), the second from the row below that, read from right to left.
TEST(Extrct, RowsBeyondTheTopComeFromTheFold) {
    const int n = 8, m = 9;
    const auto w = coded(n, m);
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const int mo = m + 2;
        const auto a = window(k.f, w, n, m, 1, 1, n, mo);
        for (int i = 1; i <= n; ++i) EXPECT_EQ(at(a, n, i, m), code(i, m)) << "row m itself is unchanged";
        for (int t = 1; t <= 2; ++t) {
            const int row = m - k.first_fold_row_from_top - (t - 1);
            for (int i = 1; i <= n; ++i) {
                int col = n - i + 1;
                if (k.shifted) col = col % n + 1;  // column 1 stays at column 1
                const float want = (k.negate ? -1.0f : 1.0f) * code(col, row);
                EXPECT_EQ(at(a, n, i, m + t), want) << "i=" << i << " t=" << t;
            }
        }
    }
    // The shifted rule keeps full-grid column 1 at column 1 and pairs column 2 with n.
    const auto u = window(extrct_u, w, n, m, 1, m + 1, 2, 1);
    EXPECT_EQ(at(u, 2, 1, 1), -code(1, m - 2));
    EXPECT_EQ(at(u, 2, 2, 1), -code(n, m - 2));
}

TEST(Extrct, FoldAfterThePeriodicWrapAndFromAnOriginAboveTheTop) {
    const int n = 10, m = 7;
    const auto w = coded(n, m);
    // io = n-1: window columns n-1, n, 1 mirror onto 2, 1, n (p) and 3, 2, 1 (u).
    const auto p = window(extrct_p, w, n, m, n - 1, m + 1, 3, 1);
    EXPECT_EQ(at(p, 3, 1, 1), code(2, m - 2));
    EXPECT_EQ(at(p, 3, 2, 1), code(1, m - 2));
    EXPECT_EQ(at(p, 3, 3, 1), code(n, m - 2));
    const auto u = window(extrct_u, w, n, m, n - 1, m + 1, 3, 1);
    EXPECT_EQ(at(u, 3, 1, 1), -code(3, m - 2));
    EXPECT_EQ(at(u, 3, 2, 1), -code(2, m - 2));
    EXPECT_EQ(at(u, 3, 3, 1), -code(1, m - 2));
    // The deepest window the fold supplies reaches down to row 1.
    const auto v = window(extrct_v, w, n, m, 1, 1, 1, 2 * m - 1);
    EXPECT_EQ(at(v, 1, 1, 2 * m - 1), -code(n, 1));
    const auto q = window(extrct_q, w, n, m, 1, 1, 1, 2 * m - 1);
    EXPECT_EQ(at(q, 1, 1, 2 * m - 1), code(1, 1));
    const auto pp = window(extrct_pv, w, n, m, 1, 1, 1, 2 * m - 2);
    EXPECT_EQ(at(pp, 1, 1, 2 * m - 2), -code(n, 1));
}

TEST(Extrct, AVoidBeyondTheTopIsNeverNegated) {
    const int n = 6, m = 8;
    auto w = coded(n, m);
    for (int i = 1; i <= n; ++i) w[(i - 1) + (m - 3) * n] = rt::spval;  // row m-2: every void
    w[(m - 2) * n] = rt::spval;                                          // (1, m-1)
    w[(m - 2) * n + 1] = 0x1p101f;                                       // (2, m-1): not the void
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const auto a = window(k.f, w, n, m, 1, 1, n, m + 1);
        for (int i = 1; i <= n; ++i) {
            const float x = at(a, n, i, m + 1);
            if (k.first_fold_row_from_top == 2) {
                EXPECT_EQ(x, rt::spval);
            } else {
                // From row m-1: the void at column 1 and 2^101 at column 2.
                int col = n - i + 1;
                if (k.shifted) col = col % n + 1;
                const float src = col == 1 ? rt::spval : col == 2 ? 0x1p101f : code(col, m - 1);
                EXPECT_EQ(x, (k.negate && src != rt::spval) ? -src : src);
            }
        }
    }
}

TEST(Extrct, GridsOfAtMostSixRowsCopyRowOne) {
    for (const int m : {1, 6}) {
        const int n = 5;
        const auto w = coded(n, m);
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(k.name) + " m=" + std::to_string(m));
            const auto a = window(k.f, w, n, m, 4, 3, 7, 10);
            for (int j = 1; j <= 10; ++j)
                for (int i = 1; i <= 7; ++i) EXPECT_EQ(at(a, 7, i, j), code((i + 2) % n + 1, 1));
        }
    }
    // extrct_2d itself ignores jo, even one far outside the grid.
    const auto w = coded(5, 3);
    const auto a = window(extrct_2d, w, 5, 3, 2, 1, 5, 2);
    const auto b = window(extrct_2d, w, 5, 3, 2, -40, 5, 2);
    EXPECT_EQ(a, b);
    // Seven rows take the full rules: row 8 of the window is folded.
    const auto w7 = coded(5, 7);
    const auto c = window(extrct_p, w7, 5, 7, 1, 1, 5, 8);
    EXPECT_EQ(at(c, 5, 1, 8), code(5, 5));
}

// A stop's log message, seen by the death-test matcher: the log (standard
// output) is sent to standard error in the dying child.
#define EXPECT_LOG_DEATH(stmt, text)                      \
    EXPECT_EXIT(                                          \
        {                                                 \
            dup2(2, 1);                                   \
            stmt;                                         \
        },                                                \
        testing::ExitedWithCode(1), text)

TEST(ExtrctDeathTest, WindowsThatNeedPointsOutsideTheFieldStop) {
    const int n = 6, m = 8;
    const auto w = coded(n, m);
    std::vector<float> a(200);
    EXPECT_LOG_DEATH(extrct_p(w.data(), n, m, 0, 1, a.data(), 2, 2), "error in extrct_p - window origin io below 1");
    EXPECT_LOG_DEATH(extrct_2d(w.data(), n, 4, -3, 1, a.data(), 2, 2), "error in extrct_2d - window origin io below 1");
    EXPECT_LOG_DEATH(extrct_v(w.data(), n, m, 1, 0, a.data(), 2, 2), "error in extrct_v - window origin jo below 1");
    // p-like kinds fold down to row 1 at window row 2m-2, q and v kinds at 2m-1.
    EXPECT_LOG_DEATH(extrct_u(w.data(), n, m, 1, 1, a.data(), 1, 2 * m - 1),
                     "error in extrct_u - window reaches beyond the top-edge fold");
    EXPECT_LOG_DEATH(extrct_q(w.data(), n, m, 1, 2, a.data(), 1, 2 * m - 1),
                     "error in extrct_q - window reaches beyond the top-edge fold");
    EXPECT_LOG_DEATH(extrct_p(w.data(), 0, m, 1, 1, a.data(), 1, 1), "error in extrct_p - full grid has no points");
}

TEST(Pellune, TurnsScalesAndVoidsTheEdges) {
    // n = 4, m = 3: work(m, n) on the older grid, wrot(n, m) on the plot grid.
    const int n = 4, m = 3;
    std::vector<float> work(m * n);
    for (int c = 1; c <= n; ++c)
        for (int r = 1; r <= m; ++r) work[(r - 1) + (c - 1) * m] = 10.0f * r + c;
    work[0] = 5.0f;               // work(1,1)
    work[(2 - 1) + (3 - 1) * m] = 7.0f;  // work(2,3)
    std::vector<float> wrot(n * m, -1.0f), a(4 * 2);
    pellune_p(work.data(), n, m, 1, 1, a.data(), 4, 2, 2.0f, wrot.data());
    auto r = [&](int i, int j) { return wrot[(i - 1) + (j - 1) * n]; };
    EXPECT_EQ(r(1, 2), 10.0f);
    EXPECT_EQ(r(3, 1), 14.0f);
    // The last plot column and the top plot row have no source: the data
    // void, not scaled.
    EXPECT_EQ(r(4, 1), rt::spval);
    EXPECT_EQ(r(4, 2), rt::spval);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(r(i, 3), rt::spval);
    for (int j = 1; j <= m - 1; ++j)
        for (int i = 1; i <= n - 1; ++i) EXPECT_EQ(r(i, j), 2.0f * work[(m - j - 1) + (i - 1) * m]);
    // m <= 6: every window row is wrot's row 1.
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(a[(i - 1) + (j - 1) * 4], r(i, 1));
}

TEST(Pellune, NegativeScaleThenTheKindsFold) {
    // Plot grid 5 by 8: the void top row shows at window row m (never
    // negated), beyond it the fold of the kind reads rows below.
    const int n = 5, m = 8;
    std::vector<float> work(m * n);
    for (int c = 1; c <= n; ++c)
        for (int r = 1; r <= m; ++r) work[(r - 1) + (c - 1) * m] = 100.0f * r + c;
    std::vector<float> wrot(n * m);
    struct Case {
        void (*f)(const float*, int, int, int, int, float*, int, int, float, float*);
        Extract e;
    } cases[] = {{pellune_p, extrct_p}, {pellune_q, extrct_q}, {pellune_u, extrct_u}, {pellune_v, extrct_v}};
    for (const auto& c : cases) {
        std::vector<float> a(n * (m + 1)), b(n * (m + 1));
        c.f(work.data(), n, m, 1, 1, a.data(), n, m + 1, -3.0f, wrot.data());
        // The same as the kind's extraction of the turned field.
        c.e(wrot.data(), n, m, 1, 1, b.data(), n, m + 1);
        EXPECT_EQ(a, b);
        for (int i = 1; i <= n; ++i) EXPECT_EQ(a[(i - 1) + (m - 1) * n], rt::spval);
        // Plot row 1 comes from older row m-1, scaled by -3.
        EXPECT_EQ(a[0], -3.0f * (100.0f * (m - 1) + 1));
    }
    // Beyond the top: pellune_u negates the already negative values.
    std::vector<float> a(n * (m + 1));
    pellune_u(work.data(), n, m, 1, 1, a.data(), n, m + 1, -3.0f, wrot.data());
    // Window (3, m+1): plot column mod(n-3+1, n)+1 = 4 of plot row m-2, that
    // is older row 2, older column 4: -(-3 * 204).
    EXPECT_EQ(a[2 + m * n], 612.0f);
}

}  // namespace
