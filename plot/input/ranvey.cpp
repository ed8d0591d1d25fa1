/*
 * Finds the runs by giving the shared scan the mask with its indices swapped.
 */
#include "ranvey.h"

#include "mod_plot.h"
#include "seaseg.h"

void ranvey(const rt::Array2<int>& jpt, rt::Array2<int>& jf, rt::Array2<int>& jl, rt::Array1<int>& js) {
    static constexpr seaseg::Texts texts{"ranvey called with ii,jj,ii1,jj1 =", " error in ranvey - ms too small at i,j =",
                                         "(' i-th line of jpt array:'/(7(1x,10i1)))", "(ranvey)"};
    using mod_plot::ii, mod_plot::jj, mod_plot::ii1, mod_plot::jj1;
    int i = 0, j = 0, k = 0;
    // With rows false the scan walks ii lines of jj points, so i counts lines.
    seaseg::runs(texts, ii, jj, ii1, jj1, false, [&](int pt, int line) { return jpt(line, pt); }, jf, jl, js, i,
                 j, k);
}
