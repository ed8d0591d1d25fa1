// One vertical cross-section panel: the field on its depth levels as colour
// fill or contour lines, optional lines over the fill and density isolines,
// layer interfaces, mixed- and boundary-layer lines with layer labels, the
// ground below the bottom, the perimeter, the depth axis and the title.
// Everything comes through the arguments; no plot-data module is read.
//
// Arrays are column-major with leading dimension iuv:
//   p(n, k)  = p[(n-1) + (k-1)*iuv],  n = position along the section (1..m),
//              k = 1..kk+1 (interface depths, metres below topsec);
//   dpbl(n), dpml(n): boundary- and mixed-layer depths, same measure;
//   uv(i, l), th(i, l): the field and the density on the kuv depth levels
//              (level 1 the deepest), contoured over columns index..index+m-1
//              with index = ja (jb > ja), else ia (ib > ia).
// crlabl[k-1] is the 4-character label of layer k (k = 1..99); "NL" in
// crlabl[0] means contour lines without labels. date: its first 30
// characters (blank-padded) go into the title.
#pragma once

#include <span>
#include <string>
#include <string_view>

void xsecij(const float* p, int kk, const float* dpbl, const float* dpml, float xlonlat0,
            float xlonlat1, bool plotbl, bool plotml, const float* th, std::string_view ctitle,
            const float* uv, int iuv, int kuv, int ia, int ib, int ja, int jb, float topsec,
            float depth, std::string_view date, int& nquad, int kpalet, int nsecfr, float qqin,
            float qlin, float qhin, float qqiso, std::span<const std::string> crlabl);

// AREAS fill routine for the ground: fills every polygon whose group-1 area
// identifier is 4 with the current fill colour.
extern "C" int shadex(float* xcs, float* ycs, int* ncs, int* iarea, int* igrup, int* ngrups);
// Whether the panel drawn last has a colour bar (the texts its caller
// writes into the panel keep inside it, clear of the bar).
bool xsecij_has_bar();
