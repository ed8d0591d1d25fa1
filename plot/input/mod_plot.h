// The plot-data module: the sub-domain size and position, the layer and
// tracer counts, the archive's title lines and step, and every field array
// that the readers fill and the main programs and the drawing library read.
#pragma once

#include <string>

#include "rt/array.h"

namespace mod_plot {

using rt::Array1;
using rt::Array2;
using rt::Array3;
using rt::Array4;

inline int ii = 0, ii1 = 0, ii2 = 0, iorign = 1;
inline int jj = 0, jj1 = 0, jj2 = 0, jorign = 1;
inline int kk = 0, kkmax = 0, ntracr = 0, nstep = 0;
inline std::string dpthfil = "regional.depth";  // character*64
inline std::string ctitle[4];                   // character*80 each

// Layer fields: layer k of the archive in slot 2k of arrays of depth 2*kkmax.
inline Array4<float> trcr;
inline Array3<float> u, v, ke, temp, saln, th3d;
inline Array3<float> dp, p;

// Two-dimensional fields.
inline Array2<float> ubaro, vbaro, kebaro, montg, srfht, steric;
inline Array2<float> dpbl, dpmixl, tmix, smix, thmix, umix, vmix, kemix;
inline Array2<float> depths;  // (0:ii, 0:jj)
inline Array2<float> coast, plon, plat, qlon, qlat, ulon, ulat, vlon, vlat;
inline Array2<float> surflx, salflx, ttrend, strend, emnp, covice, thkice, temice;
inline Array2<float> scux, scvx, scpx, scuy, scvy, scpy;
inline Array2<float> field, pang, xtrn, ytrn;

inline Array1<float> theta;  // target density of each layer

// Sea masks and sea-segment lists.
inline Array2<int> ip, iq, iu, iv;
inline Array2<int> ifp, ilp, jfp, jlp, ifq, ilq, jfq, jlq;
inline Array2<int> ifu, ilu, jfu, jlu, ifv, ilv, jfv, jlv;
inline Array2<int> ifd, ild, jfd, jld;
inline Array1<int> isp, jsp, isq, jsq, isu, jsu, isv, jsv;
inline Array1<int> nsec;

// A field of the sub-domain (ii by jj reals, or a plane of a layer field)
// about to be written whole: its pages brought in at once.
inline void prefault_field(float* a) { rt::prefault(a, std::size_t(ii) * std::size_t(jj) * sizeof(float)); }

// Allocates every array of the archive plot programs from ii, jj, kk, ntracr.
void plot_alloc();
// Allocates the set a single-field program needs.
void plot_alloc_field();
// Allocates xtrn, ytrn and fills them with the map-projected positions:
// maptrn(lat, lon, x, y) is the current map projection (NCAR's MAPTRN in
// the cell plot program), handed in so that model input needs no graphics.
using MapTransform = void (*)(float lat, float lon, float* x, float* y);
void plot_init_celloverlay(MapTransform maptrn);

}  // namespace mod_plot
