#include "bigrd1.h"

#include <algorithm>

#include "mod_plot.h"
#include "mod_xc.h"
#include "rt/fmt.h"
#include "rt/stop.h"

void bigrd1(const rt::Array2<float>& depth) {
    using namespace mod_plot;
    constexpr int msd = 99;
    const int mpd = std::min(ii, jj);
    const int nd_all = ii + jj;

    // Sea q points: all four surrounding p points sea, inside the drawn extent.
    rt::Array2<int> ip1(ii, jj), iq1(ii, jj);
    rt::Array2<int> id(mpd, nd_all), jd(mpd, nd_all);
    rt::Array1<int> npts(nd_all);
    for (int j = 1; j <= jj1; ++j)
        for (int i = 1; i <= ii1; ++i) ip1(i, j) = depth(i, j) > 0.0f ? 1 : 0;
    for (int j = 2; j <= jj1; ++j)
        for (int i = 2; i <= ii1; ++i)
            iq1(i, j) = (ip1(i - 1, j - 1) == 1 && ip1(i, j - 1) == 1 && ip1(i - 1, j) == 1 && ip1(i, j) == 1) ? 1 : 0;

    for (int nd = 1; nd <= nd_all; ++nd) {
        nsec(nd) = 0;
        for (int k = 1; k <= msd; ++k) ifd(nd, k) = jfd(nd, k) = ild(nd, k) = jld(nd, k) = 0;
    }

    // The diagonals in order: those beginning on row 1, then those
    // beginning on the last column; each walked by (-1, +1).
    int ndiag = 0;
    auto collect = [&](int i0, int j0, const char* overflow) {
        ++ndiag;
        for (int i = i0, j = j0; i >= 1 && j <= jj; --i, ++j) {
            if (iq1(i, j) != 1) continue;
            if (npts(ndiag) >= mpd) rt::stop(overflow);
            ++npts(ndiag);
            id(npts(ndiag), ndiag) = i;
            jd(npts(ndiag), ndiag) = j;
        }
    };
    for (int i = 1; i <= ii; ++i) collect(i, 1, "bigrid-1");
    for (int j = 2; j <= jj; ++j) collect(ii, j, "bigrid-2");

    // Cut each diagonal into runs of neighbouring points.
    for (int nd = 1; nd <= ndiag; ++nd) {
        const int np = npts(nd);
        if (np == 0) continue;
        int k = 1;
        ifd(nd, 1) = id(1, nd);
        jfd(nd, 1) = jd(1, nd);
        for (int l = 2; l <= np; ++l) {
            if (jd(l, nd) == jd(l - 1, nd) + 1) continue;
            ild(nd, k) = id(l - 1, nd);
            jld(nd, k) = jd(l - 1, nd);
            ++k;
            if (k > msd) {
                rt::fmt_write(linepr.lp, "(a,2i5,a,2i5)",
                              {"error in bigrid -- msd too small at i,j =", id(l, nd), jd(l, nd),
                               "  in diagnonal passing through i,j =", id(1, nd), jd(1, nd)});
                rt::stop("(bigrid)");
            }
            ifd(nd, k) = id(l, nd);
            jfd(nd, k) = jd(l, nd);
        }
        ild(nd, k) = id(np, nd);
        jld(nd, k) = jd(np, nd);
        nsec(nd) = k;
    }
}
