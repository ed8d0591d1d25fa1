// Great-circle distance on a spherical earth.
#pragma once

// Distance in metres between (lon1, lat1) and (lon2, lat2), degrees east
// and north. Bit-identical when the two points are exchanged.
double arcspan(double lon1, double lat1, double lon2, double lat2);
