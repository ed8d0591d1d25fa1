// Built into the plot library against mod_plot, and alone as the object
// module for the float-tracking tools with RANVEX_MOD_FLOATS defined:
// sizes from mod_floats, loops counted in its i, j and k, and 0 echoed in
// place of ii1 and jj1, which that module does not hold.
#include "ranvex.h"

#include "seaseg.h"

#ifndef RANVEX_MOD_FLOATS
#include "mod_plot.h"
#endif

void ranvex(const rt::Array2<int>& ipt, rt::Array2<int>& if_, rt::Array2<int>& il, rt::Array1<int>& is_) {
    static constexpr seaseg::Texts texts{"ranvex called with ii,jj,ii1,jj1 =", " error in ranvex - ms too small at i,j =",
                                         "(' j-th line of ipt array:'/(7(1x,10i1)))", "(ranvex)"};
#ifdef RANVEX_MOD_FLOATS
    using namespace mod_floats;
    const int ii1 = 0, jj1 = 0;
#else
    using mod_plot::ii, mod_plot::jj, mod_plot::ii1, mod_plot::jj1;
    int i = 0, j = 0, k = 0;
#endif
    seaseg::runs(texts, ii, jj, ii1, jj1, true, [&](int pt, int line) { return ipt(pt, line); }, if_, il, is_, j,
                 i, k);
}
