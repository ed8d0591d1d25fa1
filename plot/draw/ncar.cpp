// NCAR Graphics behind one layer (see ncar.h): the calls themselves, the
// GKS routines linked through their wrappers (--wrap, plot/CMakeLists.txt)
// to tape and replay them, GKS's error handler, timing and recording.
#include "ncar.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "rt/fmt.h"
#include "rt/stop.h"
#include "rt/units.h"

#include <ncarg/gks.h>
#include <ncarg/ncargC.h>

// Fortran entries of NCAR Graphics that the layer calls directly: the GKS
// routines take float arguments as they are (no double round trip), the
// workstation opens take integer connection identifiers, CPDRPL is the
// library's own line routine for CPCLDM, and IUTLCM is the utility record
// whose element 6 NCAR's OPNGKS and CLSGKS keep (BLOCK DATA UTILBD sets it).
extern "C" {
void gopks_(int* errfil, int* bufa);
void gopwk_(int* wkid, int* conid, int* wtype);
void gacwk_(int* wkid);
void gdawk_(int* wkid);
void gclwk_(int* wkid);
void gclks_();
void gqops_(int* opsta);
void gqwks_(int* wkid, int* errind, int* state);
void gscr_(int* wkid, int* ci, float* r, float* g, float* b);
void gqcr_(int* wkid, int* ci, int* type, int* errind, float* r, float* g, float* b);
void gsfais_(int* ints);
void gsfaci_(int* coli);
void gqfaci_(int* errind, int* coli);
void gfa_(int* n, float* px, float* py);
void gpl_(int* n, float* px, float* py);
void gpm_(int* n, float* px, float* py);
void gsmk_(int* mtype);
void gsmksc_(float* mszsf);
void gspmci_(int* coli);
void gslwsc_(float* lwidth);
void gsplci_(int* coli);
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
// GKS's error handler (the library's own, reached through the linker's
// --wrap=gerhnd_) and the Fortran runtime's flush of every unit.
void __real_gerhnd_(int* errnr, int* fctid, int* errfil);
void __wrap_gerhnd_(int* errnr, int* fctid, int* errfil);
void _gfortran_flush_i4(int* unit);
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

namespace {

bool g_recording = false;

// Frames drawn by worker processes (see leave_out_fills).
void (*g_frame_end)() = nullptr;
int g_frames = 0;
bool g_leave_out_fills = false;
bool g_check_fills = false;
bool g_fill_colour_unknown = false;  // a fill was left out since the fill colour was last set
bool g_unknown_read = false;         // and the colour was read since (the value read)
int g_unknown_read_value = 0;
bool g_unsound = false;

// Time inside NCAR Graphics: counted while at least one layer call is in
// progress and no callback into the system's code is running.
bool g_timing = false;
int g_depth = 0;
double g_ncar_seconds = 0;
std::chrono::steady_clock::time_point g_since;

// GKS error 304: input/output error while sending data to a workstation
// (a metafile on a full file system, a lost display).
constexpr int gks_io_error = 304;
bool g_output_failed = false;  // a workstation could not take its output
int g_quiet = 0;               // GKS errors are recorded, not printed
int g_quiet_errors = 0;        // errors met while quiet
bool g_ws_opened = false;      // workstation 1 really opened

[[noreturn]] void output_failed_stop() {
    const std::string text = "error - the graphics output cannot be written (GKS error 304: input/output error)";
    rt::fmt_write(6, "(/a/)", {text});
    rt::stop(text);
}

// Every call into NCAR Graphics: the call depth the exit handler reads (an
// exit while a call is in progress is the library's own), the benchmark
// timing, and, when the outermost call returns, the stop for a workstation
// that could not take its output.
struct Timed {
    Timed() {
        ++rt::library_depth;
        if (g_timing && g_depth++ == 0) g_since = std::chrono::steady_clock::now();
    }
    ~Timed() {
        if (g_timing && --g_depth == 0)
            g_ncar_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - g_since).count();
        if (--rt::library_depth == 0 && g_output_failed && !rt::stopping()) output_failed_stop();
    }
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;
};

// NCAR writes its messages through the Fortran runtime's buffer.
void flush_fortran_units() { _gfortran_flush_i4(nullptr); }

struct Hooks {
    Hooks() { rt::set_library_flush(flush_fortran_units); }
};
Hooks g_hooks;

std::vector<Event> g_events;

std::string cstr(std::string_view s) { return std::string(s); }

Mapping current() {
    Mapping m;
    c_getset(&m.vl, &m.vr, &m.vb, &m.vt, &m.wl, &m.wr, &m.wb, &m.wt, &m.lf);
    return m;
}

float to_frac(float u, float w0, float w1, float v0, float v1, bool logscale) {
    if (logscale) {
        if (!(u > 0 && w0 > 0 && w1 > 0)) return v0;
        u = std::log10(u);
        w0 = std::log10(w0);
        w1 = std::log10(w1);
    }
    if (w1 == w0) return v0;
    return v0 + (u - w0) / (w1 - w0) * (v1 - v0);
}

float frac_x(const Mapping& m, float x) { return to_frac(x, m.wl, m.wr, m.vl, m.vr, m.lf == 3 || m.lf == 4); }
float frac_y(const Mapping& m, float y) { return to_frac(y, m.wb, m.wt, m.vb, m.vt, m.lf == 2 || m.lf == 4); }

Event& add(Ev kind) {
    const Mapping m = current();
    Event e;
    e.kind = kind;
    e.v[0] = m.vl;
    e.v[1] = m.vr;
    e.v[2] = m.vb;
    e.v[3] = m.vt;
    e.v[4] = m.wl;
    e.v[5] = m.wr;
    e.v[6] = m.wb;
    e.v[7] = m.wt;
    e.ival = m.lf;
    int err = 0;
    if (kind == Ev::marker)
        gqpmci_(&err, &e.colour);
    else if (kind == Ev::text)
        gqtxci_(&err, &e.colour);
    else if (kind == Ev::move || kind == Ev::draw || kind == Ev::line)
        gqplci_(&err, &e.colour);
    g_events.push_back(std::move(e));
    return g_events.back();
}

void add_point(Ev kind, float x, float y) {
    Event& e = add(kind);
    const Mapping m = current();
    e.x = x;
    e.y = y;
    e.fx = frac_x(m, x);
    e.fy = frac_y(m, y);
}

void add_points(Event& e, int n, const float* x, const float* y) {
    e.xs.assign(x, x + (n > 0 ? n : 0));
    e.ys.assign(y, y + (n > 0 ? n : 0));
}

void add_text(float x, float y, std::string_view text, float size, float angle, float centre) {
    add_point(Ev::text, x, y);
    Event& e = g_events.back();
    e.text = std::string(text);
    e.size = size;
    e.angle = angle;
    e.centre = centre;
}

// CPCLDM's line routine: the library's CPDRPL, with every piece it draws
// recorded with its level.
extern "C" int recorded_drpl(float* xcs, float* ycs, int* ncs, int* iai, int* iag, int* nai) {
    Callback callback;
    if (g_recording) {
        bool drawn = true;
        for (int i = 0; i < *nai; ++i)
            if (iai[i] < 0) drawn = false;
        if (drawn) {
            Event& e = add(Ev::contour);
            int pai = 0;
            c_cpgeti(const_cast<char*>("PAI"), &pai);
            e.ival = pai;
            if (pai >= 1) c_cpgetr(const_cast<char*>("CLV"), &e.value);
            add_points(e, *ncs, xcs, ycs);
        }
    }
    return cpdrpl_(xcs, ycs, ncs, iai, iag, nai);
}

}  // namespace

// ---- timing --------------------------------------------------------------

void timing_start() {
    g_timing = true;
    g_depth = 0;
    g_ncar_seconds = 0;
}
double timing_ncar_seconds() { return g_ncar_seconds; }

Callback::Callback() {
    if (g_timing && g_depth > 0) {
        g_ncar_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - g_since).count();
        saved_ = g_depth;
        g_depth = 0;
    }
}
Callback::~Callback() {
    if (g_timing && saved_ > 0) {
        g_depth = saved_;
        g_since = std::chrono::steady_clock::now();
    }
}

// ---- recording -----------------------------------------------------------

void record_start() {
    g_events.clear();
    g_recording = true;
}
void record_stop() { g_recording = false; }
bool recording() { return g_recording; }
const std::vector<Event>& events() { return g_events; }
void record_clear() { g_events.clear(); }
void record_mark(std::string_view what, float x0, float x1, float y0, float y1) {
    if (!g_recording) return;
    Event& e = add(Ev::mark);
    e.text = std::string(what);
    e.v[0] = x0, e.v[1] = x1, e.v[2] = y0, e.v[3] = y1;
}

float event_fx(const Event& e, float x) { return to_frac(x, e.v[4], e.v[5], e.v[0], e.v[1], false); }
float event_fy(const Event& e, float y) { return to_frac(y, e.v[6], e.v[7], e.v[2], e.v[3], false); }

// ---- GKS control ---------------------------------------------------------

void gopks(int errfil, int bufa) {
    Timed timed;
    check_variables();
    gopks_(&errfil, &bufa);
}
void gopwk(int wkid, int conid, int wtype) {
    Timed timed;
    // A workstation that cannot be opened is reported by the caller: GKS's
    // own error lines for it are not printed, nor the line its C layer
    // writes on standard error ("Could not open").
    ++g_quiet;
    std::fflush(stderr);
    const int saved_err = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_err >= 0 && null >= 0) ::dup2(null, 2);
    gopwk_(&wkid, &conid, &wtype);
    std::fflush(stderr);
    if (saved_err >= 0 && null >= 0) ::dup2(saved_err, 2);
    for (const int fd : {saved_err, null})
        if (fd >= 0) ::close(fd);
    --g_quiet;
    if (wkid == 1) g_ws_opened = ws_open(1);
}
void gacwk(int wkid) {
    Timed timed;
    gacwk_(&wkid);
}

int op_state() {
    Timed timed;
    int st = 0;
    gqops_(&st);
    return st;
}

bool gks_open() {
    Timed timed;
    return op_state() > 0;
}

bool ws_open(int wkid) {
    Timed timed;
    if (op_state() < 2) return false;
    int err = 0, st = 0;
    gqwks_(&wkid, &err, &st);
    return err == 0;
}

void clsgks() {
    Timed timed;
    c_clsgks();
}

void close_graphics_guarded() {
    Timed timed;
    const int st = op_state();
    if (st <= 0) return;
    // A workstation that failed to open leaves GKS in a state its own close
    // refuses with error lines: GKS is left as it is, there is nothing to
    // finish.
    if (!g_ws_opened) return;
    int wkid = 1, err = 0, wst = 0;
    gqwks_(&wkid, &err, &wst);
    if (st >= 3 && err == 0 && wst == 1) {  // workstation 1 open and active
        c_clsgks();
    } else {
        if (st >= 2 && err == 0) {
            if (wst == 1) gdawk_(&wkid);
            gclwk_(&wkid);
        }
        gclks_();
        if (iutlcm_.iu[5] < 0) iutlcm_.iu[5] = -iutlcm_.iu[5];
    }
    g_ws_opened = false;
    flush_fortran_units();
}

// NCAR Graphics resolves its installation's paths from the NCARG_ variables
// in buffers of 1024 characters and aborts on a longer value: one is
// refused before GKS opens (the names of the output files are the
// workstation opens' own). The path of a data file read from the database
// directory is held in such a buffer too: NCARG_DATABASE and NCARG_NCARG
// (to which NCAR adds "/database") leave room for the longest name read,
// "/Earth..3.areas".
void check_variables() {
    constexpr int most = 1023;
    constexpr int data_file = 15;
    constexpr int database = 9;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::size_t eq = entry.find('=');
        if (eq == std::string::npos || entry.rfind("NCARG_", 0) != 0) continue;
        const std::string name = entry.substr(0, eq);
        if (name == "NCARG_GKS_OUTPUT" || name == "NCARG_GKS_PS" || name == "NCARG_GKS_PS_CYMK") continue;
        int longest = most;
        if (name == "NCARG_DATABASE") longest = most - data_file;
        if (name == "NCARG_NCARG") longest = most - database - data_file;
        rt::env_value(name.c_str(), longest);
    }
}

void check_installation() {
    Timed timed;
    // The library stops the run at the first use of a data file it cannot
    // open: PLOTCHAR's character data and EZMAP's outlines of the cell plots.
    char dir[1025] = {0};
    int ista = 0;
    gngpat_(dir, "database", &ista, sizeof dir - 1, 8);
    dir[sizeof dir - 1] = 0;
    std::string d(dir);
    while (!d.empty() && (d.back() == ' ' || d.back() == 0)) d.pop_back();
    for (const char* name : {"PlotcharData", "Earth..3.areas", "Earth..3.lines", "Earth..3.names"}) {
        const std::string file = d + "/" + name;
        if (ista != -1 && !d.empty() && ::access(file.c_str(), R_OK) == 0) continue;
        rt::fmt_write(6, "(/a/)",
                      {"error - NCAR Graphics data not found: cannot read " + file +
                       " (NCARG_DATABASE or NCARG_ROOT names the installation)"});
        rt::stop("(opngks)");
    }
}

int& iutlcm_iu6() {
    Timed timed;
    // Keeps BLOCK DATA UTILBD, which gives IUTLCM its start values, linked in.
    static void (*volatile keep)() = utilbd_;
    (void)keep;
    return iutlcm_.iu[5];
}

int icfell(std::string_view message, int nerr) {
    Timed timed;
    std::string m = cstr(message);
    return c_icfell(m.data(), nerr);
}

void ngseti(std::string_view name, int value) {
    Timed timed;
    std::string n = cstr(name);
    c_ngseti(n.data(), value);
}

int nggeti(std::string_view name) {
    Timed timed;
    std::string n = cstr(name);
    int v = 0;
    c_nggeti(n.data(), &v);
    return v;
}

void flush() {
    Timed timed;
    c_plotif(0.f, 0.f, 2);
}

// ---- SPPS ----------------------------------------------------------------

void set(float vl, float vr, float vb, float vt, float wl, float wr, float wb, float wt, int lf) {
    Timed timed;
    c_set(vl, vr, vb, vt, wl, wr, wb, wt, lf);
    if (g_recording) add(Ev::set);
}

void set(const Mapping& m) {
    Timed timed;
    set(m.vl, m.vr, m.vb, m.vt, m.wl, m.wr, m.wb, m.wt, m.lf);
}

Mapping getset() {
    Timed timed;
    return current();
}

void frstpt(float x, float y) {
    Timed timed;
    c_frstpt(x, y);
    if (g_recording) add_point(Ev::move, x, y);
}

void vector(float x, float y) {
    Timed timed;
    c_vector(x, y);
    if (g_recording) add_point(Ev::draw, x, y);
}

void plotif(float x, float y, int ip) {
    Timed timed;
    c_plotif(x, y, ip);
}

void curve(const float* x, const float* y, int n) {
    Timed timed;
    c_curve(const_cast<float*>(x), const_cast<float*>(y), n);
    if (g_recording) add_points(add(Ev::line), n, x, y);
}

void frame() {
    Timed timed;
    if (g_recording) add(Ev::frame);
    c_frame();
    ++g_frames;
    if (g_frame_end) g_frame_end();
}

float cufx(float x) {
    Timed timed;
    return frac_x(current(), x);
}
float cufy(float y) {
    Timed timed;
    return frac_y(current(), y);
}

// ---- GRIDAL --------------------------------------------------------------

void perim(int mj1, int mn1, int mj2, int mn2) {
    Timed timed;
    c_perim(mj1, mn1, mj2, mn2);
    if (g_recording) add(Ev::perim);
}

// ---- PLOTCHAR ------------------------------------------------------------

// Labels are placed around the panels, outside the viewport of the mapping
// in force; GKS would clip them away, so text is drawn with clipping off.
struct NoClip {
    int err = 0, clsw = 0;
    float rect[4] = {0, 0, 0, 0};
    NoClip() {
        gqclip_(&err, &clsw, rect);
        if (err == 0 && clsw != 0) {
            int off = 0;
            gsclip_(&off);
        }
    }
    ~NoClip() {
        if (err == 0 && clsw != 0) gsclip_(&clsw);
    }
};

void pcloqu(float x, float y, std::string_view text, float size, float angle, float centre) {
    Timed timed;
    std::string t = cstr(text);
    {
        NoClip noclip;
        c_pcloqu(x, y, t.data(), size, angle, centre);
    }
    if (g_recording) add_text(x, y, text, size, angle, centre);
}

void plchhq(float x, float y, std::string_view text, float size, float angle, float centre) {
    Timed timed;
    std::string t = cstr(text);
    {
        NoClip noclip;
        c_plchhq(x, y, t.data(), size, angle, centre);
    }
    if (g_recording) add_text(x, y, text, size, angle, centre);
}

float pcloqu_cell(float size) { return std::fabs(size) * 16.0f / 1024.0f; }

float pcloqu_pitch(float size) { return 1.2f * pcloqu_cell(size) + 0.001f; }

float pcloqu_gap(float size) { return pcloqu_pitch(size) - pcloqu_cell(size); }

float pcloqu_fit(std::string_view text, float size, float width) {
    if (text.empty() || width <= 0.0f) return size;
    const float fit = width / (float(text.size()) * pcloqu_cell(1.0f));
    return std::fabs(size) <= fit ? size : std::copysign(fit, size);
}

std::pair<float, float> pcloqu_extent(float fx, std::string_view text, float size, float centre) {
    const float c = pcloqu_cell(size);
    const float x0 = fx - 0.5f * (centre + 1.0f) * float(text.size()) * c;
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {fx, fx};
    const auto last = text.find_last_not_of(' ');
    return {x0 + (float(first) + 0.1f) * c, x0 + (float(last + 1) - 0.1f) * c};
}

float centred_room(float x, float half) {
    constexpr float margin = 0.005f;
    return 2.0f * (std::min({x, 1.0f - x, half}) - margin);
}

// ---- GKS primitives and attributes ----------------------------------------

void set_colour(int wkid, int index, float r, float g, float b) {
    Timed timed;
    gscr_(&wkid, &index, &r, &g, &b);
    if (g_recording) {
        Event& e = add(Ev::colour);
        e.ival = index;
        e.r = r;
        e.g = g;
        e.b = b;
    }
}

bool get_colour(int wkid, int index, float& r, float& g, float& b) {
    Timed timed;
    int type = 0, err = 0;
    gqcr_(&wkid, &index, &type, &err, &r, &g, &b);
    return err == 0;
}

void set_fill_style(int style) {
    Timed timed;
    gsfais_(&style);
}
void set_fill_colour(int index) {
    Timed timed;
    gsfaci_(&index);
}

void fill_area(int n, const float* x, const float* y) {
    Timed timed;
    gfa_(&n, const_cast<float*>(x), const_cast<float*>(y));
    if (g_recording) {
        Event& e = add(Ev::fill);
        int err = 0, ci = 0;
        gqfaci_(&err, &ci);
        e.ival = ci;
        add_points(e, n, x, y);
    }
}

void polyline(int n, const float* x, const float* y) {
    Timed timed;
    gpl_(&n, const_cast<float*>(x), const_cast<float*>(y));
    if (g_recording) add_points(add(Ev::line), n, x, y);
}

void polymarker(int n, const float* x, const float* y) {
    Timed timed;
    gpm_(&n, const_cast<float*>(x), const_cast<float*>(y));
    if (g_recording) {
        Event& e = add(Ev::marker);
        add_points(e, n, x, y);
        int err = 0;
        gqmk_(&err, &e.ival);
    }
}

void set_marker_type(int type) {
    Timed timed;
    gsmk_(&type);
}
void set_marker_size(float scale) {
    Timed timed;
    gsmksc_(&scale);
}
void set_marker_colour(int index) {
    Timed timed;
    gspmci_(&index);
}
void set_line_width(float scale) {
    Timed timed;
    gslwsc_(&scale);
}
void set_line_colour(int index) {
    Timed timed;
    gsplci_(&index);
}

int line_colour() {
    Timed timed;
    int err = 0, ci = 1;
    gqplci_(&err, &ci);
    return ci;
}

float line_width() {
    Timed timed;
    int err = 0;
    float w = 1;
    gqlwsc_(&err, &w);
    return w;
}

void set_text_colour(int index) {
    Timed timed;
    gstxci_(&index);
}
void set_text_font(int font, int prec) {
    Timed timed;
    gstxfp_(&font, &prec);
}

void cell_array(float x1, float y1, float x2, float y2, int nx, int ny, const int* colia) {
    Timed timed;
    int isc = 1, isr = 1;
    gca_(&x1, &y1, &x2, &y2, &nx, &ny, &isc, &isr, &nx, &ny, const_cast<int*>(colia));
    if (g_recording) {
        Event& e = add(Ev::cellarray);
        e.x = x1;
        e.y = y1;
        e.fx = x2;
        e.fy = y2;
        e.ival = nx;
        e.size = static_cast<float>(ny);
    }
}

// ---- CONPACK ---------------------------------------------------------------

void cpseti(std::string_view name, int value) {
    Timed timed;
    std::string n = cstr(name);
    c_cpseti(n.data(), value);
}

void cpsetr(std::string_view name, float value) {
    Timed timed;
    std::string n = cstr(name);
    c_cpsetr(n.data(), value);
}

void cpsetc(std::string_view name, std::string_view value) {
    Timed timed;
    std::string n = cstr(name), v = cstr(value);
    c_cpsetc(n.data(), v.data());
}

int cpgeti(std::string_view name) {
    Timed timed;
    std::string n = cstr(name);
    int v = 0;
    c_cpgeti(n.data(), &v);
    return v;
}

std::string cpgetc(std::string_view name) {
    Timed timed;
    std::string n = cstr(name);
    char buf[257] = {0};
    c_cpgetc(n.data(), buf, 256);
    std::string v(buf);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
}

float cpgetr(std::string_view name) {
    Timed timed;
    std::string n = cstr(name);
    float v = 0;
    c_cpgetr(n.data(), &v);
    return v;
}

void cprect(const float* z, int kz, int mz, int nz, float* rwrk, int lrwk, int* iwrk, int liwk) {
    Timed timed;
    c_cprect(const_cast<float*>(z), kz, mz, nz, rwrk, lrwk, iwrk, liwk);
}

void cppkcl(const float* z, float* rwrk, int* iwrk) {
    Timed timed;
    c_cppkcl(const_cast<float*>(z), rwrk, iwrk);
}
void cpclam(const float* z, float* rwrk, int* iwrk, int* iam) {
    Timed timed;
    c_cpclam(const_cast<float*>(z), rwrk, iwrk, iam);
}
void cplbam(const float* z, float* rwrk, int* iwrk, int* iam) {
    Timed timed;
    c_cplbam(const_cast<float*>(z), rwrk, iwrk, iam);
}
void cplbdr(const float* z, float* rwrk, int* iwrk) {
    Timed timed;
    c_cplbdr(const_cast<float*>(z), rwrk, iwrk);
}
void cpcldr(const float* z, float* rwrk, int* iwrk) {
    Timed timed;
    c_cpcldr(const_cast<float*>(z), rwrk, iwrk);
}

void cpcldm(const float* z, float* rwrk, int* iwrk, int* iam) {
    Timed timed;
    c_cpcldm(const_cast<float*>(z), rwrk, iwrk, iam, recorded_drpl);
}

// ---- AREAS -----------------------------------------------------------------

void arinam(int* iam, int lam) {
    Timed timed;
    c_arinam(iam, lam);
}

void aredam(int* iam, const float* x, const float* y, int n, int igi, int idl, int idr) {
    Timed timed;
    c_aredam(iam, const_cast<float*>(x), const_cast<float*>(y), n, igi, idl, idr);
}

void arscam(int* iam, float* xcs, float* ycs, int mcs, int* iai, int* iag, int mai, AreaFill fill) {
    Timed timed;
    c_arscam(iam, xcs, ycs, mcs, iai, iag, mai, fill);
}

}  // namespace ncar

// ---- additions for the track overlay ---------------------------------------

extern "C" void gsln_(int* ltype);

namespace ncar {

void set_line_type(int type) {
    Timed timed;
    gsln_(&type);
}

void maptra(float rlat, float rlon, float& uval, float& vval) {
    Timed timed;
    c_maptra(rlat, rlon, &uval, &vval);
}

void maptri(float uval, float vval, float& rlat, float& rlon) {
    Timed timed;
    c_maptri(uval, vval, &rlat, &rlon);
}

void mapit(float rlat, float rlon, int ifst) {
    Timed timed;
    c_mapit(rlat, rlon, ifst);
    if (g_recording) {
        // Recorded as a pen move or draw to the projected point (the
        // pieces MAPIT draws of it are not).
        float u = 0, v = 0;
        c_maptra(rlat, rlon, &u, &v);
        add_point(ifst == 0 ? Ev::move : Ev::draw, u, v);
    }
}

void mapiq() {
    Timed timed;
    c_mapiq();
}

int inquire_colour_realized(int wkid, int index, float& r, float& g, float& b) {
    Timed timed;
    int type = 1, err = 0;
    gqcr_(&wkid, &index, &type, &err, &r, &g, &b);
    return err;
}

}  // namespace ncar

// ---- additions for the cell plot program ------------------------------------

extern "C" void guwk_(int* wkid, int* regfl);

namespace ncar {

namespace {

// A call into NCAR Graphics, counted as its time (see timing_start).
template <class F>
auto timed(F f) {
    Timed t;
    return f();
}

}  // namespace

void set_clip(int clsw) { timed([&] { gsclip_(&clsw); }); }
void guwk(int wkid, int regfl) { timed([&] { guwk_(&wkid, &regfl); }); }
void ngsetc(std::string_view name, std::string_view value) {
    std::string n = cstr(name), v = cstr(value);
    timed([&] { c_ngsetc(n.data(), v.data()); });
}
float cfux(float rx) { return timed([&] { return c_cfux(rx); }); }
float cfuy(float ry) { return timed([&] { return c_cfuy(ry); }); }
void mappos(float xl, float xr, float yb, float yt) { timed([&] { c_mappos(xl, xr, yb, yt); }); }
void mapsti(std::string_view name, int value) {
    std::string n = cstr(name);
    timed([&] { c_mapsti(n.data(), value); });
}
void maproj(std::string_view proj, float plat, float plon, float rota) {
    std::string p = cstr(proj);
    timed([&] { c_maproj(p.data(), plat, plon, rota); });
}
void mapset(std::string_view jlts, float* plm1, float* plm2, float* plm3, float* plm4) {
    std::string j = cstr(jlts);
    timed([&] { c_mapset(j.data(), plm1, plm2, plm3, plm4); });
}
void mapint() { timed([&] { c_mapint(); }); }
void maptrn(float rlat, float rlon, float& u, float& v) { timed([&] { c_maptrn(rlat, rlon, &u, &v); }); }
void mdlnam(std::string_view flnm, int ilvl, int* iama) {
    std::string f = cstr(flnm);
    timed([&] { c_mdlnam(f.data(), ilvl, iama); });
}
void mdlndr(std::string_view flnm, int ilvl) {
    std::string f = cstr(flnm);
    timed([&] { c_mdlndr(f.data(), ilvl); });
}
void mdplbl() { timed([&] { c_mdplbl(); }); }
void mdpgrd() { timed([&] { c_mdpgrd(); }); }
bool mdipan(int iain, std::string_view anme) {
    std::string a = cstr(anme);
    return timed([&] { return c_mdipan(iain, a.data()) != 0; });
}

void entsr(int& irold, int irnew) { timed([&] { c_entsr(&irold, irnew); }); }
int nerro(int& nerr) { return timed([&] { return c_nerro(&nerr); }); }
std::string semess(int itrim) {
    return timed([&] {
        const char* m = c_semess(itrim);
        std::string s = m ? std::string(m) : std::string();
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    });
}
void errof() { timed([&] { c_errof(); }); }

}  // namespace ncar

// GKS's error handler. An input/output error on a workstation (GKS error
// 304) ends the run once the call in progress returns, with one message
// instead of a GKS error line for every primitive that follows (the errors
// after it are not printed); errors while a workstation is being opened are
// reported by the open; all others go to GKS's own handler.
// The metafile's flush (GKS's CGM output): on a disk that is full NCAR prints
// "Seek failed" at every record it tries to flush; the run says it once.
// Its standard error is caught around each flush (in a memory file of the
// call's own: no descriptor stays open) and a text said before is dropped.
extern "C" long __real_flswks_(void* a, void* b, void* c, void* d);
extern "C" long __wrap_flswks_(void* a, void* b, void* c, void* d) {
    static std::string said;
    const int caught = ::memfd_create("flswks", MFD_CLOEXEC);
    const int saved = caught >= 0 ? ::fcntl(2, F_DUPFD_CLOEXEC, 3) : -1;
    if (saved < 0) {
        if (caught >= 0) ::close(caught);
        return __real_flswks_(a, b, c, d);
    }
    ::dup2(caught, 2);
    const long r = __real_flswks_(a, b, c, d);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    const off_t n = ::lseek(caught, 0, SEEK_CUR);
    if (n > 0) {
        std::string text(std::size_t(n), '\0');
        if (::pread(caught, text.data(), text.size(), 0) == n && text != said) {
            (void)!::write(2, text.data(), text.size());
            said = text;
        }
    }
    ::close(caught);
    return r;
}

extern "C" void __wrap_gerhnd_(int* errnr, int* fctid, int* errfil) {
    // A frame's process that meets a GKS error no longer counts its errors as
    // a run drawing everything does.
    if (ncar::g_check_fills) ncar::g_unsound = true;
    if (ncar::g_quiet > 0) {
        ++ncar::g_quiet_errors;
        return;
    }
    if (*errnr == ncar::gks_io_error && !ncar::g_output_failed) {
        rt::set_library_failure("error - the graphics output cannot be written (GKS error 304: input/output error)");
        ncar::g_output_failed = true;
    }
    if (ncar::g_output_failed) return;
    __real_gerhnd_(errnr, fctid, errfil);
}
// ---- taping ------------------------------------------------------------------

// Every GKS routine NCAR Graphics or this layer may call while a layer is
// drawn is linked to a wrapper here (the link options of plot_draw name
// them: --wrap=gpl_ makes each call of gpl_ a call of __wrap_gpl_, and
// __real_gpl_ the routine itself). A wrapper writes the call on the tape
// being made, if any, and passes it on.
namespace ncar {
namespace {

enum Op : int {
    op_gpl_, op_gfa_, op_gpm_,                                   // n points
    op_gsplci_, op_gsfaci_, op_gsfais_, op_gspmci_, op_gsmk_,      // one integer
    op_gstxci_, op_gsclip_, op_gselnt_, op_gsln_, op_gstxp_, op_gspmi_,
    op_gstxal_, op_gstxfp_,                                     // two integers
    op_gslwsc_, op_gsmksc_, op_gschh_, op_gschsp_, op_gschxp_,     // one float
    op_gschup_,                                                // two floats
    op_gswn_, op_gsvp_,                                         // integer, four floats
    op_gsasf_,                                                 // 13 integers
    op_gtx_                                                    // two floats, text
};

Tape* g_tape = nullptr;
bool g_tape_good = false;
int g_gks_depth = 0;  // > 0 inside a wrapped GKS routine

// Is the call to be written on a tape (one being made, and not a call GKS
// makes of itself)?
bool on_tape() { return g_tape && g_gks_depth == 0; }

Tape::Call& tape_call(int op) {
    Tape::Call c;
    c.op = op;
    c.i = g_tape->ints.size();
    c.f = g_tape->floats.size();
    g_tape->calls.push_back(c);
    return g_tape->calls.back();
}

void tape_ints(int op, std::initializer_list<int> v) {
    if (!on_tape()) return;
    tape_call(op);
    g_tape->ints.insert(g_tape->ints.end(), v);
}

void tape_floats(int op, std::initializer_list<int> vi, std::initializer_list<float> vf) {
    if (!on_tape()) return;
    tape_call(op);
    g_tape->ints.insert(g_tape->ints.end(), vi);
    g_tape->floats.insert(g_tape->floats.end(), vf);
}

void tape_points(int op, int n, const float* x, const float* y) {
    if (!on_tape()) return;
    tape_call(op).n = n;
    if (n > 0) {
        g_tape->floats.insert(g_tape->floats.end(), x, x + n);
        g_tape->floats.insert(g_tape->floats.end(), y, y + n);
    }
}

void tape_spoiled() {
    if (on_tape()) g_tape_good = false;
}

// After a fill left out, GKS's fill colour is not the one of a run drawing
// everything. It may be read and set back (CONPACK's label drawing does):
// GKS writes the colour into the metafile only with a filled area, so that
// only a fill drawn before the colour is set anew tells.
void fill_colour_used() {
    if (g_fill_colour_unknown) g_unsound = true;
}

void fill_colour_read(int index) {
    if (!g_fill_colour_unknown) return;
    g_unknown_read = true;
    g_unknown_read_value = index;
}

void fill_colour_set(int index) {
    if (g_fill_colour_unknown && !(g_unknown_read && index == g_unknown_read_value)) g_fill_colour_unknown = false;
}

struct InGks {
    InGks() { ++g_gks_depth; }
    ~InGks() { --g_gks_depth; }
};

}  // namespace
}  // namespace ncar

extern "C" {
using ncar::InGks;
#define TAPE_POINTS(name)                                        \
    void __real_##name(int*, float*, float*);                    \
    void __wrap_##name(int* n, float* x, float* y) {             \
        ncar::tape_points(ncar::op_##name, *n, x, y);            \
        InGks in;                                                \
        __real_##name(n, x, y);                                  \
    }
#define TAPE_INT(name)                                           \
    void __real_##name(int*);                                    \
    void __wrap_##name(int* a) {                                 \
        ncar::tape_ints(ncar::op_##name, {*a});                  \
        InGks in;                                                \
        __real_##name(a);                                        \
    }
#define TAPE_INT2(name)                                          \
    void __real_##name(int*, int*);                              \
    void __wrap_##name(int* a, int* b) {                         \
        ncar::tape_ints(ncar::op_##name, {*a, *b});              \
        InGks in;                                                \
        __real_##name(a, b);                                     \
    }
#define TAPE_FLOAT(name)                                         \
    void __real_##name(float*);                                  \
    void __wrap_##name(float* a) {                               \
        ncar::tape_floats(ncar::op_##name, {}, {*a});            \
        InGks in;                                                \
        __real_##name(a);                                        \
    }
#define TAPE_WINDOW(name)                                                  \
    void __real_##name(int*, float*, float*, float*, float*);              \
    void __wrap_##name(int* t, float* a, float* b, float* c, float* d) {   \
        ncar::tape_floats(ncar::op_##name, {*t}, {*a, *b, *c, *d});        \
        InGks in;                                                          \
        __real_##name(t, a, b, c, d);                                      \
    }
// Calls a tape cannot play: the tape made while one comes is not used.
#define TAPE_SPOIL(name, params, args) \
    void __real_##name params;         \
    void __wrap_##name params {        \
        ncar::tape_spoiled();          \
        InGks in;                      \
        __real_##name args;            \
    }

TAPE_POINTS(gpl_)
void __real_gfa_(int*, float*, float*);
void __wrap_gfa_(int* n, float* x, float* y) {
    ncar::fill_colour_used();
    ncar::tape_points(ncar::op_gfa_, *n, x, y);
    InGks in;
    __real_gfa_(n, x, y);
}
TAPE_POINTS(gpm_)
TAPE_INT(gsplci_)

void __real_gsfaci_(int*);
void __wrap_gsfaci_(int* a) {
    ncar::fill_colour_set(*a);
    ncar::tape_ints(ncar::op_gsfaci_, {*a});
    if (ncar::on_tape()) ncar::g_tape->sets_fill_colour = true;
    InGks in;
    __real_gsfaci_(a);
}
void __real_gqfaci_(int*, int*);
void __wrap_gqfaci_(int* errind, int* coli) {
    if (ncar::on_tape() && !ncar::g_tape->sets_fill_colour) ncar::g_tape->reads_fill_colour = true;
    InGks in;
    __real_gqfaci_(errind, coli);
    ncar::fill_colour_read(*coli);
}
TAPE_INT(gsfais_)
TAPE_INT(gspmci_)
TAPE_INT(gsmk_)
TAPE_INT(gstxci_)
TAPE_INT(gsclip_)
TAPE_INT(gselnt_)
TAPE_INT(gsln_)
TAPE_INT(gstxp_)
TAPE_INT(gspmi_)
TAPE_INT2(gstxal_)
TAPE_INT2(gstxfp_)
TAPE_FLOAT(gslwsc_)
TAPE_FLOAT(gsmksc_)
TAPE_FLOAT(gschh_)
TAPE_FLOAT(gschsp_)
TAPE_FLOAT(gschxp_)
TAPE_WINDOW(gswn_)
TAPE_WINDOW(gsvp_)

void __real_gschup_(float*, float*);
void __wrap_gschup_(float* x, float* y) {
    ncar::tape_floats(ncar::op_gschup_, {}, {*x, *y});
    InGks in;
    __real_gschup_(x, y);
}

void __real_gsasf_(int*);
void __wrap_gsasf_(int* lasf) {
    if (ncar::on_tape()) {
        ncar::tape_call(ncar::op_gsasf_);
        ncar::g_tape->ints.insert(ncar::g_tape->ints.end(), lasf, lasf + 13);
    }
    InGks in;
    __real_gsasf_(lasf);
}

void __real_gtx_(float*, float*, char*, std::size_t);
void __wrap_gtx_(float* x, float* y, char* text, std::size_t len) {
    if (ncar::on_tape()) {
        ncar::tape_call(ncar::op_gtx_).n = int(len);
        ncar::g_tape->ints.push_back(int(ncar::g_tape->texts.size()));
        ncar::g_tape->floats.insert(ncar::g_tape->floats.end(), {*x, *y});
        ncar::g_tape->texts.append(text, len);
    }
    InGks in;
    __real_gtx_(x, y, text, len);
}

TAPE_SPOIL(gscr_, (int* a, int* b, float* r, float* g, float* c), (a, b, r, g, c))
TAPE_SPOIL(gclrwk_, (int* a, int* b), (a, b))
TAPE_SPOIL(guwk_, (int* a, int* b), (a, b))
TAPE_SPOIL(gacwk_, (int* a), (a))
TAPE_SPOIL(gdawk_, (int* a), (a))
TAPE_SPOIL(gopwk_, (int* a, int* b, int* c), (a, b, c))
TAPE_SPOIL(gclwk_, (int* a), (a))
TAPE_SPOIL(gcrsg_, (int* a), (a))
TAPE_SPOIL(gclsg_, (), ())
TAPE_SPOIL(gcsgwk_, (int* a, int* b), (a, b))
TAPE_SPOIL(gesc_, (int* a, int* b, char* c, int* d, int* e, char* f, std::size_t lc, std::size_t lf),
           (a, b, c, d, e, f, lc, lf))
TAPE_SPOIL(gca_, (float* a, float* b, float* c, float* d, int* e, int* f, int* g, int* h, int* i, int* j, int* k),
           (a, b, c, d, e, f, g, h, i, j, k))

#undef TAPE_POINTS
#undef TAPE_INT
#undef TAPE_INT2
#undef TAPE_FLOAT
#undef TAPE_WINDOW
#undef TAPE_SPOIL

void gqln_(int* errind, int* ltype);
void gqfais_(int* errind, int* ints);
void gqcntn_(int* errind, int* ctnr);
void gqnt_(int* ntnr, int* errind, float* window, float* viewpt);
void gqasf_(int* errind, int* lasf);
void gqmksc_(int* errind, float* mszsf);
void gqchh_(int* errind, float* chh);
void gqchup_(int* errind, float* chux, float* chuy);
void gqtxal_(int* errind, int* txalh, int* txalv);
void gqtxfp_(int* errind, int* font, int* prec);
void gqtxp_(int* errind, int* txp);
void gqchsp_(int* errind, float* chsp);
void gqchxp_(int* errind, float* chxp);
}

namespace ncar {

namespace {

// The GKS attributes, the mapping and SPPS's buffered pen moves at the start
// of a tape, all but the fill colour.
void draw_state(std::vector<int>& n, std::vector<float>& f) {
    n.clear();
    f.clear();
    int e = 0, a = 0, b = 0;
    float x = 0, y = 0;
    gqplci_(&e, &a), n.insert(n.end(), {e, a});
    gqln_(&e, &a), n.insert(n.end(), {e, a});
    gqlwsc_(&e, &x), n.push_back(e), f.push_back(x);
    gqfais_(&e, &a), n.insert(n.end(), {e, a});
    gqpmci_(&e, &a), n.insert(n.end(), {e, a});
    gqmk_(&e, &a), n.insert(n.end(), {e, a});
    gqmksc_(&e, &x), n.push_back(e), f.push_back(x);
    gqtxci_(&e, &a), n.insert(n.end(), {e, a});
    gqtxfp_(&e, &a, &b), n.insert(n.end(), {e, a, b});
    gqtxal_(&e, &a, &b), n.insert(n.end(), {e, a, b});
    gqtxp_(&e, &a), n.insert(n.end(), {e, a});
    gqchh_(&e, &x), n.push_back(e), f.push_back(x);
    gqchsp_(&e, &x), n.push_back(e), f.push_back(x);
    gqchxp_(&e, &x), n.push_back(e), f.push_back(x);
    gqchup_(&e, &x, &y), n.push_back(e), f.insert(f.end(), {x, y});
    int lasf[13] = {};
    gqasf_(&e, lasf), n.push_back(e), n.insert(n.end(), lasf, lasf + 13);
    float rect[4] = {};
    gqclip_(&e, &a, rect), n.insert(n.end(), {e, a}), f.insert(f.end(), rect, rect + 4);
    gqcntn_(&e, &a), n.insert(n.end(), {e, a});
    float window[4] = {}, viewport[4] = {};
    gqnt_(&a, &e, window, viewport), n.push_back(e), f.insert(f.end(), window, window + 4);
    f.insert(f.end(), viewport, viewport + 4);
    const Mapping m = current();
    f.insert(f.end(), {m.vl, m.vr, m.vb, m.vt, m.wl, m.wr, m.wb, m.wt}), n.push_back(m.lf);
    // Pen moves still buffered are drawn by the first line of the layer.
    n.insert(n.end(), {vctseq_.nq, vctseq_.nf});
    for (int k = 0; k < std::clamp(vctseq_.nq, 0, 50); ++k) f.insert(f.end(), {vctseq_.qx[k], vctseq_.qy[k]});
    for (int k = 0; k < std::clamp(vctseq_.nf, 0, 25); ++k) n.push_back(vctseq_.ifs[k]);
}

int fill_colour() {
    int e = 0, a = 0;
    __real_gqfaci_(&e, &a);
    return e == 0 ? a : -1;
}

}  // namespace

void tape_start(Tape& tape) {
    tape = Tape{};
    draw_state(tape.state_ints, tape.state_floats);
    tape.fill_colour = g_fill_colour_unknown ? -2 : fill_colour();
    g_tape = &tape;
    g_tape_good = true;
}

bool tape_fits(const Tape& tape) {
    std::vector<int> n;
    std::vector<float> f;
    draw_state(n, f);
    if (tape.reads_fill_colour && (g_fill_colour_unknown || tape.fill_colour == -2)) g_unsound = true;
    return n == tape.state_ints && f == tape.state_floats &&
           (!tape.reads_fill_colour || fill_colour() == tape.fill_colour);
}

bool tape_stop() {
    if (!g_tape) return false;
    static_assert(sizeof(pltcm_) + sizeof(vctseq_) == 129 * sizeof(int));
    auto& pen = g_tape->pen;
    pen.resize(129);
    std::memcpy(pen.data(), &pltcm_, sizeof(pltcm_));
    std::memcpy(pen.data() + 2, &vctseq_, sizeof(vctseq_));
    g_tape = nullptr;
    return g_tape_good;
}

void tape_spoil() { g_tape_good = false; }
bool taping() { return g_tape != nullptr; }

// ---- frames drawn by worker processes -------------------------------------

namespace {
// GKS and SPPS before the fill being checked, the fill colour left out.
std::vector<int> g_fill_ints;
std::vector<float> g_fill_floats;
bool g_fill_checked = false;

void fill_state(std::vector<int>& n, std::vector<float>& f) {
    draw_state(n, f);
    n.insert(n.end(), {pltcm_.jx, pltcm_.jy});
}
}  // namespace

void set_frame_end(void (*at_frame_end)()) { g_frame_end = at_frame_end; }
int frames_made() { return g_frames; }
void leave_out_fills(bool on) { g_leave_out_fills = on; }
void check_fills(bool on) { g_check_fills = on; }
bool fills_left_out() { return g_leave_out_fills; }

namespace {
void (*g_frame_scratch)(MemoryPieces&) = nullptr;
}  // namespace

void set_frame_scratch(void (*list)(MemoryPieces& pieces)) { g_frame_scratch = list; }
MemoryPieces frame_scratch() {
    MemoryPieces pieces;
    if (g_frame_scratch) g_frame_scratch(pieces);
    return pieces;
}
bool frames_unsound() { return g_unsound; }

void flush_outputs() {
    rt::text_flush_all();
    flush_fortran_units();
    std::fflush(nullptr);
}

bool fill_wanted() {
    if (g_tape || g_recording) return true;
    if (g_leave_out_fills) {
        g_fill_colour_unknown = true;
        g_unknown_read = false;
        return false;
    }
    g_fill_checked = g_check_fills;
    if (g_fill_checked) fill_state(g_fill_ints, g_fill_floats);
    return true;
}

void fill_drawn() {
    if (!g_fill_checked) return;
    g_fill_checked = false;
    std::vector<int> n;
    std::vector<float> f;
    fill_state(n, f);
    if (n != g_fill_ints || f != g_fill_floats) g_unsound = true;
}

void tape_play(const Tape& tape) {
    Timed timed;
    for (const Tape::Call& c : tape.calls) {
        int* i = const_cast<int*>(tape.ints.data()) + c.i;
        float* f = const_cast<float*>(tape.floats.data()) + c.f;
        int n = c.n;
        switch (c.op) {
            case op_gpl_: __real_gpl_(&n, f, f + n); break;
            case op_gfa_: fill_colour_used(), __real_gfa_(&n, f, f + n); break;
            case op_gpm_: __real_gpm_(&n, f, f + n); break;
            case op_gsplci_: __real_gsplci_(i); break;
            case op_gsfaci_: fill_colour_set(*i), __real_gsfaci_(i); break;
            case op_gsfais_: __real_gsfais_(i); break;
            case op_gspmci_: __real_gspmci_(i); break;
            case op_gsmk_: __real_gsmk_(i); break;
            case op_gstxci_: __real_gstxci_(i); break;
            case op_gsclip_: __real_gsclip_(i); break;
            case op_gselnt_: __real_gselnt_(i); break;
            case op_gsln_: __real_gsln_(i); break;
            case op_gstxp_: __real_gstxp_(i); break;
            case op_gspmi_: __real_gspmi_(i); break;
            case op_gstxal_: __real_gstxal_(i, i + 1); break;
            case op_gstxfp_: __real_gstxfp_(i, i + 1); break;
            case op_gslwsc_: __real_gslwsc_(f); break;
            case op_gsmksc_: __real_gsmksc_(f); break;
            case op_gschh_: __real_gschh_(f); break;
            case op_gschsp_: __real_gschsp_(f); break;
            case op_gschxp_: __real_gschxp_(f); break;
            case op_gschup_: __real_gschup_(f, f + 1); break;
            case op_gswn_: __real_gswn_(i, f, f + 1, f + 2, f + 3); break;
            case op_gsvp_: __real_gsvp_(i, f, f + 1, f + 2, f + 3); break;
            case op_gsasf_: __real_gsasf_(i); break;
            case op_gtx_: {
                std::string t = tape.texts.substr(std::size_t(*i), std::size_t(n));
                __real_gtx_(f, f + 1, t.data(), t.size());
                break;
            }
        }
    }
    if (tape.pen.size() == 129) {
        std::memcpy(&pltcm_, tape.pen.data(), sizeof(pltcm_));
        std::memcpy(&vctseq_, tape.pen.data() + 2, sizeof(vctseq_));
    }
}

}  // namespace ncar
