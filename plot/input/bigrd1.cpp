#include "bigrd1.h"

#include <algorithm>

#include "mod_plot.h"
#include "mod_xc.h"
#include "rt/fmt.h"
#include "rt/stop.h"

void bigrd1(const rt::Array2<float>& depth) {
    using namespace mod_plot;
    constexpr int msd = 99;
    const int mpd = std::min(ii, jj);  // the most points a diagonal can hold
    const int nd_all = ii + jj;

    // Sea q points: all four surrounding p points sea, inside the drawn extent.
    auto sea_q = [&](int i, int j) {
        return i >= 2 && i <= ii1 && j >= 2 && j <= jj1 && depth(i - 1, j - 1) > 0.0f && depth(i, j - 1) > 0.0f &&
               depth(i - 1, j) > 0.0f && depth(i, j) > 0.0f;
    };

    for (int nd = 1; nd <= nd_all; ++nd) {
        nsec(nd) = 0;
        for (int k = 1; k <= msd; ++k) ifd(nd, k) = jfd(nd, k) = ild(nd, k) = jld(nd, k) = 0;
    }

    // The diagonals in order: those beginning on row 1, then those
    // beginning on the last column; each walked by (-1, +1) and cut into
    // runs of neighbouring sea q points as it goes.
    int ndiag = 0;
    auto walk = [&](int i0, int j0, const char* overflow) {
        const int nd = ++ndiag;
        int npts = 0, k = 0, i_first = 0, j_first = 0, i_last = 0, j_last = 0;
        for (int i = i0, j = j0; i >= 1 && j <= jj; --i, ++j) {
            if (!sea_q(i, j)) continue;
            if (npts >= mpd) rt::stop(overflow);  // cannot happen: a sign of an inconsistency
            ++npts;
            if (k == 0) {
                i_first = i, j_first = j;
                k = 1;
                ifd(nd, 1) = i;
                jfd(nd, 1) = j;
            } else if (j != j_last + 1) {
                ild(nd, k) = i_last;
                jld(nd, k) = j_last;
                ++k;
                if (k > msd) {
                    rt::fmt_stop(linepr.lp, "(a,2i5,a,2i5)",
                                 {"error in bigrid -- msd too small at i,j =", i, j,
                                  "  in diagnonal passing through i,j =", i_first, j_first},
                                 "(bigrid)");
                }
                ifd(nd, k) = i;
                jfd(nd, k) = j;
            }
            i_last = i, j_last = j;
        }
        if (k == 0) return;
        ild(nd, k) = i_last;
        jld(nd, k) = j_last;
        nsec(nd) = k;
    };
    for (int i = 1; i <= ii; ++i) walk(i, 1, "bigrid-1");
    for (int j = 2; j <= jj; ++j) walk(ii, j, "bigrid-2");
}
