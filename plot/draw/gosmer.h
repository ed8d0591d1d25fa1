// Stream-function solver: successive over-relaxation of the five-point
// Poisson problem at the points of the diagonal sea-segment lists of
// mod_plot: nsec(nd) runs on diagonal nd (the points with i + j = nd + 1),
// run l from j = jfd(nd, l) to jld(nd, l); every other point of soln is a
// fixed boundary value. Nothing else of mod_plot is read. Arrays (m, n)
// column-major; dv(i,j) weights the link (i,j)-(i+1,j), du(i,j) the link
// (i,j)-(i,j+1). res: a work array of at least n values, which the solver
// may leave unused. Writes one line (converged or warning) on the log.
#pragma once

// nsec, jfd and jld are those of mod_plot, sized and filled by the caller
// (bounds 1 to m+n, and 1 to m+n by 1 to 99).
#include "mod_plot.h"

void gosmer(int m, int n, const float* rhs, float* soln, const float* du, const float* dv,
            float* res);
