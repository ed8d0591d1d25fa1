// The map border layer: model land and coast-mask land in the earth
// colours, the coastline and a latitude/longitude grid, all drawn as
// contours in the caller's mapping. The fields are built from mod_plot on
// the first call and kept for the run.
#pragma once

#include "rt/array.h"

// lalogr: grid spacing code (|lalogr| <= 999 whole degrees, from 1000 on
// (|lalogr| - 1000)/100 degrees; 0 no grid); positive over land only,
// negative over the whole map. Only the first call's value counts.
void bordplt(int lalogr);

// Later calls in a place where the layer was drawn before, in the same
// drawing state, send the first call's taped GKS calls again (ncar.h)
// instead of contouring anew; while calls are recorded it is drawn anew.

// Forgets the fields and tapes so that the next call builds them again (tests).
void bordplt_reset();

// The fields the first call built (tests): grid-line latitudes and
// longitudes (flag where no line is drawn).
const rt::Array2<float>& bordplt_landlat();
const rt::Array2<float>& bordplt_landlon();
// The number of places taped so far (tests).
int bordplt_tapes();
