// Track files drawn over a picture: polylines, markers and short texts.
//
// A track file is read line by line (unit 98); a line is a separator
// (blanks or tabs only, "#...", ">>>" marker type, "+++" line colour, ">+>" marker
// colour, "***" text) or a data line holding two numbers: x, y in grid
// coordinates (lxy true) or longitude, latitude. Settings come from the
// environment (TRACKS_XEDGE, TRACKS_YEDGE, TRACKS_PLTHICK, TRACKS_PLCOLOR,
// TRACKS_PMCOLOR, TRACKS_TXCOLOR, TRACKS_TXTSIZE).
//
// In the cell plot program's build (cellplot_build, colors.h), both tracks
// and tracks_cell keep the older grammar: only TRACKS_PLTHICK,
// TRACKS_PLCOLOR and TRACKS_PMCOLOR are read, there is no ">+>" line and no
// edge margin, texts are drawn at size -0.8 in the current text colour.
//
// plon, plat: (idm, jdm), column-major, longitude and latitude of the grid
// points in degrees.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a track file holds: its name and its lines, each cut or padded to
// 240 characters. A program reads its track file once and draws every
// picture from what it holds, so that a pipe or a FIFO draws what a plain
// file draws.
struct TrackFile {
    std::string name;
    std::vector<std::string> lines;
};

// Checks the TRACKS_* settings the drawing reads, only reading them: one
// that cannot be read or lies out of its range stops the run (the colour
// warnings come with each drawing). A program runs it where it learns that
// it draws tracks, at start-up, before the track file is first read.
void tracks_check_settings();

// Reads the whole track file flnm once, and checks every line as the
// drawing reads them: a file that cannot be opened or read, a data line
// whose position cannot be read, or a marker or colour line whose number
// cannot be read stops the run before anything is drawn from it. A "+++"
// line followed by a single data line is the text drawn at that point, not
// a number.
TrackFile tracks_read(std::string_view flnm);

// Over a map panel whose window is in grid coordinates. On a periodic grid
// a polyline between points more than half the grid apart crosses the
// seam: it is drawn to the map's edge and on from the other edge.
void tracks(const float* plon, const float* plat, int idm, int jdm, bool lxy, const TrackFile& file);
// Over a map projection: positions are mapped with MAPTRA, polylines drawn
// with MAPIT (broken where they cross the map's edge).
void tracks_cell(const float* plon, const float* plat, int idm, int jdm, bool lxy, const TrackFile& file);

// Bilinear longitude and latitude at the fractional grid position (xp, yp).
// The four corner longitudes are unwrapped relative to the first corner, so
// that cells across the +-180 seam interpolate in place.
void xy2lonlat(const float* plon, const float* plat, int idm, int jdm, float xp, float yp,
               float& xlon, float& ylat);

// The grid is periodic in i (column idm is next to column 1): its
// longitudes span more than 350 degrees and in every row column idm lies
// nearer to column 1 than column 3 does.
bool grid_periodic(const float* plon, int idm, int jdm);

// Fractional grid position (x, y) of the longitude and latitude (xp, yp),
// or 0, 0 when the target is not on the grid. Keeps per-row latitude
// ranges, sized from the grid and built at the first call (again when
// another grid is passed), and the last nearest point between calls.
void lonlat2xy(const float* plon, const float* plat, int idm, int jdm, float xp, float yp,
               float& x, float& y);

// Named shared record from lonlat2xy to its misfit routines: for the
// neighbourhood point (ii, jj), ii, jj = 0..2 (ii along i), longitude minus
// target (wrapped into -180..180) and latitude minus target; a[ii][jj].
struct Zaecnb {
    double a[3][3] = {};
    double b[3][3] = {};
};
inline Zaecnb zaecnb;

// Nonlinear conjugate-gradient minimiser with periodic restarts and a line
// search by cubic interpolation. x(n): start in, best point out; ee: the
// value there; it: iterations done, -1 on failure; step: first trial step
// (automatic when not positive), the last accepted step on return; tt: stop
// when the value is at most tt; limit: iterations at most; m: iterations
// between restarts; w: work of n*3 values.
using CgValue = double (*)(const double* x);
using CgGradient = void (*)(double* g, const double* x);
using CgBoth = void (*)(double& f, double* g, const double* x);
using CgPrecond = void (*)(double* y, const double* z);
void cg(double* x, double& ee, int& it, double& step, double tt, int limit, int n, int m,
        CgValue value, CgGradient gradient, CgBoth both, CgPrecond precond, double* w);

// The locator's routines handed to cg (x(2): position in the neighbourhood).
void ztecnb(double& f, double* g, const double* x);
double ztecnf(const double* x);
void ztecng(double* g, const double* x);
void ztecnp(double* y, const double* z);
