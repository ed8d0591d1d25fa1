// Test driver: draws a track file over an empty map panel of a 40 by 30
// rectilinear grid (longitudes -60 .. -21, latitudes 10 .. 39) into a CGM
// metafile (NCARG_GKS_OUTPUT, else "gmeta"), one picture.
//
//   trackdriver FILE xy|lonlat
#include <cstring>
#include <string>

#include "colors.h"
#include "fram.h"
#include "ncar.h"
#include "rt/array.h"
#include "rt/stop.h"
#include "tracks.h"

int main(int argc, char** argv) {
    if (argc < 3) rt::stop("usage: trackdriver FILE xy|lonlat");
    const int idm = 40, jdm = 30;
    rt::Array2<float> lon(idm, jdm), lat(idm, jdm);
    for (int j = 1; j <= jdm; ++j)
        for (int i = 1; i <= idm; ++i) lon(i, j) = -61.0f + float(i), lat(i, j) = 9.0f + float(j);
    ncar::gopks(6, 0);
    ncar::gopwk(1, 2, 1);
    ncar::gacwk(1);
    rt::set_graphics_closer(ncar::close_graphics_guarded);
    colors(0, 2);
    ncar::set(0.1f, 0.9f, 0.1f, 0.7f, 1.0f, float(idm), 1.0f, float(jdm), 1);
    ncar::perim(1, 0, 1, 0);
    tracks(lon.data(), lat.data(), idm, jdm, std::strcmp(argv[2], "xy") == 0, tracks_read(argv[1]));
    int ncount = 0;
    fram(ncount);
    ncar::clsgks();
    return 0;
}
