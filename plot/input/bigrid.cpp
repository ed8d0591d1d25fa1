#include "bigrid.h"

#include "mod_plot.h"
#include "mod_xc.h"
#include "ranvex.h"
#include "ranvey.h"
#include "rt/fmt.h"

void bigrid(const rt::Array2<float>& depth) {
    using namespace mod_plot;
    rt::fmt_write(linepr.lp, "(a,6i6)", {"bigrid called with ii,jj,ii1,jj1 =", ii, jj, ii1, jj1});

    // The depth test with the halo row 0 and column 0.
    rt::Array2<int> ip0(rt::Bounds(0, ii), rt::Bounds(0, jj));
    for (int j = 0; j <= jj; ++j)
        for (int i = 0; i <= ii; ++i) ip0(i, j) = depth(i, j) > 0.0f ? 1 : 0;

    for (int j = 1; j <= jj; ++j) {
        for (int i = 1; i <= ii; ++i) {
            ip(i, j) = ip0(i, j);
            iu(i, j) = (ip0(i - 1, j) == 1 && ip0(i, j) == 1) ? 1 : 0;
            iv(i, j) = (ip0(i, j - 1) == 1 && ip0(i, j) == 1) ? 1 : 0;
            iq(i, j) = ((ip0(i - 1, j - 1) == 1 && ip0(i, j) == 1) || (ip0(i - 1, j) == 1 && ip0(i, j - 1) == 1)) ? 1 : 0;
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
