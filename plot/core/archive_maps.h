// archive_maps: the core the two archive plot programs share, as the
// programs' units see it. Besides the records and steps a main sees
// (archive_program.h): the deck head's pieces, the set-up, the derived
// fields both programs draw, the road every map takes from its interval to
// the frame advance, the surface maps and the layer maps. What the core's
// units share among themselves only is in archive_core.h.
#pragma once

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive_program.h"
#include "mod_plot.h"
#include "program_io.h"
#include "rt/array.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/fortran.h"

namespace core {

// ------------------------------------------------------------ numbers

// |n| of a deck number, with the one value whose magnitude has no int held
// at the largest.
inline int safe_abs(int n) { return n == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(n); }

// ------------------------------------------------------------ texts

// A label-text format (MapRoad::range_text) that many maps share.
inline constexpr const char* range61 = "(f6.1,' to',f7.1)";

// The programs' shared text, log and stop helpers (program_io.h).
using program_io::fail;
using program_io::log_flush;
using program_io::trim;
// The echo format of an interval line with its units: ("blkinr: ",a6," =",f11.4,"<unit>").
const char* fmt_unit(std::string& buf, const char* unit);

// ------------------------------------------------------------ deck head

// One deck line read as text (the archive and region names, tracer lines).
using program_io::read_plain_line;
// iexpt, yrflag, the tracers, idm, jdm and kdm; idm and jdm checked against
// the grid, kdm between 1 and 99.
void read_run_size(Deck& deck, const MapStyle& style);
// thbase to locbar (ilabel and jlabel after a loclab of 0 where the style places labels so).
void read_layout_lines(Deck& deck, const MapStyle& style);
// smooth, mthin, baclin and i_th; then kpalet checked against the palettes there are.
void read_field_options(Deck& deck);
// iorign to jdmp: the sub-domain, echoed, its origin and size checked.
void read_subdomain();

// ------------------------------------------------------------ set-up

void alloc_work(Run& run);
// The sub-domain's longitude and latitude ranges on the log; longitude range out.
void subdomain_range(float& lonmn, float& lonmx);
// The bathymetry check and the thicknesses in metres in one pass over the
// layers: each thickness as the archive holds it (dp(k), or, while the
// reader holds it back, read again into a scratch plane) is counted, then
// turned into metres, and the bottom interface p(kkin+1) is summed down
// through them in its own slot. The interfaces between, and the held
// thicknesses, are set when a reader first needs them (thicknesses_down_to).
void check_and_sum_thicknesses(Run& run, int& ibads, int& ibadl);
// The mismatch report: its head line and the two counts between blank
// lines; returned is the head line, the text of its stop.
std::string mismatch_lines(const char* head, int ibads, int ibadl);
// depth1: the bathymetry with islands submerged, and its diagonal segments.
void island_free_depths(Run& run);
// The workstation and the colour table with the maps' palette.
void start_graphics(Run& run, int gray);

// ------------------------------------------------------------ derived fields

// A sea point: the bathymetry has water there.
inline bool sea(int i, int j) { return mod_plot::depths(i, j) > 0.0f; }
// The thicknesses of layers 1 to k in metres in dp (those held back read
// again), and the interfaces p(2) to p(k+1) above the bottom, by the same
// sums as the bottom's.
void thicknesses_down_to(Run& run, int k);
// An interface of value p at a point of bathymetry depth has no value: the
// flag at a sea point (a thickness above it had none).
inline bool interface_void_at(float p, float depth) { return (p == rt::flag) & (depth > 0.0f); }
// Interface k of sea point (i, j) has no value.
inline bool interface_void(int i, int j, int k) { return interface_void_at(mod_plot::p(i, j, k), mod_plot::depths(i, j)); }
// The interface below a layer from the one above it and the layer's
// thickness: no value below a thickness or an interface without one.
// (Both tests are made, so that a row of them runs as vectors.)
inline float interface_below(float above, float thickness) {
    return ((thickness == rt::flag) | (above == rt::flag)) ? rt::flag : above + thickness;
}
// A thickness as the archive holds it in metres, or no value (flag) where void.
inline float in_metres(float thickness) { return thickness > rt::spval_half ? rt::flag : thickness / 9806.0f; }
// The vertical velocity of layers 1 to kmax in run.w, built once.
void vertical_velocity_down_to(Run& run, int kmax);
// The vertical velocity of every layer now where later steps would change
// what it is made of; otherwise it waits for its first reader.
void vertical_velocity(Run& run);
void thin_layer_scalars(Run& run);
void smooth_flow(Run& run);
// After the units and the surface fields: the height range on the log, the
// thin-layer averages and the smoothing the deck asks for.
void averages_and_smoothing(Run& run);
// The derived fields through the program's field units (MapStyle::archive).
void derive(Run& run);

// ------------------------------------------------------------ map road

void group_break(Run& run);
void road(Run& run, const MapRoad& m, const float* field, float qqin);

// ------------------------------------------------------------ surface maps

// A map of a field as it stands: deck line (echo units; none without), skip test, road.
void field_map(Run& run, const char* name, const char* unit, const float* field, MapRoad m);
void bathymetry_and_flux_maps(Run& run);
void ice_maps(Run& run);
void barotropic_maps(Run& run);
// The mixed-layer maps but a program's own; the caller ends the group.
void mixed_layer_maps(Run& run);

// ------------------------------------------------------------ layer groups

// The 18-character title of a layer map: by target density (kin > 0) or layer number.
std::string layer_title(int k, int kin, const char* sig, const char* lay, std::string_view extra = {});
// A layer map of a field on 1..ii1 by 1..jj1 with its interval line at
// the first layer: value(i, j), or no value where masked(i, j).
// layer_map_wanted reads the interval line (name: none without one) and
// says whether the map is drawn; layer_map_road draws it from run.util1.
bool layer_map_wanted(float& qqv, bool first, const char* name, const char* fmt);
void layer_map_road(Run& run, MapRoad m, float& qqv, float& centre, bool first, const char* cfmt);
template <class Value, class Masked>
void layer_field_map(Run& run, const MapRoad& m, float& qqv, float& centre, bool first, const char* name, const char* fmt,
                     const char* cfmt, Value value, Masked masked) {
    if (!layer_map_wanted(qqv, first, name, fmt)) return;
    for (int j = 1; j <= mod_plot::jj1; ++j)
        for (int i = 1; i <= mod_plot::ii1; ++i) run.util1(i, j) = masked(i, j) ? rt::flag : value(i, j);
    layer_map_road(run, m, qqv, centre, first, cfmt);
}
// The layer tests of the maps' blanking, at (i, j) of layer k: thin (its
// interfaces within a centimetre), its top at the bottom, its density off
// the layer's target.
inline bool thin(int i, int j, int k) { return mod_plot::p(i, j, k) + 0.01f > mod_plot::p(i, j, k + 1); }
inline bool top_at_bottom(int i, int j, int k) {
    return mod_plot::p(i, j, k) + 0.01f > mod_plot::p(i, j, mod_plot::kk + 1);
}
inline bool off_density(int i, int j, int k) {
    return std::fabs(mod_plot::th3d(i, j, 2 * k) - mod_plot::theta(k)) > 0.002f;
}

// The blanking of the scalar layer maps: thin or off density (mthin, mdens), else at the bottom.
inline bool layer_blank(const Run& run, int i, int j, int k) {
    return run.deck.mdens ? (thin(i, j, k) || off_density(i, j, k)) : run.deck.mthin ? thin(i, j, k) : top_at_bottom(i, j, k);
}

}  // namespace core
