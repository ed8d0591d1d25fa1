// GKS: opening and closing, workstation control, colours, primitives and
// attributes (see ncar_gks.h).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

#include "ncar_gks.h"
#include "ncar_layer.h"
#include "ncar_record.h"
#include "rt/fmt.h"
#include "rt/stop.h"
#include "rt/units.h"

#include <ncarg/ncargC.h>

namespace ncar {

namespace {

struct Workstation {
    bool opened = false;  // workstation 1 really opened
};
Workstation ws;

}  // namespace

// ---- opening and closing -----------------------------------------------------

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
    {
        QuietGks quiet;
        std::fflush(stderr);
        const int saved_err = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_err >= 0 && null >= 0) ::dup2(null, 2);
        gopwk_(&wkid, &conid, &wtype);
        std::fflush(stderr);
        if (saved_err >= 0 && null >= 0) ::dup2(saved_err, 2);
        for (const int fd : {saved_err, null})
            if (fd >= 0) ::close(fd);
    }
    if (wkid == 1) ws.opened = ws_open(1);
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
    if (!ws.opened) return;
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
    ws.opened = false;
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
        rt::fmt_stop(6, "(/a/)",
                     {"error - NCAR Graphics data not found: cannot read " + file +
                      " (NCARG_DATABASE or NCARG_ROOT names the installation)"},
                     "(opngks)");
    }
}

int& iutlcm_iu6() {
    Timed timed;
    // Keeps BLOCK DATA UTILBD, which gives IUTLCM its start values, linked in.
    static void (*volatile keep)() = utilbd_;
    (void)keep;
    return iutlcm_.iu[5];
}

void ngseti(std::string_view name, int value) {
    Timed timed;
    std::string n = cstr(name);
    c_ngseti(n.data(), value);
}

void ngsetc(std::string_view name, std::string_view value) {
    Timed timed;
    std::string n = cstr(name), v = cstr(value);
    c_ngsetc(n.data(), v.data());
}

void guwk(int wkid, int regfl) {
    Timed timed;
    guwk_(&wkid, &regfl);
}

// ---- colours -----------------------------------------------------------------

void set_colour(int wkid, int index, float r, float g, float b) {
    Timed timed;
    gscr_(&wkid, &index, &r, &g, &b);
    if (recording()) {
        Event& e = add(Ev::colour);
        e.ival = index;
        e.r = r;
        e.g = g;
        e.b = b;
    }
}

int inquire_colour_realized(int wkid, int index, float& r, float& g, float& b) {
    Timed timed;
    int type = 1, err = 0;
    gqcr_(&wkid, &index, &type, &err, &r, &g, &b);
    return err;
}

// ---- primitives and attributes -------------------------------------------------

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
    if (recording()) {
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
    if (recording()) add_points(add(Ev::line), n, x, y);
}

void polymarker(int n, const float* x, const float* y) {
    Timed timed;
    gpm_(&n, const_cast<float*>(x), const_cast<float*>(y));
    if (recording()) {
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

void set_line_type(int type) {
    Timed timed;
    gsln_(&type);
}

void set_text_colour(int index) {
    Timed timed;
    gstxci_(&index);
}

void set_text_font(int font, int prec) {
    Timed timed;
    gstxfp_(&font, &prec);
}

void set_clip(int clsw) {
    Timed timed;
    gsclip_(&clsw);
}

void cell_array(float x1, float y1, float x2, float y2, int nx, int ny, const int* colia) {
    Timed timed;
    int isc = 1, isr = 1;
    gca_(&x1, &y1, &x2, &y2, &nx, &ny, &isc, &isr, &nx, &ny, const_cast<int*>(colia));
    if (recording()) {
        Event& e = add(Ev::cellarray);
        e.x = x1;
        e.y = y1;
        e.fx = x2;
        e.fy = y2;
        e.ival = nx;
        e.size = static_cast<float>(ny);
    }
}

}  // namespace ncar
