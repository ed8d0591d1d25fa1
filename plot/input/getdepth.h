// Bathymetry, land mask and grid: reads the bathymetry pair named by
// mod_plot::dpthfil (".b" header, ".a" record) into depths(0:ii, 0:jj) with
// its halo row and column, the land mask "regional.mask.a" (optional) into
// coast, and the grid pair "regional.grid.b"/"regional.grid.a" into plon,
// plat and, as far as they are allocated, the other grid arrays, all cut to
// the sub-domain at (iorign, jorign). Every record is checked against the
// minimum and maximum of its header line; every value read is echoed.
#pragma once

#include "rt/array.h"

// work: full-grid scratch (idm by jdm); on return it holds the last record read.
void getdepth(rt::Array2<float>& work);
