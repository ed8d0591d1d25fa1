// Diagonal sea-segment lists of the vorticity points, for the stream-function
// solver and the diagonal sections.
#pragma once

#include "rt/array.h"

// depth: (ii, jj), indexed from 1 as callers pass it; only points 1..ii1 by
// 1..jj1 are read, sea where greater than 0. Writes nsec, ifd, jfd, ild, jld
// of mod_plot.
void bigrd1(const rt::Array2<float>& depth);
