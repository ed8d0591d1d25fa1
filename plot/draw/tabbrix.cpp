/*
 * Floods land inward from the window's edge: edge land is marked first, repeated sweeps spread the
 * mark to touching land, and only then does unmarked land get the depth film.
 */
#include "tabbrix.h"

#include <algorithm>

#include "mod_plot.h"
#include "rt/array.h"
#include "rt/fmt.h"

void tabbrix(float* depth, float film) {
    const int ii = mod_plot::ii, ii1 = mod_plot::ii1, jj1 = mod_plot::jj1;
    const rt::View2<float> d(depth, ii, mod_plot::jj);

    // mark: 0 not (yet) joined to the edge, -1 land joined to the edge.
    rt::Array2<int> mark(std::max(ii, 1), std::max(mod_plot::jj, 1));
    for (int j = 1; j <= jj1; ++j) {
        if (d(1, j) == 0.0f) mark(1, j) = -1;
        if (d(ii1, j) == 0.0f) mark(ii1, j) = -1;
    }
    for (int i = 1; i <= ii1; ++i) {
        if (d(i, 1) == 0.0f) mark(i, 1) = -1;
        if (d(i, jj1) == 0.0f) mark(i, jj1) = -1;
    }

    auto visit = [&](int i, int j) {
        if (d(i, j) != 0.0f || mark(i, j) != 0) return 0;
        // At the edge the clamped indices take in the point itself, whose mark is still 0 here and
        // so cannot affect the test.
        const int ia = std::max(1, i - 1), ib = std::min(ii1, i + 1);
        const int ja = std::max(1, j - 1), jb = std::min(jj1, j + 1);
        const int m = std::min({mark(ia, ja), mark(i, ja), mark(ib, ja), mark(ia, j), mark(ib, j), mark(ia, jb),
                                mark(i, jb), mark(ib, jb)});
        if (m >= 0) return 0;
        mark(i, j) = -1;
        return 1;
    };

    // Sweeps alternately forward and backward until one marks nothing; a
    // mark is seen at once by the points visited after it.
    for (int iter = 0;; ++iter) {
        int marked = 0;
        // With ii1 = 5 and land only at i = 3 to 5 of an inner row, the forward sweep marks i = 4
        // but has already passed i = 3, which the backward sweep then marks.
        if (iter % 2 == 0) {
            for (int j = 1; j <= jj1; ++j)
                for (int i = 1; i <= ii1; ++i) marked += visit(i, j);
        } else {
            for (int j = jj1; j >= 1; --j)
                for (int i = ii1; i >= 1; --i) marked += visit(i, j);
        }
        // Every earlier sweep marked at least one point, so the loop must end.
        if (marked == 0) break;
    }

    int count = 0;
    for (int j = 1; j <= jj1; ++j) {
        for (int i = 1; i <= ii1; ++i) {
            if (d(i, j) == 0.0f && mark(i, j) == 0) {
                d(i, j) = film;
                ++count;
            }
        }
    }
    rt::fmt_write(6, "(i7,' island points submerged')", {count});
}
