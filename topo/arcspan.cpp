#include "arcspan.h"

#include <cmath>

double arcspan(double lon1, double lat1, double lon2, double lat2) {
    const double dr = 0.017453292;
    const double radius = 6371001.0;

    double dlon1 = std::fmod(lon1, 360.0);
    if (dlon1 < 0.0) dlon1 += 360.0;
    double dlon2 = std::fmod(lon2, 360.0);
    if (dlon2 < 0.0) dlon2 += 360.0;

    // A fixed order of the two points makes the result symmetric to the bit.
    double lona = dlon1, lata = lat1, lonb = dlon2, latb = lat2;
    if (lat2 < lat1 || (lat2 == lat1 && dlon2 < dlon1)) {
        lona = dlon2;
        lata = lat2;
        lonb = dlon1;
        latb = lat1;
    }
    const double rlon1 = lona * dr;
    const double rlat1 = (90.0 - lata) * dr;
    const double rlon2 = lonb * dr;
    const double rlat2 = (90.0 - latb) * dr;

    const double x1 = std::sin(rlat1) * std::cos(rlon1);
    const double y1 = std::sin(rlat1) * std::sin(rlon1);
    const double z1 = std::cos(rlat1);
    const double x2 = std::sin(rlat2) * std::cos(rlon2);
    const double y2 = std::sin(rlat2) * std::sin(rlon2);
    const double z2 = std::cos(rlat2);

    // Rounding may carry the dot product of (nearly) equal or antipodal
    // points just outside [-1, 1], where arccos is not defined.
    double c = (x1 * x2 + y1 * y2) + z1 * z2;
    if (c > 1.0) c = 1.0;
    if (c < -1.0) c = -1.0;
    return std::acos(c) * radius;
}
