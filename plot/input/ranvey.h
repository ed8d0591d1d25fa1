// Runs of sea points along the columns of a mask of the sub-domain.
#pragma once

// The sizes ii, jj, ii1, jj1 come from mod_plot (set by the caller); the
// echo and the overflow lines go to unit linepr.lp, a record the linking
// program defines.
#include "linepr.h"
#include "mod_plot.h"
#include "rt/array.h"

// jpt(ii, jj): sea wherever not 0. For each column i: js(i) runs, the n-th
// from jf(i, n) to jl(i, n) (arrays (ii, 99), 0 beyond the count). More
// than 99 runs in a column stops the run with "(ranvey)".
void ranvey(const rt::Array2<int>& jpt, rt::Array2<int>& jf, rt::Array2<int>& jl, rt::Array1<int>& js);
