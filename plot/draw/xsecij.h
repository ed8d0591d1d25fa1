// One vertical cross-section panel: the field on its depth levels as colour
// fill or contour lines, optional lines over the fill and density isolines,
// layer interfaces, mixed- and boundary-layer lines with layer labels, the
// ground below the bottom, the perimeter, the depth axis and the title.
// Everything comes through the panel record; no plot-data module is read.
#pragma once

#include <span>
#include <string>
#include <string_view>

// What one panel draws. Arrays are column-major with leading dimension iuv:
//   p(n, k)  = p[(n-1) + (k-1)*iuv],  n = position along the section (1..m),
//              k = 1..kk+1 (interface depths, metres below topsec);
//   dpbl(n), dpml(n): boundary- and mixed-layer depths, same measure;
//   uv(i, l), th(i, l): the field and the density on the kuv depth levels
//              (level 1 the deepest), contoured over columns index..index+m-1
//              with index = ja (jb > ja), else ia (ib > ia).
// crlabl[k-1] is the 4-character label of layer k (k = 1..99); "NL" in
// crlabl[0] means contour lines without labels. date: its first 30
// characters (blank-padded) go into the title.
struct SectionPanel {
    const float* p = nullptr;
    int kk = 0;
    const float* dpbl = nullptr;
    const float* dpml = nullptr;
    float xlonlat0 = 0, xlonlat1 = 0;  // the ends' latitudes (zonal) or longitudes (meridional)
    bool plotbl = false, plotml = false;
    const float* th = nullptr;
    std::string_view ctitle;
    const float* uv = nullptr;
    int iuv = 0, kuv = 0;
    int ia = 0, ib = 0, ja = 0, jb = 0;
    float topsec = 0, depth = 0;
    std::string_view date;
    int kpalet = 0, nsecfr = 0;
    float qqin = 0, qlin = 0, qhin = 0;  // interval and range; qqin 0: automatic
    float qqiso = 0;                     // density isoline interval; 0: none
    // An anomaly: the largest magnitude of the values it was taken from,
    // whose rounding is its noise (0: the field's own values count).
    float reach = 0;
    std::span<const std::string> crlabl;
};

// Draws the panel in the frame place nquad (0..3) and counts nquad on.
void xsecij(const SectionPanel& s, int& nquad);

// AREAS fill routine for the ground: fills every polygon whose group-1 area
// identifier is 4 with the current fill colour.
extern "C" int shadex(float* xcs, float* ycs, int* ncs, int* iarea, int* igrup, int* ngrups);
// Whether the panel drawn last has a colour bar (the texts its caller
// writes into the panel keep inside it, clear of the bar).
bool xsecij_has_bar();
