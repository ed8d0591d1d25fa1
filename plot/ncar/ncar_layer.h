// What the units of the NCAR layer share among themselves; not for its
// callers, who include ncar.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ncar_types.h"

// Fortran entries of NCAR Graphics that the layer calls directly: the GKS
// routines take float arguments as they are (no double round trip), the
// workstation opens take integer connection identifiers, CPDRPL is the
// library's own line routine for CPCLDM, and IUTLCM is the utility record
// whose element 6 NCAR's OPNGKS and CLSGKS keep (BLOCK DATA UTILBD sets it).
// Where the link wraps a routine (ncar_tape.cpp), a call of it here goes
// through its wrapper.
extern "C" {
void gopks_(int* errfil, int* bufa);
void gopwk_(int* wkid, int* conid, int* wtype);
void gacwk_(int* wkid);
void gdawk_(int* wkid);
void gclwk_(int* wkid);
void gclks_();
void gqops_(int* opsta);
void gqwks_(int* wkid, int* errind, int* state);
void guwk_(int* wkid, int* regfl);
void gscr_(int* wkid, int* ci, float* r, float* g, float* b);
void gqcr_(int* wkid, int* ci, int* type, int* errind, float* r, float* g, float* b);
void gsfais_(int* ints);
void gsfaci_(int* coli);
void gqfaci_(int* errind, int* coli);
void gfa_(int* n, float* px, float* py);
void gpl_(int* n, float* px, float* py);
void gpm_(int* n, float* px, float* py);
void gsmk_(int* mtype);
void gspmci_(int* coli);
void gslwsc_(float* lwidth);
void gsplci_(int* coli);
void gsln_(int* ltype);
void gqplci_(int* errind, int* coli);
void gqpmci_(int* errind, int* coli);
void gqtxci_(int* errind, int* coli);
void gqmk_(int* errind, int* mtype);
void gqlwsc_(int* errind, float* lwidth);
void gstxci_(int* coli);
void gsclip_(int* clsw);
void gqclip_(int* errind, int* clsw, float* clrect);
void gstxfp_(int* font, int* prec);
void gca_(float* px, float* py, float* qx, float* qy, int* dimx, int* dimy, int* isc, int* isr, int* dx, int* dy,
          int* colia);
int cpdrpl_(float* xcs, float* ycs, int* ncs, int* iai, int* iag, int* nai);
void utilbd_();
extern struct {
    int iu[100];
} iutlcm_;
void gngpat_(char* flnm, const char* whch, int* ista, std::size_t lflnm, std::size_t lwhch);
// SPPS's pen position and its buffer of pen moves not yet drawn.
extern struct {
    int jx, jy;
} pltcm_;
extern struct {
    int nq;
    float qx[50], qy[50];
    int nf;
    int ifs[25];
} vctseq_;
}

namespace ncar {

// ---- every call (ncar_timing.cpp) ----------------------------------------------

// Around every call into NCAR Graphics: the call depth the exit handler
// reads (an exit while a call is in progress is the library's own), the
// benchmark timing, and, when the outermost call returns, the stop for a
// workstation that could not take its output.
struct Timed {
    Timed();
    ~Timed();
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;
};

// NCAR writes its messages through the Fortran runtime's buffer: flushes it.
void flush_fortran_units();

// A text as the C binding takes it (a terminated, writable copy).
inline std::string cstr(std::string_view s) { return std::string(s); }

// ---- GKS errors (ncar_gks_errors.cpp) ---------------------------------------------

// The stop for a workstation that could not take its output, once one
// could not (and the run is not stopping already).
void stop_if_output_failed();
// While one is in force, GKS errors are counted, not printed.
struct QuietGks {
    QuietGks();
    ~QuietGks();
    QuietGks(const QuietGks&) = delete;
    QuietGks& operator=(const QuietGks&) = delete;
};

// ---- mapping (ncar_spps.cpp) -------------------------------------------------------

// The mapping in force (GETSET).
Mapping current();
// A user coordinate in fractional ones between window w0..w1 and viewport
// v0..v1 (on a log scale when logscale).
float to_frac(float u, float w0, float w1, float v0, float v1, bool logscale);
float frac_x(const Mapping& m, float x);
float frac_y(const Mapping& m, float y);

// ---- recording (ncar_record.cpp) -----------------------------------------------------

// A new event of this kind with the mapping in force and, for pen moves,
// lines, markers and texts, the colour index in force.
Event& add(Ev kind);
// A new event at user point (x, y).
void add_point(Ev kind, float x, float y);
void add_points(Event& e, int n, const float* x, const float* y);
void add_text(float x, float y, std::string_view text, float size, float angle, float centre);

// ---- taping (ncar_tape.cpp) -----------------------------------------------------------

// The GKS attributes, the mapping and SPPS's buffered pen moves, all but the
// fill colour.
void draw_state(std::vector<int>& n, std::vector<float>& f);

// ---- fill control (ncar_frames.cpp) ---------------------------------------------------

// The fill colour of GKS: used by a fill, read, set.
void fill_colour_used();
void fill_colour_read(int index);
void fill_colour_set(int index);
// A fill was left out since the fill colour was last set.
bool fill_colour_unknown();
// The frames are no longer those of a run drawing everything.
void frames_spoiled();
// A GKS error was met.
void frames_gks_error();
// A FRAME was made.
void frame_made();

}  // namespace ncar
