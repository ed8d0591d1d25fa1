// Sea masks and the row and column sea-segment lists of the p, q, u and v
// points of the sub-domain, built from the bottom depths.
#pragma once

#include "rt/array.h"

// depth: (0:ii, 0:jj), sea where greater than 0; row 0 and column 0 are the
// halo (callers pass mod_plot::depths). Writes ip, iq, iu, iv and all the
// row and column lists of mod_plot.
void bigrid(const rt::Array2<float>& depth);
