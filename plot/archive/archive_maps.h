// archive_maps: the core the two archive plot programs share. A program's
// main reads the deck head into a Deck, then owns the run's record (Run:
// work arrays, archive values, the map title and the panel and frame
// counters) and hands it to each step; the record sees the deck head and
// the program's MapStyle as fixed. The routines below read the deck head,
// set a run up, derive the fields both programs draw, take every map along
// one road from its interval to the frame advance, and run the surface maps
// and the layer groups. What differs between the programs is handed in as
// data (MapStyle). What the core's units share among themselves only is in
// archive_core.h.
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

#include "mod_plot.h"
#include "program_io.h"
#include "rt/array.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/fortran.h"

namespace archive_maps {

using rt::Array1;
using rt::Array2;
using rt::Array3;

constexpr float none = std::numeric_limits<float>::quiet_NaN();

// What a map hands to the road besides its field.
struct MapRoad {
    const char* title = "";      // 18-character field title
    float lo = none, hi = none;  // bounds of an automatic interval
    const char* echo = nullptr;  // free-format echo text
    const char* cu = " m";       // label block: units
    const char* cf1 = "(f10.1)"; // label block: interval format
    const char* cf2 = "(f10.1)"; // label block: range format
    const char* ci_text = "";    // label texts: format of the interval text (from qq)
    const char* range_text = ""; // label texts: format of the range text (from amn, amx)
    bool tracer = false;         // a tracer map (label texts trimmed, their formats on the log)
    const char* cfmt = "";       // format of the centre line
    bool colour_auto = true;     // automatic colour intervals for a colour palette with an automatic interval
    bool line_pass = false;      // contour lines at a fifth of the interval first
    bool eddy = false;           // "eddy" in the title of a standard-deviation archive
    bool stream = false;          // a stream function: whole sub-domain panel, dashed negatives, +-15.5 qq without a centre
    bool stream_scan_all = false; // interval scan over the whole sub-domain
    enum Centre { road, zero, speed } centre = road;
    float* held = nullptr;       // centre of a positive interval held from an earlier line
    bool read_centre = true;     // read the centre line now (into *held when given)
};

struct Run;

// How one program's maps differ from the other's.
struct MapStyle {
    bool colour_intervals = false;  // automatic colour intervals (contur_colors) where a map allows them
    bool auto_centre = false;       // automatic palette centre from the field's range
    bool track_overlay = false;     // tracks (when given) drawn on every map
    bool arrow_region = false;      // region name on the arrow maps
    bool thin_w_and_interface = false;  // mthin blanks thin layers in vertical-velocity and interface maps
    bool loclab_point = false;      // loclab 0: labels at the deck's ilabel, jlabel
    bool legend_at_interval = false;  // arrow legend at the interval text's place (else beside the range text)
    bool baro_arrow_scale_first = false;  // barotropic arrows: i_th x 100 first, then the velocity sum
    bool layer_strmf_scan_all = false;    // layer stream function: interval scan over the whole sub-domain
    const char* layer_strmf_centre = nullptr;  // layer stream function: units of its centre-line echo (none without)
    const char* tracer_unit_end = "";     // after a tracer's units in their echoes (deck head, interval line)
    const char* ice_cover_unit = nullptr; // units of the ice-coverage line's echo (none without)
    float offset = 0.0f;            // grid offset of the road's panels (stream functions: 0)
    // Derived fields.
    bool mixed_weight_positive = false;  // smoothed mixed-layer velocity 0 where its weight is 0 or below (else where 0)
    // The labels beside a map: region name, interval and range (a label block or label texts).
    void (*labels)(const Run& run, const MapRoad& m) = nullptr;
    // A program's own maps of a layer, between the tracers and the stream function.
    void (*layer_extra)(Run& run, int k, int kf, int kin) = nullptr;
};

// The program's readers of what its archive reader held back.
struct HeldReader {
    // The loader of a layer's fields (read again and put in display
    // units); none: every layer is read.
    void (*load_layer)(Run& run, int k) = nullptr;
    // Whether a thickness is held back, and its reader, as the archive holds
    // it: into a plane of the sub-domain's size (the hold stays), or into
    // dp(k) when plane is null (the hold ends). None: every thickness is in dp.
    bool (*thickness_held)(int k) = nullptr;
    void (*read_thickness)(int k, float* plane) = nullptr;
};

// One run of an archive program.
// Places in the map title text `Run::label`: the field's name (18
// characters), the date (22) and the experiment (9), to its end; on eddy
// maps "eddy" stands over the date's first characters after one blank.
constexpr std::size_t label_field = 32, label_field_len = 18;
constexpr std::size_t label_date = 50, label_date_len = 22;
constexpr std::size_t label_expt = 72, label_end = 81;
constexpr std::size_t label_eddy = label_date + 1, label_after_eddy = label_eddy + 4;

// The deck head: what the deck's first lines and the palette sizes set,
// read by the program's deck head and fixed for the rest of the run.
struct Deck {
    float film = 0.001f;  // thin-layer depth (m); also the island depth of depth1
    Array1<float> cntrs;  // colours per palette, (-2:99)
    int maxpal = 0;
    std::string flnm, region;  // archive, region name
    program_io::TrackSettings tracks;  // the track file, read at its first use
    int iexpt = 0, yrflgi = 0;
    std::string ctrc_title[100], ctrc_format[100], ctrc_units[100], ctrc_name[100];
    float thbase = 0;
    int lalolb = 0, lalogr = 0, loclab = 0, ilabel = 0, jlabel = 0;
    int gray = 0, kpalet = 0, ithin = 0, i_th = 0;
    bool smooth = false, mthin = false, mdens = false, baclin = false;
};

struct Run {
    Run(const Deck& d, const MapStyle& s) : deck(d), style(s), iexpt(d.iexpt) {}
    // Fixed for the run: the deck head and how the program's maps differ.
    const Deck& deck;
    const MapStyle& style;

    // Work arrays.
    int mx = 0;
    Array3<float> w;  // vertical velocity, layer k in slot 2k
    Array2<float> strmf, vort, uflux, vflux, util1, depth1, work;

    // Label layout (grid units and PLOTCHAR sizes).
    float chrsiz = 0, csn = 0, csb = 0;
    float xlab0 = 0, ylab0 = 0, xlab1 = 0, ylab1 = 0, xlab2 = 0, ylab2 = 0, xlabv = 0, ylabv = 0;

    // Archive values.
    double time3[3] = {0, 0, 0};
    double time = 0, year = 0;
    int artype = 0, yrflag = 0, kkin = 0;  // kkin: layers held by the archive
    int iexpt = 0;  // the experiment on the titles: the deck's, or the archive's where it holds one
    // Points of the sub-domain that the archive cannot hold (the older
    // model's turned grid has no last column and top row): every record is
    // void there, which at a sea point is no value and no bathymetry
    // mismatch. Not allocated: none.
    Array2<std::uint8_t> unheld;
    // What the program's archive reader held back, read when first needed.
    HeldReader reader;

    // Map state: title (the fields of `label` below), panels, frames.
    std::string label = std::string(label_end, ' ');
    int nquad = -1, ncount = 0;
    float qq = 0, qqc = 0, qqmn = 0, qqmx = 0, thresh = 0;

    // Interval and centre values of the layer maps, read at a group's first
    // layer and held for the others.
    float spdqq = -1, qqwvel = -1, qqinf = -1, qqthk = -1, qqtem = -1, qqsal = -1, qqtth = -1, qqke = -1, qqsfn = -1;
    float qqcspd = 0, qqciwf = 0, qqcinf = 0, qqcthk = 0, qqctem = 0, qqcsal = 0, qqctth = 0, qqcke = 0, qqcsfn = 0;
    float qqtrc[100] = {}, qqctrc[100] = {};

    // Derived fields built so far: the interfaces (down to
    // p(interfaces_done + 1)), and the vertical velocity's layers with what
    // its next layer needs of the layer above (divergence, unsmoothed velocity).
    int interfaces_done = 0;
    struct VerticalVelocity {
        int done = 0;  // layers built so far
        Array2<float> div_above, w_above;
    } vvel;
};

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

// The plot arrays and work arrays of the sub-domain, the label layout.
void allocate_and_lay_out(Run& run);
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
// The mismatch report: its head line and the two counts between blank lines.
void mismatch_lines(const char* head, int ibads, int ibadl);
// depth1: the bathymetry with islands submerged, and its diagonal segments.
void island_free_depths(Run& run);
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

// Layer groups until a kf line of 0: the maps of each layer kf..kl, a group
// break after each layer; a bad kl logs its error and ends them.
void layer_groups(Run& run);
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

}  // namespace archive_maps
