// The drawing library's one door to NCAR Graphics: every drawing unit calls
// NCAR Graphics through this layer. Besides const-correct calls with float
// coordinates (and the Fortran entries the C binding lacks) it keeps a run's
// graphics sound and repeatable: the calls' tape and replay (every GKS call
// taped through the linker's wraps, so that a drawn layer can be sent again
// or left out and drawn by a frame process), the stop for a workstation that
// cannot take its output (GKS's error handler, wrapped too), the time spent
// inside NCAR Graphics, and an optional recording mode for the tests.
//
// Recording: while record_start() is in force every text call (PLCHHQ,
// PCLOQU), pen move (FRSTPT, VECTOR; MAPIT to the projected point),
// polyline, marker, fill area, colour
// definition, mapping (SET), perimeter, frame and contour line is appended
// to events() as well as passed on to NCAR Graphics, so tests can check
// labels, levels and geometry without looking at pixels. Positions are kept
// both in user coordinates and in fractional frame coordinates (through the
// mapping in force at the call).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ncar {

// ---- recording -----------------------------------------------------------

enum class Ev {
    text,      // PLCHHQ / PCLOQU: text, x, y, size, angle, centre
    move,      // FRSTPT: x, y
    draw,      // VECTOR: x, y
    line,      // polyline (user coordinates xs, ys; fractional fxs, fys)
    marker,    // polymarker: xs, ys, ival = marker type
    fill,      // fill area: xs, ys, ival = fill colour index
    colour,    // colour representation: ival = index, r, g, b
    set,       // SET: v[0..7] viewport and window, ival = linear/log flag
    perim,     // PERIM: the viewport of the mapping in force in v[0..3]
    frame,     // FRAME
    contour,   // a contour line piece drawn by CPCLDM: value = level (CLV),
               // ival = level index (PAI), xs, ys user coordinates
    cellarray,  // cell array: v[0..3] corners (user), ival = nx, size = ny
    mark        // a box a drawing unit notes (record_mark): text = what, v[0..3] the box
};

struct Event {
    Ev kind;
    std::string text;
    float x = 0, y = 0;    // user coordinates
    float fx = 0, fy = 0;  // fractional frame coordinates
    float size = 0, angle = 0, centre = 0;
    float r = 0, g = 0, b = 0;
    float value = 0;
    int ival = 0;
    int colour = 0;  // colour index in force: polyline (move, draw, line),
                     // polymarker (marker) or text (text)
    float v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<float> xs, ys;  // polygon / polyline points
};

// Clears the log and starts recording.
void record_start();
void record_stop();
bool recording();
const std::vector<Event>& events();
void record_clear();
// While recording, notes a box (left, right, bottom, top in fractional frame
// coordinates) that a drawing unit lays out: a map panel, a colour bar.
void record_mark(std::string_view what, float x0, float x1, float y0, float y1);
// A user-coordinate point of an event in fractional frame coordinates.
float event_fx(const Event& e, float x);
float event_fy(const Event& e, float y);

// ---- taping (drawing a layer once, sending it again) ------------------------

// A tape holds every GKS call that NCAR Graphics and this layer make while
// it runs (primitives, attributes, transformations), with SPPS's pen and
// buffered polyline at the end. Playing it sends the same calls to GKS again
// without computing the drawing anew: the pictures are the same as when the
// drawing is done again from the same state, which tape_fits checks (the
// mapping, the GKS attributes and SPPS's buffered pen moves at the start;
// the fill colour only when the drawing reads it before it sets it). A tape
// is not usable (tape_stop returns false) when a call it cannot play came
// along (colour definitions, workstation control, cell arrays, escapes) or a
// caller marked it so (tape_spoil: e.g. a line was written on the log).
struct Tape {
    struct Call {
        int op = 0;
        int n = 0;          // points, or characters of a text
        std::size_t i = 0;  // first integer argument in ints
        std::size_t f = 0;  // first float argument in floats
    };
    std::vector<Call> calls;
    std::vector<int> ints;
    std::vector<float> floats;
    std::string texts;
    std::vector<int> pen;  // SPPS's pen and polyline buffer at the end
    // The state at the start.
    std::vector<int> state_ints;
    std::vector<float> state_floats;
    int fill_colour = 0;
    bool sets_fill_colour = false, reads_fill_colour = false;
};

// Starts a tape (one at a time).
void tape_start(Tape& tape);
// Ends the tape begun last; true when it can be played.
bool tape_stop();
void tape_spoil();
bool taping();
bool tape_fits(const Tape& tape);
void tape_play(const Tape& tape);

// ---- frames drawn by worker processes ----------------------------------------

// A run may hand each frame to a process of its own (the metafile
// workstation does): the main process goes through the whole run leaving out
// the area fills, which leave nothing behind but GKS's fill colour, and at
// the start of every frame forks a process that draws the frame in full.
// What the processes need of this layer:
// The routine called at the end of every FRAME (none: nullptr).
void set_frame_end(void (*at_frame_end)());
// The FRAMEs made so far.
int frames_made();
// Fills are left out (the main process), or checked (a frame's process):
// a fill drawn must leave GKS and SPPS as it found them but for the fill
// colour.
void leave_out_fills(bool on);
void check_fills(bool on);
// Whether fills are left out: the main process, whose pages the frames'
// processes share.
bool fills_left_out();
// The program's scratch memory (work arrays that every map writes whole
// before it reads them), listed by a routine it hands in: start and bytes of
// each piece. A frame's process starts with it zero instead of sharing the
// main process's pages, so that neither copies a page when it writes.
using MemoryPieces = std::vector<std::pair<void*, std::size_t>>;
void set_frame_scratch(void (*list)(MemoryPieces& pieces));
// The pieces listed now (none without a routine).
MemoryPieces frame_scratch();
// Around an area fill that draws nothing but filled areas: fill_wanted
// says whether to draw it; fill_drawn follows a fill drawn. A fill is never
// left out while a tape is made or drawing calls are recorded.
bool fill_wanted();
void fill_drawn();
// True once the frames cannot be trusted to be those of a run drawing
// everything: GKS's fill colour was read or used after a fill was left
// out and before it was set again, or a fill drawn changed more than it.
bool frames_unsound();
// Flushes every output the run buffers: the text units, NCAR's Fortran
// units and the C streams.
void flush_outputs();

// ---- timing (benchmarks) --------------------------------------------------

// Starts counting the time spent inside NCAR Graphics calls of this layer.
void timing_start();
double timing_ncar_seconds();
// Declared at the top of a routine NCAR Graphics calls back (AREAS fill
// routines): its time counts as the system's own.
struct Callback {
    Callback();
    ~Callback();
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;

private:
    int saved_ = 0;
};

// ---- GKS control ---------------------------------------------------------

// GOPKS, GOPWK, GACWK through the Fortran entries (integer connection
// identifiers, as NCAR's own OPNGKS uses them). GKS's error lines for a
// workstation that cannot be opened are not printed: the caller checks
// ws_open() and reports it.
void gopks(int errfil, int bufa);
// NCAR Graphics' path variables no longer than its buffers (else a stop
// naming the variable); gopks checks them first.
void check_variables();
void gopwk(int wkid, int conid, int wtype);
void gacwk(int wkid);
// GKS operating state: 0 closed, 1 open, 2 workstation open, 3 active, ...
int op_state();
bool gks_open();
// Is workstation 1 open?
bool ws_open(int wkid = 1);
// NCAR's CLSGKS (deactivate and close workstation 1, close GKS).
void clsgks();
// The guarded close: CLSGKS only while GKS is open and workstation 1 really
// opened (a failed GOPWK leaves nothing to close). Every workstation open
// registers it with rt::set_graphics_closer.
void close_graphics_guarded();
// Checks once, after the workstation opens, that NCAR Graphics' own data
// (PLOTCHAR's character data in its database directory) can be read; stops
// the run with a message otherwise.
void check_installation();
// The connection-identifier element IU(6) of NCAR's utility record IUTLCM.
int& iutlcm_iu6();
// ICFELL: the error-package check (returns the error number, 0 if none).
int icfell(std::string_view message, int nerr);
// NGSETI / NGGETI.
void ngseti(std::string_view name, int value);
int nggeti(std::string_view name);
// Flushes buffered output (PLOTIF(0,0,2)).
void flush();

// ---- SPPS ----------------------------------------------------------------

struct Mapping {
    float vl = 0, vr = 1, vb = 0, vt = 1;  // viewport (fractional)
    float wl = 0, wr = 1, wb = 0, wt = 1;  // window (user)
    int lf = 1;
};
void set(float vl, float vr, float vb, float vt, float wl, float wr, float wb, float wt, int lf);
void set(const Mapping& m);
Mapping getset();
void frstpt(float x, float y);
void vector(float x, float y);
void plotif(float x, float y, int ip);
void curve(const float* x, const float* y, int n);
void frame();
// User to fractional coordinates in the mapping in force (linear only).
float cufx(float x);
float cufy(float y);

// ---- GRIDAL --------------------------------------------------------------

void perim(int mj1, int mn1, int mj2, int mn2);

// ---- PLOTCHAR ------------------------------------------------------------

void pcloqu(float x, float y, std::string_view text, float size, float angle, float centre);
void plchhq(float x, float y, std::string_view text, float size, float angle, float centre);

// Text geometry of PCLOQU for a negative size (a multiple of the default):
// every character, blanks included, takes |size| x 16/1024 of the frame
// width along the text, and capitals and digits about as much across it.
float pcloqu_cell(float size);
// The distance between the centres of two lines of text of this size at
// which they read apart: a cell of glyph, the strokes' own width (about
// 0.001 of the frame, whatever the size) and a fifth of a cell between
// (the pitch of size 0 is the strokes' width alone).
float pcloqu_pitch(float size);
// The room between two such lines: the pitch less a cell of glyph.
float pcloqu_gap(float size);
// The size to draw a text at so that all its characters fit in width
// (a fraction of the frame): size itself when they do, else the largest
// size that fits.
float pcloqu_fit(std::string_view text, float size, float width);
// The frame x extent (first, last) of the characters of a text drawn at
// frame x fx with PCLOQU's centring (-1 left end, 0 middle, 1 right end),
// blanks at either end left out (fx, fx for an all-blank text). A glyph
// leaves about a tenth of its cell free on either side.
std::pair<float, float> pcloqu_extent(float fx, std::string_view text, float size, float centre);
// The width a centred text at frame x may take: twice the distance to the
// nearer frame edge, or to the nearer edge of its column of half-width
// half when that is smaller, less a small margin on each side.
float centred_room(float x, float half = 0.5f);

// ---- GKS primitives and attributes ----------------------------------------

// Defines a colour index on workstation wkid from float fractions 0..1.
void set_colour(int wkid, int index, float r, float g, float b);
// Inquires a colour index (set = false when it is undefined).
bool get_colour(int wkid, int index, float& r, float& g, float& b);
void set_fill_style(int style);   // GSFAIS
void set_fill_colour(int index);  // GSFACI
void fill_area(int n, const float* x, const float* y);  // GFA, world coordinates
void polyline(int n, const float* x, const float* y);   // GPL
void polymarker(int n, const float* x, const float* y); // GPM
void set_marker_type(int type);
void set_marker_size(float scale);
void set_marker_colour(int index);
void set_line_width(float scale);
void set_line_colour(int index);
int line_colour();
float line_width();
void set_text_colour(int index);
void set_text_font(int font, int prec);  // GSTXFP
// Cell array over the rectangle (x1, y1)-(x2, y2), nx by ny colour indices
// stored column by column.
void cell_array(float x1, float y1, float x2, float y2, int nx, int ny, const int* colia);

// ---- CONPACK ---------------------------------------------------------------

void cpseti(std::string_view name, int value);
void cpsetr(std::string_view name, float value);
void cpsetc(std::string_view name, std::string_view value);
int cpgeti(std::string_view name);
std::string cpgetc(std::string_view name);
float cpgetr(std::string_view name);
void cprect(const float* z, int kz, int mz, int nz, float* rwrk, int lrwk, int* iwrk, int liwk);
void cppkcl(const float* z, float* rwrk, int* iwrk);
void cpclam(const float* z, float* rwrk, int* iwrk, int* iam);
void cplbam(const float* z, float* rwrk, int* iwrk, int* iam);
void cplbdr(const float* z, float* rwrk, int* iwrk);
void cpcldr(const float* z, float* rwrk, int* iwrk);
// CPCLDM with the library's own line routine CPDRPL (recorded per piece).
void cpcldm(const float* z, float* rwrk, int* iwrk, int* iam);

// ---- AREAS -----------------------------------------------------------------

// The callback AREAS hands every area of a scan (Fortran argument order).
using AreaFill = int (*)(float* xcs, float* ycs, int* ncs, int* iai, int* iag, int* nai);
void arinam(int* iam, int lam);
void aredam(int* iam, const float* x, const float* y, int n, int igi, int idl, int idr);
void arscam(int* iam, float* xcs, float* ycs, int mcs, int* iai, int* iag, int mai, AreaFill fill);

}  // namespace ncar

// ---- additions for the track overlay ---------------------------------------

namespace ncar {

// GSLN: polyline type (1 solid).
void set_line_type(int type);
// EZMAP MAPTRA: the projection of (rlat, rlon) in the current map; uval is
// 1e12 when the point cannot be shown.
void maptra(float rlat, float rlon, float& uval, float& vval);
// EZMAP MAPTRI: the latitude and longitude of the map point (uval, vval);
// rlat is 1e12 when the point lies outside the map.
void maptri(float uval, float vval, float& rlat, float& rlon);
// EZMAP MAPIT: the pen to (rlat, rlon) of the current map, up (ifst 0) or
// down (2: whatever the distance); the line is broken where it leaves the
// map or jumps from one side of the map to the other. MAPIQ ends a line.
void mapit(float rlat, float rlon, int ifst);
void mapiq();
// GQCR with the realized values (type 1); returns the GKS error indicator.
int inquire_colour_realized(int wkid, int index, float& r, float& g, float& b);

}  // namespace ncar

// ---- additions for the cell plot program ------------------------------------

namespace ncar {

// GSCLIP: clipping indicator (0 off, 1 on).
void set_clip(int clsw);
// GUWK: update workstation wkid (regfl 1: perform).
void guwk(int wkid, int regfl);
// NGSETC.
void ngsetc(std::string_view name, std::string_view value);
// Fractional to user coordinates in the mapping in force (CFUX, CFUY).
float cfux(float rx);
float cfuy(float ry);
// EZMAP set-up: MAPPOS, MAPSTI, MAPROJ, MAPSET, MAPINT; MAPTRN.
void mappos(float xl, float xr, float yb, float yt);
void mapsti(std::string_view name, int value);
void maproj(std::string_view proj, float plat, float plon, float rota);
void mapset(std::string_view jlts, float* plm1, float* plm2, float* plm3, float* plm4);
void mapint();
void maptrn(float rlat, float rlon, float& u, float& v);
// EZMAP's outline data sets: MDLNAM (add the outlines of data set flnm at
// level ilvl to the area map), MDLNDR (draw them), MDPLBL, MDPGRD, and
// MDIPAN (is area iain a part of the area named anme?).
void mdlnam(std::string_view flnm, int ilvl, int* iama);
void mdlndr(std::string_view flnm, int ilvl);
void mdplbl();
void mdpgrd();
bool mdipan(int iain, std::string_view anme);
// The error package: ENTSR (recovery mode irnew, the old one in irold),
// NERRO (the error number, 0 when none), SEMESS (its message), ERROF
// (clears it).
void entsr(int& irold, int irnew);
int nerro(int& nerr);
std::string semess(int itrim);
void errof();

}  // namespace ncar
