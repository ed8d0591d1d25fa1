// The map border layer: model land and coast-mask land in the earth
// colours, the coastline and a latitude/longitude grid, all drawn as
// contours in the caller's mapping. The fields are built from mod_plot on
// the first call and kept for the run.
#pragma once

// lalogr: grid spacing code (|lalogr| <= 999 whole degrees, from 1000 on
// (|lalogr| - 1000)/100 degrees; 0 no grid); positive over land only,
// negative over the whole map. Only the first call's value counts.
void bordplt(int lalogr);

// Forgets the fields so that the next call builds them again (tests).
void bordplt_reset();
