// AREAS: area maps, their edges and the scan that hands every area to a
// fill routine.
#pragma once

namespace ncar {

// The callback AREAS hands every area of a scan (Fortran argument order).
using AreaFill = int (*)(float* xcs, float* ycs, int* ncs, int* iai, int* iag, int* nai);
void arinam(int* iam, int lam);
void aredam(int* iam, const float* x, const float* y, int n, int igi, int idl, int idr);
void arscam(int* iam, float* xcs, float* ycs, int mcs, int* iai, int* iag, int mai, AreaFill fill);
// ARDRLN: the polyline x, y (user coordinates) cut by the map's edges, each
// piece handed to line with the areas it lies in.
void ardrln(int* iam, const float* x, const float* y, int n, float* xcs, float* ycs, int mcs, int* iai, int* iag,
            int mai, AreaFill line);

}  // namespace ncar
