// archive_program: what a main of an archive plot program sees of the
// core (archive_maps.h holds what the programs' units share besides). A
// main reads the deck head into a Deck, then owns the run's record (Run:
// work arrays, archive values, the map title and the panel and frame
// counters) and hands it to each step in turn; the record sees the deck
// head and the program's MapStyle as fixed. What differs between the
// programs is handed in as data: the MapStyle, with the program's archive
// (ArchiveForm).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "frame_layout.h"
#include "program_io.h"
#include "rt/array.h"

namespace core {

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
struct ArchiveForm;

// How one program's run differs from the other's.
struct MapStyle {
    // The archive: its reader and the units of its fields.
    const ArchiveForm* archive = nullptr;
    // Deck head.
    const char* input_echo = "input file: ";  // echo of the archive name
    const char* region_echo = "    region: ";  // echo of the region name
    int region_width = 8;                      // characters of the region name
    const float* palette_colours = nullptr;    // colours of palettes -2 .. 8 (none: the colour table's palettes)
    bool gray_line = false;                    // a gray line may stand before kpalet
    const char* subdomain_error = nullptr;     // the one text of a sub-domain outside the grid's rows (none: each case its own)
    // Archive input.
    bool periodic_line = false;   // the sub-domain's periodicity on the log, its columns checked
    bool land_mismatch = false;   // land points with data are a bathymetry mismatch too
    bool archt_warning = false;   // a mismatch of an "archt" archive is a warning, not a stop
    // The map title's date text and the letter after the experiment.
    std::string (*title_date)(const Run& run) = nullptr;
    const char* expt_letter = "";
    // Surface maps: the Montgomery or steric height chain before the sea-surface height.
    bool height_chain = false;
    // Maps.
    bool colour_intervals = false;  // automatic colour intervals (contur_colors) where a map allows them
    bool auto_centre = false;       // automatic palette centre from the field's range
    bool track_overlay = false;     // tracks (when given) drawn on every map; the track file read with the deck head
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
    void (*labels)(Run& run, const MapRoad& m) = nullptr;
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

// The program's archive: its reader and the units of its fields, as the
// core's input and derive steps call them.
struct ArchiveForm {
    // Reads the archive the deck names into the plot-data module and the
    // run's archive values (time, type, layers held).
    void (*read)(Run& run) = nullptr;
    // What the reader holds back, read when first needed (Run::reader).
    HeldReader held;
    // What the sea masks settle on the plot grid's edges, before any field
    // is put in display units (none: nothing).
    void (*masked_edges)(Run& run) = nullptr;
    // Whether the reader held layer k's fields back.
    bool (*layer_held)(int k) = nullptr;
    // A layer's fields, and the surface fields, in display units.
    void (*layer_units)(Run& run, int k) = nullptr;
    void (*surface_fields)(Run& run) = nullptr;
};

// Places in the map title text `Run::label`: the field's name (18
// characters), the date (22) and the experiment (9), to its end; on eddy
// maps "eddy" stands over the date's first characters after one blank.
constexpr std::size_t label_field = 32, label_field_len = 18;
constexpr std::size_t label_date = 50, label_date_len = 22;
constexpr std::size_t label_expt = 72, label_end = 81;
constexpr std::size_t label_eddy = label_date + 1, label_after_eddy = label_eddy + 4;

// The deck head: what the deck's first lines and the palette sizes set,
// read by deck_head and fixed for the rest of the run.
struct Deck {
    float film = 0.001f;  // thin-layer depth (m); also the island depth of depth1
    Array1<float> cntrs;  // colours per palette, (-2:99)
    int maxpal = 0;       // the highest palette number the program knows
    std::string flnm, region;  // archive, region name
    program_io::TrackSettings tracks;  // the track file, read at its first use
    // The experiment number of the titles; the deck's year flag (below 0:
    // the titles give the model day, no date).
    int iexpt = 0, yrflgi = 0;
    // Per tracer 1 to ntracr: its title, format text, units and long name.
    std::string ctrc_title[100], ctrc_format[100], ctrc_units[100], ctrc_name[100];
    float thbase = 0;  // the density reference (sigma units)
    // The latitude/longitude labels and grid lines of the maps (as horplt
    // takes them); where the label block stands (loclab; 0: at the point
    // ilabel, jlabel of the grid).
    int lalolb = 0, lalogr = 0, loclab = 0, ilabel = 0, jlabel = 0;
    // The gray option (0: colour earth and pastel palette 1); the palette of
    // the maps; the thin-layer option as read (mthin); the spacing of the
    // velocity arrows in grid points.
    int gray = 0, kpalet = 0, ithin = 0, i_th = 0;
    // Fields smoothed; velocity maps blank thin layers (ithin at least 1)
    // and also layers off their density (ithin at least 2); the velocity
    // maps show the baroclinic part.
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
    int artype = 0, yrflag = 0, kkin = 0;  // artype: 0 where the archive has no type; kkin: layers held by the archive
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
    // The boxes of the frame being drawn (its layout, the panel's place,
    // texts and bar), handed to each map panel, label block and legend.
    FrameRecord frame;
    float qq = 0, qqc = 0, qqmn = 0, qqmx = 0, thresh = 0;
    // The map's field drawn as a constant one (the contouring found no
    // interval, or the palette's levels fell together): its range line
    // reads as the formats leave it, its ends alike.
    bool drawn_constant = false;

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

// ------------------------------------------------------------ steps of a run

// The deck head: the archive and region names, the track file where the
// style draws tracks, run size, layout lines, palette, field options and
// the sub-domain, each echoed and checked.
void deck_head(Deck& deck, const MapStyle& style);
// The plot arrays and work arrays of the sub-domain, the label layout.
void allocate_and_lay_out(Run& run);
// The archive through the program's reader, the grid, the bathymetry
// check with the thicknesses in metres, the island-free depths.
void archive_input(Run& run);
// The workstation, then the fields every map reads.
void graphics_and_fields(Run& run);
// The map title's date and experiment, echoed.
void title_text(Run& run);
// The surface maps, a group break after them.
void surface_maps(Run& run);
// Layer groups until a kf line of 0: the maps of each layer kf..kl, a group
// break after each layer; a bad kl logs its error and ends them.
void layer_groups(Run& run);
// Every layer the sections read, with its vertical velocity.
void every_layer(Run& run);

// ------------------------------------------------------------ the style's forms

// Map title dates: by archive type (instantaneous, mean, standard
// deviation, difference), or by the model year.
std::string date_by_archive_type(const Run& run);
std::string date_by_model_year(const Run& run);
// The labels beside a map: the label block (region_label), or the label
// texts each at its format's width.
void label_block(Run& run, const MapRoad& m);
void label_texts(Run& run, const MapRoad& m);
// A layer's kinetic energy map (archive types other than instantaneous).
void layer_ke_map(Run& run, int k, int kf, int kin);

}  // namespace core
