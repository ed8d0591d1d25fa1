// Runs of sea points along the rows of a mask of the sub-domain.
#pragma once

// In the plot library the sizes come from mod_plot. Built alone as the
// object module ranvex for the float-tracking tools, the sizes and the loop
// counters are those of their module mod_floats (below), which the linking
// program defines. The echo and the overflow lines go to unit linepr.lp, a
// record the linking program defines.
#include "linepr.h"
#include "rt/array.h"

namespace mod_floats {

extern int ii, jj;   // size of the sub-domain
extern int i, j, k;  // the module's loop counters

}  // namespace mod_floats

// ipt(ii, jj): sea wherever not 0. For each row j: is_(j) runs, the n-th
// from if_(j, n) to il(j, n) (arrays (jj, 99), 0 beyond the count). More
// than 99 runs in a row stops the run with "(ranvex)".
void ranvex(const rt::Array2<int>& ipt, rt::Array2<int>& if_, rt::Array2<int>& il, rt::Array1<int>& is_);
