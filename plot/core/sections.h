// The cross-section phase of the archive plot programs, from the first
// section position line to the end of the run: the pieces both programs
// share, with their differences handed in as data (Setup, Field).
//
// A section runs at fixed i (along j, rows 1..jj1) or at fixed j (along i,
// columns 1..ii1), straight or along a diagonal through the index space.
// Its fields are transformed onto the 80 depth levels only at the points it
// cuts, when it is cut: grdtrns works point by point, so this gives the
// values the transform of the whole sub-domain would give.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "rt/array.h"

namespace core {
struct Run;
}

namespace sections {

constexpr int nlev = 80;  // depth levels of every section

// The texts and deck names of one kind of section.
struct Kind {
    bool fixed_i;               // at fixed i, running along j
    const char* count_name;     // "noisec"
    const char* single_name;    // "isec"
    const char* first_name;     // "i1st"
    const char* end_name;       // "iend"
    const char* skip_single;    // format of the all-land line, straight
    const char* skip_diagonal;  // the same along a diagonal
    const char* next_single;    // format of the position line, straight
    const char* next_diagonal;  // the same along a diagonal
};
extern const Kind at_i, at_j;

// How a program brings the velocities to the pressure points.
enum class Velocity {
    thickness_weighted,  // face velocities weighted by the layer thickness at each face
    face_mean,           // the mean of the two faces
};

// Where a field's layered values come from.
enum class Source {
    layers,  // a layered field (ii by jj by 2*kk or more, layer k in slot 2k: both of
             // its input levels take that value at the points 1..ii1 by 1..jj1)
    u_at_p,  // the u velocity brought to the pressure points
    v_at_p,  // the v velocity brought to the pressure points
    ke_at_p, // 5000 (u^2 + v^2) of the pressure-point velocities, flag on land
};

// One section field.
struct Field {
    std::string name;            // panel title (csec_name)
    float qq = -1;               // interval: negative = not drawn, 0 = automatic
    float qc = 0;                // palette centre
    Source source = Source::layers;
    const float* layers = nullptr;
    float scale = 0;             // section values are scale * value (flag kept); 0: as they are
    bool column_mean = false;    // summed per column; with qc 0 an anomaly field
    std::string date;            // date text of the panel title (its first 30 characters count)
};

// Settings of the section phase: from the section deck, and the data in
// which the programs differ.
struct Setup {
    float topsec = 0, depth = 0;   // top of the sections and depth range, metres
    float tthovr = 0;              // density isoline interval
    float vstep = 0;               // stepped (1) or smooth (0) profile in a layer
    float vscale = 1;              // factor on the pressure-point velocities
    int kpalet = 0, nsecfr = 2;
    bool plotml = false, plotbl = false, plotnv = false, lsecanom = false;
    std::vector<std::string> crlabl;  // one label per layer
    int density = 0;                  // index in the field list of the isoline field
    // Program differences (from Form).
    Velocity velocity = Velocity::thickness_weighted;
    bool mirrors = false;       // a negative position draws the section mirrored
    bool diag_lonlat = false;   // the diagonal echo lines show longitude and latitude
    // Axis labels and region name.
    int lalolb = 0, loclab = 0;
    float csn = 0, csb = 0;
    std::string region;          // as the program holds it (fixed length)
    bool trim_region = true;     // draw it without trailing blanks
    const rt::Array1<float>* cntrs = nullptr;  // palette sizes
};

// How a program's section deck and set-up differ from the other's.
struct Form {
    bool ke = false;             // field 7 is the kinetic energy: a keqq line may come before tthqq
    bool vscale = false;         // a vscale line may come between tthovr and vstep
    bool nsecfr = false;         // an nsecfr line may come before kpalet
    const char* vstep_unit = ""; // unit text of the vscale and vstep echoes
    bool tracer_blank = false;   // one blank after a tracer's units in its echo
    bool contour_nl = false;     // CROSS_LABEL "CONTOUR_NL": no layer labels (else it names a file)
    bool depth_files = false;    // mxlflg 7 to 10 draw the depths read from files
    std::size_t anomaly_keep = 8;  // characters of a field name kept before ".anom"
    Velocity velocity = Velocity::thickness_weighted;  // velocities at the pressure points
    bool mirrors = false;        // a negative position draws the section mirrored
    bool diag_lonlat = false;    // the diagonal echo lines show longitude and latitude
    bool trim_region = true;     // the region name drawn without trailing blanks
};

// ------------------------------------------------------------ set-up

// Whether the run draws sections after its maps: not on a single layer,
// not with CROSS_LABEL "NONE".
bool drawn(bool single_layer);
// The end of the map phase: a partly filled frame is finished, and without
// sections (a single layer, CROSS_LABEL "NONE") the run ends. Returns the
// value of CROSS_LABEL without trailing blanks.
std::string cross_label(bool single_layer, int& nquad, int& ncount);
// The layer labels CROSS_LABEL asks for.
std::vector<std::string> layer_labels(const Form& form, const std::string& crflnm, int kk);
// The section fields with their names: u, v, w, temperature, salinity,
// density, (k.e.), tracers 1..ntracr (ctrc_name(1..ntracr)).
std::vector<Field> section_fields(const Form& form, bool baclin, const std::string* ctrc_name);
// Index in the field list of tracer t (1..ntracr).
std::size_t tracer_field(const Form& form, int t);
// Reads the section deck from topsec (or depth) to kpalet into s and the
// fields' intervals and centres; returns mxlflg.
int read_deck(const Form& form, Setup& s, std::vector<Field>& fields, const std::string* ctrc_units);
// plotml and plotbl by mxlflg, and the smoothing of both depths it asks for.
void layer_lines(const Form& form, int mxlflg, Setup& s);
// Marks the fields from the temperature on as summed per column and names
// the anomaly fields (interval not negative, centre 0) when anomalies are on.
void anomaly_names(const Form& form, std::vector<Field>& fields, Setup& s, bool anomalies);
// Where each field's layered values come from, and the section units
// (velocities in cm/s, vertical velocity in cm/day); w: the vertical velocity.
void field_sources(const Form& form, std::vector<Field>& fields, const float* w);
// Whether any field is transformed onto the depth levels.
bool transforms_any(std::span<const Field> fields, const Setup& s);
// The program's settings of the sequence (velocity rule, mirroring, echo
// and region forms) and, from the run record of the archive programs, the
// axis labels, the region name, the palette sizes and every field's date
// text (characters 51 to 81 of the map title).
void run_settings(const core::Run& run, const Form& form, Setup& s, std::vector<Field>& fields);

// ------------------------------------------------------- pure pieces

// Column (row) of a diagonal at position pos of npos: first at 1, last at npos.
int section_point(int first, int last, int pos, int npos);

// Depth levels: topsec + depth (l-1)/79, l = 1..80.
std::vector<float> depth_levels(float topsec, float depth);

// The two input levels of a layer from pt to pb metres: with edge width
// pedg, stepped for vstep 1 and at 49 and 51 percent for vstep 0.
void layer_levels(float pt, float pb, float pedg, float vstep, float& upper, float& lower);

// Pressure-point velocities of one column (i, j), layers 1..kk, by the
// program's rule: uc[k-1], vc[k-1]. Land gives flag.
void velocity_column(int i, int j, Velocity rule, float vscale, float* uc, float* vc);

// Median of the sea longitudes (fixed i: unwrapped around row jj/2, then
// reported in -180..180) or latitudes (fixed j) of a straight section at
// index c; false when it has no sea point.
bool straight_coordinate(const Kind& kind, int c, float& coord);

// Grid-index labels every s points over lo..hi: the first index and the
// number of labels.
void index_labels(int lo, int hi, long s, long& first, long& count);
// A latitude label between neighbours a and b (spacing r degrees): false
// when none; else the fraction f from a and the 3-character text.
bool latitude_label(float a, float b, float r, float& f, std::string& text);
// A longitude label between a and b (b brought next to a first): false
// when none; else f and the text without leading blanks.
bool longitude_label(float a, float b, float r, float& f, std::string& text);

// Layer labels: the layer numbers 1..kk as text.
std::vector<std::string> number_labels(int kk);
// Layer labels from a layer-label file: the first 4 characters of lines
// 1..kk. A missing file or one of fewer than kk lines stops the run with a
// message naming it.
std::vector<std::string> file_labels(const std::string& name, int kk);

// Section arrays of one section (positions along the section by levels;
// level row 1 the deepest).
struct Cut {
    int iout = 0;
    rt::Array2<float> p2d;                 // (iout, kk+1)
    rt::Array1<float> dpbl2d, dpml2d;      // (iout)
    std::vector<rt::Array2<float>> value;  // per field (iout, 80)
    // Per field: the largest magnitude of the values whose column means an
    // anomaly took off (0 for a field drawn as it is); their rounding is
    // the anomaly's noise.
    std::vector<float> reach;
};

// Fills the section arrays: tr[f] holds the transformed levels of field f
// at every point (point n at tr[f][(n-1)*80 .. n*80-1], level 1 = topsec),
// empty when the field was not transformed. pts: (i, j) along the section;
// forward false draws it mirrored.
void fill_section(std::span<const int> pi, std::span<const int> pj, bool forward, const Setup& s,
                  std::span<const Field> fields, const std::vector<std::vector<float>>& tr, Cut& cut);

// Transformed levels of the wanted fields at the points of a section
// (tr[f] empty for the others).
void transform_section(std::span<const int> pi, std::span<const int> pj, const Setup& s,
                       std::span<const Field> fields, const std::vector<bool>& wanted,
                       std::vector<std::vector<float>>& tr);

// Stops as the depth-level transform of the whole sub-domain would, when
// its window is too small, the stop text naming the window in words (run
// by draw_sections once a section count asks for sections and a field will
// be transformed, before the first section line is read).
void check_transform();

// ------------------------------------------------------ the sequence

// The sections of both kinds, then the end of the run ("(normal)").
// nquad is 0 on entry (the map frame finished); ncount counts on.
[[noreturn]] void draw_sections(Setup& s, std::vector<Field>& fields, int& nquad, int& ncount);

}  // namespace sections
