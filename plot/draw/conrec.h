// Contouring and colour fill of a gridded field through CONPACK and AREAS.
// What is drawn is chosen by the palette number ipalet: below 2 contour lines (with
// labels, except -9), 1 pastel or gray bands under the lines, 2..99 colour
// fill by the palette, 100 and above two-level shading.
#pragma once

#include <cstddef>
#include <new>
#include <string_view>

#include "records.h"

// The AREAS work space: the area map's storage and the polygon buffers of
// the scan. Memory of its own, reserved at the start of graphics
// (area_reserve; the pages are only touched as AREAS uses them). Between
// two fills the area map holds nothing, so work that runs between
// maps can borrow the storage as scratch (the stream-function solver and
// the vertical velocity do): its pages are mostly in memory already, and a
// run needs no more of them.
struct Area {
    static constexpr int lmap = 99000000;
    static constexpr int nwork = 990000;
    alignas(64) std::byte store[sizeof(int) * lmap];
    float xwork[nwork];
    float ywork[nwork];
};
// The work space, reserved at its first use where area_reserve has not
// reserved it. A run that cannot have it stops with a message naming its
// size and the process's limit.
Area& work_area();
void area_reserve();

// The area map of one fill, begun in the storage (ARINAM sets it up).
inline int* area_map() { return ::new (static_cast<void*>(work_area().store)) int[Area::lmap]; }

// Work space of planes planes of an m by n field, for work that runs
// between maps: in the area map's storage, or where they do not fit there,
// in memory kept from one call to the next. The values are undefined, and
// a map drawn afterwards ends them.
float* area_scratch(int m, int n, int planes);

// z(k, *): field, points 1..m by 1..n contoured, flag (-0.03125) blank.
// flo, fhi: level limits (both 0: none); finc: interval (0: none, the
// field is constant and nothing is drawn; < 0: CONPACK chooses); nset > 0: the mapping is already set; nhilo < 0: no high/low
// labels (line palettes); ndash: 0 no dash pattern, > 0 every level,
// < 0 levels below 0 only; ipalet: the palette, as above; label_map: where
// given, an area map (begun by ARINAM) that the boxes of the line labels
// are added to as well, for lines drawn later to keep off them.
void conrec(const float* z, int k, int m, int n, float flo, float fhi, float finc, int nset, int nhilo,
            int ndash, int ipalet, int* label_map = nullptr);

// Contour levels flo, flo + finc, ... up to fhi that 32-bit reals can tell
// apart where a field's values lie: an interval of at least one step of
// 32-bit reals at the largest magnitude of the values within the levels'
// range (the spacing below it, so that a field up to 64 may be drawn at
// the step below 64; values beyond the levels lie in the first or the
// last band, and the levels' end counts for them). Levels beyond
// the values, past a power of two where the steps double, may fall
// together: they bound no band that holds a value, and conrec draws them
// as one. An interval of 0.001 at 20000 cannot tell the values apart, nor
// one below the smallest normal real; a field without a value is measured
// at its levels, which must all rise. check_field_levels stops the run
// with a message naming the map (what) when the levels of z (leading
// dimension k, extent m by n) cannot tell its values apart; with flo and
// fhi both 0 CONPACK takes the levels at multiples of finc over the
// field's range, measured the same way with their own range for limits
// (a field up to 64 at the step below 64 is drawn). Levels apart at their
// own values need no look at the field.
bool levels_apart(float flo, float fhi, float finc, float lo, float hi);
void check_field_levels(const float* z, int k, int m, int n, float flo, float fhi, float finc,
                        std::string_view what);

// The AREAS fill routine: fills an area whose group-3 identifier is
// positive with that colour index.
extern "C" int shade(float* xcs, float* ycs, int* ncs, int* iarea, int* igrup, int* ngrups);
