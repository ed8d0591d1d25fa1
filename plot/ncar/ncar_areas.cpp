// AREAS (see ncar_areas.h).
#include "ncar_areas.h"
#include "ncar_layer.h"

#include <ncarg/ncargC.h>

namespace ncar {

// Has to run first on an iam: it makes the lam words an empty area map for the calls below.
void arinam(int* iam, int lam) {
    Timed timed;
    c_arinam(iam, lam);
}

void aredam(int* iam, const float* x, const float* y, int n, int igi, int idl, int idr) {
    Timed timed;
    // The casts only fit the C binding's non-const parameters; nothing is copied.
    c_aredam(iam, const_cast<float*>(x), const_cast<float*>(y), n, igi, idl, idr);
}

void arscam(int* iam, float* xcs, float* ycs, int mcs, int* iai, int* iag, int mai, AreaFill fill) {
    Timed timed;
    // fill gets these same arrays for every area, so it must copy what it keeps.
    c_arscam(iam, xcs, ycs, mcs, iai, iag, mai, fill);
}

void ardrln(int* iam, const float* x, const float* y, int n, float* xcs, float* ycs, int mcs, int* iai, int* iag,
            int mai, AreaFill line) {
    Timed timed;
    c_ardrln(iam, const_cast<float*>(x), const_cast<float*>(y), n, xcs, ycs, mcs, iai, iag, mai, line);
}

}  // namespace ncar
