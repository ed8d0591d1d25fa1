/*
 * Turns bottom depths into 0/1 masks for the p, q, u and v points, then has ranvex and ranvey
 * derive the segment lists from each mask, so the masks must be complete first.
 */
#include "bigrid.h"

#include "mod_plot.h"
#include "ranvex.h"
#include "ranvey.h"
#include "rt/fmt.h"

void bigrid(const rt::Array2<float>& depth) {
    using namespace mod_plot;
    rt::fmt_write(linepr.lp, "(a,6i6)", {"bigrid called with ii,jj,ii1,jj1 =", ii, jj, ii1, jj1});

    // Sea where the depth is positive; row 0 and column 0 are the halo.
    auto sea = [&](int i, int j) { return depth(i, j) > 0.0f; };
    for (int j = 1; j <= jj; ++j) {
        for (int i = 1; i <= ii; ++i) {
            ip(i, j) = sea(i, j) ? 1 : 0;
            iu(i, j) = (sea(i - 1, j) && sea(i, j)) ? 1 : 0;
            iv(i, j) = (sea(i, j - 1) && sea(i, j)) ? 1 : 0;
            // One diagonal pair of sea points is enough: sea at (i-1,j-1) and (i,j) alone gives 1,
            // at (i-1,j) and (i,j) alone 0.
            iq(i, j) = ((sea(i - 1, j - 1) && sea(i, j)) || (sea(i - 1, j) && sea(i, j - 1))) ? 1 : 0;
        }
    }

    ranvex(iq, ifq, ilq, isq);
    ranvey(iq, jfq, jlq, jsq);
    ranvex(ip, ifp, ilp, isp);
    ranvey(ip, jfp, jlp, jsp);
    ranvex(iu, ifu, ilu, isu);
    ranvey(iu, jfu, jlu, jsu);
    ranvex(iv, ifv, ilv, isv);
    ranvey(iv, jfv, jlv, jsv);
}
