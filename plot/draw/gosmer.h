// Stream-function solver: successive over-relaxation of the five-point
// Poisson problem at the points of the diagonal sea-segment lists of
// mod_plot (nsec, ifd, jfd, ild, jld); every other point of soln is a fixed
// boundary value. Arrays (m, n) column-major; dv(i,j) weights the link
// (i,j)-(i+1,j), du(i,j) the link (i,j)-(i,j+1). res: a work array of at
// least n values, which the solver may leave unused. Writes one line
// (converged or warning) on the log.
#pragma once

// The diagonal lists and the sizes are those of mod_plot, set by the caller.
#include "mod_plot.h"

void gosmer(int m, int n, const float* rhs, float* soln, const float* du, const float* dv,
            float* res);
