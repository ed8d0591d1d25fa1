// What the units of the archive plot programs' core share among themselves
// and the programs do not call: label-text formats, the bathymetry check's
// counts, the layers in memory, the map
// road's overlay and frame advance, and the flow maps.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "archive_maps.h"
#include "rt/array.h"

namespace core {

// Label-text formats (MapRoad::ci_text) that many maps share.
inline constexpr const char* ci_cms = "('ci ',f4.1,' cm/s')";
inline constexpr const char* ci_m = "('ci ',f5.1,' m')";
// The echo of a kinetic energy map's interval line.
inline constexpr const char* fke = "(\"blkinr: \",a6,\" =\",                 f11.4,\" cm^2/s^2\")";

// ------------------------------------------------------------ bathymetry check

// Sea points where the archive is land (no height and no water in any
// layer) and land points with data. A height or a layer thickness missing
// at a sea point otherwise is a data void: its warning line, no mismatch.
// The thicknesses are handed in layer by layer (as the archive
// holds them, before units): where some layer holds water (a thickness
// above 0 that is no data void, which the array-file reader reads as 0),
// and per layer the void thicknesses at sea points; those under a void
// height count only where the column holds water, known after the last.
struct Mismatches {
    Array2<std::uint8_t> water;
    std::vector<int> voids;
    std::vector<std::vector<std::pair<int, int>>> under_void_height;
};
void mismatch_layer(const Run& run, Mismatches& c, int k, const float* thickness);
void count_mismatches(const Run& run, int& ibads, int& ibadl, Mismatches& c);

// ------------------------------------------------------------ derived fields

// Layers 1 to kmax in memory (their fields read by the program's loader).
void need_layers(Run& run, int kmax);
void need_layer(Run& run, int k);

// ------------------------------------------------------------ map road

// The track overlay of a map, when the style draws one and tracks are given.
void overlay(const Run& run);
// The frame advance after a panel that filled the frame.
void advance_if_full(Run& run);

// ------------------------------------------------------------ flow maps

void build_speed(Run& run, const float* uu, const float* vv);
void build_ucomp(Run& run, const float* uu);
void build_vcomp(Run& run, const float* vv);
bool arrow_clear_of_land(const Run& run, int i, int j, float du, float dv);
// Arrow map of staggered velocities; keep(i, j, du, dv) decides each arrow.
// scale_first: half arrows formed as (i_th x 100) x sum / (4 thresh).
void arrow_map(Run& run, const char* title, const float* uu, const float* vv,
               const std::function<bool(int, int, float, float)>& keep, bool scale_first = false);
// Stream function of the transports ut, vt onto util1 (pressure points).
void stream_function(Run& run, const Array2<float>& ut, const Array2<float>& vt);
// Barotropic or mixed-layer velocity maps switched by run.thresh.
void flow_maps(Run& run, const float* uu, const float* vv, bool mixed);

}  // namespace core
