// Runs of sea points along the rows of a mask of the sub-domain.
#pragma once

#include "rt/array.h"

// ipt(ii, jj): sea wherever not 0. For each row j: is_(j) runs, the n-th
// from if_(j, n) to il(j, n) (arrays (jj, 99), 0 beyond the count). More
// than 99 runs in a row stops the run with "(ranvex)".
void ranvex(const rt::Array2<int>& ipt, rt::Array2<int>& if_, rt::Array2<int>& il, rt::Array1<int>& is_);
