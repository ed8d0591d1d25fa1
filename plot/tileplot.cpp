// tileplot: draws records of an array file cell by cell on a map
// projection into a PostScript file, one page per record named in the
// parameter deck. The deck head names the input (and overlay) file, the
// region, the projection and its limits, the screen cells, the
// magnification, the sub-domain, the colour bar and the palette; then each
// frame names a record, its title, scale, interval and palette centre.
// Every value taken in is echoed on the log.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "blkin.h"
#include "colbar.h"
#include "colors.h"
#include "conrec.h"
#include "contur.h"
#include "cpmpxy_cell.h"
#include "extrct.h"
#include "fram.h"
#include "getdepth.h"
#include "horplt.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "mod_za.h"
#include "ncar.h"
#include "opngks.h"
#include "rt/array.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"
#include "tracks.h"

namespace {

using namespace mod_plot;
using rt::Array1;
using rt::Array2;
using rt::Bounds;
using rt::fixed_length;

constexpr int max_cells = 10000;  // screen cells across and up, at most
constexpr int in_unit = 14, over_unit = 15;

std::string trim(std::string_view s) { return std::string(rt::trim_right(s)); }

void log_flush() { rt::text_flush(6); }

// A message between blank lines, then an error stop.
[[noreturn]] void fail(std::initializer_list<rt::FmtArg> items) { rt::free_stop(6, items); }

// ------------------------------------------------------ program settings

std::string flnm, flnm2, flnmtr, region, proj, jlts;
bool ltrack = false, ltrack_xy = false;
TrackFile track;
int kover = 0, lpalet = 0;
float cenlon = 0, cenlat = 0, rotmap = 0;
float plm1[2] = {0, 0}, plm2[2] = {0, 0}, plm3[2] = {0, 0}, plm4[2] = {0, 0};
int iicell = 0, jjcell = 0, magnfy = 1, lalogr = 0, locbar = 0, kpalet = 0, maxpal = 0;
float lablon = 0, lablat = 0;
Array1<float> cntrs;
int iimag = 0, jjmag = 0;

// Label layout (user coordinates of the map).
float csb = -1.2f, csn = -0.9f;
float xplab = 0, yplab = 0, xlab0 = 0, ylab0 = 0, xlab1 = 0, ylab1 = 0, xlab2 = 0, ylab2 = 0;
bool region_label = true;  // the label point lies on the map
int ncount = 0;

// Work arrays, kept for the run. kcell holds the screen cell of every
// magnified point (the projection does not change from frame to frame).
Array2<float> work, plon_m, plat_m, ip_m, a_m, acell;
Array2<int> icell, lcell, kcell;

// The AREAS work space of the land fill.
constexpr int lama = 2000000, mcra = 100000, mnog = 10;
int iama[lama];
float xcra[mcra], ycra[mcra];
int iaai[mnog], iagi[mnog];

// ------------------------------------------------------------ deck head

std::string read_plain_line(const char* what) {
    std::string line;
    if (!rt::text_read(5, line)) rt::io_error(std::string("end of the parameter deck reading the ") + what);
    return line;
}

void read_environment() {
    flnm2 = fixed_length(rt::env_value("OVERLAY"), 240);
    const std::string over = trim(flnm2);
    if (over == "CONTOUR") {
        kover = 1;
        lpalet = 0;
    } else if (over == "CONTOUR_NL") {
        kover = 1;
        lpalet = -9;
    } else {
        flnm2 = fixed_length("NONE", 240);
        kover = 0;
    }
    rt::fmt_write(6, "(2a)", {"overlay  type: ", trim(flnm2)});
    log_flush();

    flnmtr = fixed_length(rt::env_value("TRACKS", 240), 240);
    ltrack = !trim(flnmtr).empty();
    if (ltrack) {
        rt::fmt_write(6, "(2a)", {"tracks   file: ", trim(flnmtr)});
        ltrack_xy = false;
    } else {
        flnmtr = fixed_length(rt::env_value("TRACKS_XY", 240), 240);
        ltrack = ltrack_xy = !trim(flnmtr).empty();
        if (ltrack_xy) rt::fmt_write(6, "(2a)", {"tracksxy file: ", trim(flnmtr)});
    }
    log_flush();
    // The track file is read once, now, and drawn on every frame from what
    // it holds: one that cannot be read stops the run before the first page.
    if (ltrack) track = tracks_read(trim(flnmtr));
}

// Bytes per magnified point held at once: its longitude, latitude, sea
// mask, field value and screen cell.
constexpr std::int64_t magnified_point_bytes = 4 * sizeof(float) + sizeof(int);

// The memory the magnified field may take: half of the machine's memory,
// and no more than the process's address-space and data limits.
std::int64_t magnified_memory_bound() {
    std::int64_t bound = INT64_MAX;
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && page > 0) bound = std::int64_t(pages) / 2 * page;
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit r{};
        if (::getrlimit(resource, &r) == 0 && r.rlim_cur != RLIM_INFINITY)
            bound = std::min(bound, std::int64_t(std::min<rlim_t>(r.rlim_cur, INT64_MAX)));
    }
    return bound;
}

// A magnified field the memory cannot hold stops the run before anything
// is allocated.
void magnified_memory_check(std::int64_t points) {
    const std::int64_t mib = 1 << 20;
    const std::int64_t need = points * magnified_point_bytes, bound = magnified_memory_bound();
    if (need <= bound) return;
    fail({"error - the magnified sub-domain of " + std::to_string(points) + " points needs " +
          std::to_string((need + mib - 1) / mib) + " MiB, more than the " + std::to_string(bound / mib) +
          " MiB it may take (half of the memory); magnfy =", magnfy});
}

constexpr std::string_view fmt_lon = "(\"blkinr: \",a6,\" =\",f12.3,\" degE\")";
constexpr std::string_view fmt_lat = "(\"blkinr: \",a6,\" =\",f12.3,\" degN\")";
constexpr std::string_view fmt_deg = "(\"blkinr: \",a6,\" =\",f12.3,\" deg\")";
constexpr std::string_view fmt_plain = "(\"blkinr: \",a6,\" =\",f12.3)";

void deck_head() {
    flnm = fixed_length(read_plain_line("input file name"), 240);
    rt::fmt_write(6, "(2a)", {"input    file: ", trim(flnm)});
    log_flush();
    if (kover == 1) {
        flnm2 = fixed_length(read_plain_line("overlay file name"), 240);
        rt::fmt_write(6, "(2a)", {"overlay  file: ", trim(flnm2)});
        log_flush();
        if (flnm == flnm2) fail({"error - flnm == flnm2 not allowed"});
    }
    region = fixed_length(read_plain_line("region name"), 8);
    rt::fmt_write(6, "(2a)", {"       region: ", region});
    log_flush();
    proj = fixed_length(read_plain_line("projection code"), 2);
    rt::fmt_write(6, "(2a)", {"         proj: ", proj});
    log_flush();
    blkinr(cenlon, "cenlon", fmt_lon);
    blkinr(cenlat, "cenlat", fmt_lat);
    blkinr(rotmap, "rotmap", fmt_deg);
    jlts = fixed_length(read_plain_line("limits code"), 2);
    rt::fmt_write(6, "(2a)", {"         jlts: ", jlts});
    log_flush();
    blkinr(plm1[0], "plm1  ", fmt_plain);
    blkinr(plm2[0], "plm2  ", fmt_plain);
    blkinr(plm3[0], "plm3  ", fmt_plain);
    blkinr(plm4[0], "plm4  ", fmt_plain);

    blkini(iicell, "iicell");
    blkini(jjcell, "jjcell");
    if (iicell < 1 || iicell > max_cells || jjcell < 1 || jjcell > max_cells)
        fail({"error - iicell and jjcell must be 1 to", max_cells, ", iicell,jjcell =", iicell, jjcell});

    // The three head shapes: lalogr at once (whole grid, no magnification),
    // magnfy then lalogr (whole grid), or magnfy and the sub-domain.
    int value = 0, which = 0, idmp = 0, jdmp = 0;
    bool whole = true;
    blkini2(value, which, "magnfy", "lalogr");
    if (which == 2) {
        lalogr = value;
        magnfy = 1;
    } else {
        magnfy = value;
        blkini2(value, which, "iorign", "lalogr");
        if (which == 2) {
            lalogr = value;
        } else {
            whole = false;
            iorign = value;
            blkini(jorign, "jorign");
            blkini(idmp, "idmp  ");
            blkini(jdmp, "jdmp  ");
            blkini(lalogr, "lalogr");
        }
    }
    if (whole) {
        iorign = jorign = 1;
        ii = mod_xc::idm;
        jj = mod_xc::jdm;
    } else {
        if (idmp < 0 || jdmp < 0) fail({"error - idmp and jdmp must not be negative, idmp,jdmp =", idmp, jdmp});
        ii = idmp == 0 ? mod_xc::idm : idmp;
        jj = jdmp == 0 ? mod_xc::jdm : jdmp;
    }
    if (magnfy < 1) fail({"error - magnfy must be at least 1, magnfy =", magnfy});
    if (iorign < 1 || jorign < 1) fail({"error - [ij]orign must be positive"});
    // One extra column and row: the periodic wrap and the top-edge fold
    // supply them for the whole grid.
    const std::int64_t ni = std::int64_t(ii) + 1, nj = std::int64_t(jj) + 1;
    if (mod_xc::jdm > 6 && jorign + nj - 1 > 2 * std::int64_t(mod_xc::jdm) - 2)
        fail({"error - the sub-domain reaches beyond the top-edge fold, jorign+jj-1 =", jorign + nj - 1});
    // The magnified grid is indexed with 32-bit integers: each factor is
    // checked before the product is formed.
    const std::int64_t nim = (ni - 1) * magnfy + 1, njm = (nj - 1) * magnfy + 1;
    if (ni > INT32_MAX || nj > INT32_MAX || nim > INT32_MAX || njm > INT32_MAX || nim * njm > INT32_MAX)
        fail({"error - the magnified sub-domain is too large, (ii-1)*magnfy+1,(jj-1)*magnfy+1 =", nim, njm});
    magnified_memory_check(nim * njm);
    ii = static_cast<int>(ni);
    jj = static_cast<int>(nj);
    iimag = static_cast<int>(nim);
    jjmag = static_cast<int>(njm);

    blkinr(lablon, "lablon", fmt_lon);
    blkinr(lablat, "lablat", fmt_lat);
    blkini(locbar, "locbar");
    if (locbar != 0 && locbar != 10 && locbar != 20)
        fail({"error - unknown locbar =", locbar, " (0 none, 10 right, 20 below)"});
    blkini(kpalet, "kpalet");
    perframe.nperfr = 1;
    perframe.locbar = locbar;
    if (kpalet < 2 || kpalet > maxpal) fail({"error - illegal kpalet"});
    if (cntrs(kpalet) < 1.0f)
        fail({"error - palette", kpalet, " has no colours (PALETTE unset, blank or an empty file)"});
}

// ------------------------------------------------------------- set-up

void maptrn_c(float lat, float lon, float* x, float* y) { ncar::maptrn(lat, lon, *x, *y); }

// The sub-domain's rows beyond the grid's top row come from the fold
// across the top edge, its columns beyond the last column from the
// periodic wrap. On a grid that has no real fold (or does not close in i)
// these are no data: the reversed (or far) points would carry their values
// to interpolated places across the map. A seam is real when each point
// beyond it lies next to the last point inside, at most twice as far as
// the spacing before it.
float gap(int i0, int j0, int i1, int j1) {
    // Angle between the two points on the sphere (degrees).
    auto unit = [](int i, int j, double v[3]) {
        const double lo = double(plon(i, j)) * M_PI / 180.0, la = double(plat(i, j)) * M_PI / 180.0;
        v[0] = std::cos(la) * std::cos(lo);
        v[1] = std::cos(la) * std::sin(lo);
        v[2] = std::sin(la);
    };
    double a[3], b[3];
    unit(i0, j0, a);
    unit(i1, j1, b);
    const double c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    return static_cast<float>(std::acos(std::clamp(c, -1.0, 1.0)) * 180.0 / M_PI);
}

bool seam_is_real(bool rows, int first) {
    if (first < 3) return true;  // nothing inside to compare with
    const int n = rows ? ii : jj;
    for (int k = 1; k <= n; ++k) {
        const float beyond = rows ? gap(k, first, k, first - 1) : gap(first, k, first - 1, k);
        const float inside = rows ? gap(k, first - 1, k, first - 2) : gap(first - 1, k, first - 2, k);
        if (!(beyond <= 2.0f * inside + 1.0e-4f)) return false;
    }
    return true;
}

// The last sub-domain column and row that hold data.
int ii_data = 0, jj_data = 0;

void data_extent() {
    ii_data = ii;
    jj_data = jj;
    const std::int64_t cf = std::int64_t(mod_xc::idm) - iorign + 2;  // first wrapped column
    const std::int64_t rf = std::int64_t(mod_xc::jdm) - jorign + 2;  // first folded row
    if (cf <= ii && !seam_is_real(false, static_cast<int>(cf))) ii_data = static_cast<int>(cf) - 1;
    if (mod_xc::jdm > 6 && rf <= jj && !seam_is_real(true, static_cast<int>(rf))) jj_data = static_cast<int>(rf) - 1;
    if (ii_data < ii)
        rt::text_write(6, " grid not periodic: the sub-domain's columns beyond i = " + std::to_string(ii_data) +
                              " are no data");
    if (jj_data < jj)
        rt::text_write(6, " grid without a top-edge fold: the sub-domain's rows beyond j = " + std::to_string(jj_data) +
                              " are no data");
    log_flush();
}

// The sub-domain's grid, bathymetry and sea mask; the grid and the mask
// magnified once for the run.
void grid_setup() {
    plot_alloc_field();
    work.alloc(mod_xc::idm, mod_xc::jdm);
    Array2<float> wksr(ii, jj);
    plon_m.alloc(iimag, jjmag);
    plat_m.alloc(iimag, jjmag);
    ip_m.alloc(iimag, jjmag);
    dpthfil = "regional.depth";
    getdepth(work);
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            const bool sea = depths(i, j) > 0.0f;
            ip(i, j) = sea ? 1 : 0;
            wksr(i, j) = sea ? 1.0f : rt::spval;
        }
    field_magnify(plon.data(), ii, jj, plon_m.data(), iimag, jjmag, magnfy, true);
    field_magnify(plat.data(), ii, jj, plat_m.data(), iimag, jjmag, magnfy);
    field_magnify(wksr.data(), ii, jj, ip_m.data(), iimag, jjmag, magnfy);
    data_extent();
    acell.alloc(iicell, jjcell);
    icell.alloc(iicell, jjcell);
    lcell.alloc(iicell, jjcell);
    a_m.alloc(iimag, jjmag);
}

// NCAR Graphics' errors during the map set-up are recovered and end the run
// as an error (left alone, its fatal errors end the process with status
// 0). Each EZMAP call is checked at once, so that the first error is the
// one named, before a later call reports it as uncleared.
void map_errors_check() {
    int nerr = 0;
    if (ncar::nerro(nerr) != 0) {
        rt::text_write(6, "");
        rt::fmt_write(6, "(2a)", {"error - map set-up: ", ncar::semess(0)});
        rt::text_write(6, "");
        ncar::errof();
        log_flush();
        rt::stop();
    }
}

void map_setup() {
    // Colour table: the earth colours, then the palette.
    colopt.ipalet = kpalet;
    colopt.nbase = 0;
    colopt.ibase.fill(0);
    colors(0);
    ncar::set_clip(0);

    if (locbar == 10)
        ncar::mappos(0.15f, 0.85f, 0.05f, 0.95f);
    else if (locbar == 20)
        ncar::mappos(0.05f, 0.95f, 0.15f, 0.85f);
    else
        ncar::mappos(0.05f, 0.95f, 0.05f, 0.95f);

    int irold = 0;
    ncar::entsr(irold, 1);
    if (proj == "ST" || jlts == "AN") ncar::mapsti("EL", 1);
    ncar::maproj(proj, cenlat, cenlon, rotmap);
    map_errors_check();
    ncar::mapset(jlts, plm1, plm2, plm3, plm4);
    map_errors_check();
    ncar::mapsti("LA", 0);
    ncar::mapsti("PE", 0);
    ncar::mapsti("GR", lalogr);
    map_errors_check();
    int ibits[16];
    std::fill(ibits, ibits + 16, 1);
    ncar::mapsti("DA", ipkbts(ibits, 16));
    ncar::mapint();
    map_errors_check();
    ncar::entsr(irold, irold);

    csb = -1.2f;
    csn = -0.9f;
    const ncar::Mapping m = ncar::getset();
    rt::free_write(6, {"xa,xb,ya,yb = ", m.vl, m.vr, m.vb, m.vt});
    log_flush();
    xplab = ncar::cfux(0.5f);
    yplab = ncar::cfuy(m.vt + 0.027f);
    float x = 0, y = 0;
    ncar::maptra(lablat, lablon, x, y);
    // A point the projection cannot show (MAPTRA gives 1e12) has no place
    // for the texts beside the map.
    region_label = x < 1.0e11f;
    if (!region_label) {
        rt::free_write(6, {"warning - the region label point is not on the map, lablon,lablat =", lablon, lablat,
                           "; no region, interval and range texts"});
        log_flush();
    }
    xlab0 = xlab1 = xlab2 = x;
    ylab0 = y;
    if (region_label) {
        ylab1 = ncar::cfuy(ncar::cufy(y) - 0.027f);
        ylab2 = ncar::cfuy(ncar::cufy(y) - 0.054f);
    }
}

// The screen cell of every magnified point, once: the projection and the
// cell layout are the same for every frame.
void project_points() {
    const ncar::Mapping m = ncar::getset();
    const std::int64_t n = std::int64_t(iimag) * jjmag;
    kcell.alloc(iimag, jjmag);
    const float* lon = plon_m.data();
    const float* lat = plat_m.data();
    int* cell = kcell.data();
    // Magnified points beyond the last column and row with data belong to
    // no cell.
    const std::int64_t im_last = std::int64_t(ii_data - 1) * magnfy + 1;
    const std::int64_t jm_last = std::int64_t(jj_data - 1) * magnfy + 1;
    for (std::int64_t k = 0; k < n; ++k) {
        if (k % iimag >= im_last || k / iimag >= jm_last) {
            cell[k] = -1;
            continue;
        }
        float x = 0, y = 0;
        ncar::maptra(lat[k], lon[k], x, y);
        if (!(x < 1.0e11f)) {  // not visible in the projection
            cell[k] = -1;
            continue;
        }
        // CUFX, CUFY of the map's linear mapping.
        const float fx = m.vl + (x - m.wl) / (m.wr - m.wl) * (m.vr - m.vl);
        const float fy = m.vb + (y - m.wb) / (m.wt - m.wb) * (m.vt - m.vb);
        cell[k] = cell_of(fx, fy, iicell, jjcell);
    }
    plon_m.dealloc();
    plat_m.dealloc();
}

void open_files() {
    mod_za::zaiopf(trim(flnm), "old", in_unit);
    if (kover == 1) {
        mod_za::zaiopf(trim(flnm2), "old", over_unit);
        plot_init_celloverlay(maptrn_c);
    }
}

// ------------------------------------------------------------- frames

const std::string fmt_frame_r = "(\"blkinr: \",a6,\" =\",1pe12.3)";

// A record number of an array I/O unit: positive names a record, negative
// ends the run; 0 names nothing, and a number past the end of the file
// stops at once (before the frame is begun).
int read_record_number(std::string_view name, int unit) {
    int n = 0;
    blkini(n, name);
    if (n == 0)
        fail({"error - " + trim(name) + " = 0: records are numbered from 1 (a negative number ends the run)"});
    const std::int64_t nrecs = mod_za::zaiocn(unit);
    if (nrecs >= 0 && n > nrecs)
        fail({"error - " + trim(name) + " = " + std::to_string(n) + " is past the end of " +
              trim(unit == in_unit ? flnm : flnm2) + ", which holds " + std::to_string(nrecs) + " records"});
    return n;
}

// Record nrec of an array I/O unit into field: forward from the last
// record read, or from the start again.
void read_record(int unit, int nrec, int& nold) {
    if (nrec <= nold) {
        mod_za::zaiorw(unit);
        nold = 0;
    }
    for (int k = nold + 1; k < nrec; ++k) mod_za::zaiosk(unit);
    float hmin = 0, hmax = 0;
    mod_za::zaiord(work.data(), nullptr, false, hmin, hmax, unit);
    extrct_p(work.data(), mod_xc::idm, mod_xc::jdm, iorign, jorign, field.data(), ii, jj);
    nold = nrec;
}

void mismatch_warning(int ibads, int ibadl) {
    if (ibads == 0) return;
    rt::text_write(6, "");
    rt::free_write(6, {"warning - wrong bathymetry for this field"});
    rt::free_write(6, {"number of topo sea  mismatches = ", ibads});
    rt::free_write(6, {"number of topo land mismatches = ", ibadl});
    rt::text_write(6, "");
    log_flush();
}

// Land and missing sea values become the data void (a value that is not a
// number is missing too); sea values are scaled.
void mark_field(float qscale) {
    int ibads = 0, ibadl = 0;
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            float& v = field(i, j);
            if (ip(i, j) == 1) {
                if (v >= rt::spval_half || !std::isfinite(v)) {
                    v = rt::spval;
                    ++ibads;
                } else {
                    v *= qscale;
                    if (!std::isfinite(v)) {
                        v = rt::spval;
                        ++ibads;
                    }
                }
            } else {
                if (v < rt::spval_half) ++ibadl;
                v = rt::spval;
            }
        }
    mismatch_warning(ibads, ibadl);
}

// The interval and range texts: decimals by the size of the interval.
void label_texts(float qq, std::string& t1, std::string& t2) {
    const char* f1 = "(f8.1)";
    const char* f2 = "(f8.0)";
    if (qq < 0.005f) {
        f1 = "(f8.4)";
        f2 = "(f8.3)";
    } else if (qq < 0.05f) {
        f1 = "(f8.3)";
        f2 = "(f8.2)";
    } else if (qq < 0.5f) {
        f1 = "(f8.2)";
        f2 = "(f8.1)";
    }
    const std::string text1 = rt::fmt_string(f1, {qq});
    const std::string text2 = rt::fmt_string(f2, {conrng.amn});
    const std::string text3 = rt::fmt_string(f2, {conrng.amx});
    t1 = trim(fixed_length("ci " + std::string(rt::trim_left(text1)), 20));
    t2 = trim(fixed_length(trim(rt::trim_left(text2)) + " to " + std::string(rt::trim_left(text3)), 20));
}

void draw_cells(float qq, float qqmn) {
    field_magnify(field.data(), ii, jj, a_m.data(), iimag, jjmag, magnfy);
    CellPalette pal;
    pal.qqmn = qqmn;
    pal.qq = qq;
    pal.ncolours = cntrs(kpalet);
    pal.ibase1 = colopt.ibase(1, colopt.ipalet);
    cell_colours(a_m.data(), ip_m.data(), kcell.data(), std::int64_t(iimag) * jjmag, iicell, jjcell, pal,
                 acell.data(), icell.data(), lcell.data(), conrng.amn, conrng.amx);
    rt::free_write(6, {"field = ", conrng.amn, conrng.amx, qq});
    ncar::cell_array(ncar::cfux(0.05f), ncar::cfuy(0.05f), ncar::cfux(0.95f), ncar::cfuy(0.95f), iicell, jjcell,
                     icell.data());
}

void draw_land() {
    ncar::arinam(iama, lama);
    ncar::mdlnam("Earth..3", 1, iama);
    ncar::arscam(iama, xcra, ycra, mcra, iaai, iagi, mnog, color_land);
    ncar::mdlndr("Earth..3", 1);
    ncar::mdplbl();
    ncar::mdpgrd();
}

void draw_texts(const std::string& plabel, float qq) {
    rt::fmt_write(6, "(2a)", {" now plotting: ", trim(plabel)});
    log_flush();
    if (!trim(plabel).empty()) ncar::pcloqu(xplab, yplab, trim(plabel), -1.5f, 0.0f, 0.0f);
    if (!region_label) return;
    ncar::pcloqu(xlab0, ylab0, region, csb, 0.0f, 0.0f);
    std::string t1, t2;
    label_texts(qq, t1, t2);
    ncar::pcloqu(xlab1, ylab1, t1, csn, 0.0f, 0.0f);
    ncar::pcloqu(xlab2, ylab2, t2, csn, 0.0f, 0.0f);
}

void draw_colour_bar(float qqmn, float qqmx, float qq) {
    const ncar::Mapping m = ncar::getset();
    if (locbar == 10)
        colbar(m.vr + 0.04f, m.vr + 0.12f, m.vb, m.vt, qqmn, qqmx, qq);
    else if (locbar == 20)
        colbar(m.vl, m.vr, m.vb - 0.12f, m.vb - 0.04f, qqmn, qqmx, qq);
}

// The contour overlay of record nrec2 of the overlay file.
void draw_overlay(int nrec2, int& nold2) {
    read_record(over_unit, nrec2, nold2);
    float qqin = 0;
    blkinr(qqin, "qq2   ", fmt_frame_r);
    int ibads = 0, ibadl = 0;
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            float& v = field(i, j);
            if (ip(i, j) == 1) {
                if (v > rt::spval_half || !std::isfinite(v)) {
                    v = rt::flag;
                    ++ibads;
                }
            } else {
                if (v < rt::spval_half) ++ibadl;
                v = rt::flag;
            }
        }
    mismatch_warning(ibads, ibadl);
    float qq = contur(field.data(), ii, ii1, jj1);
    if (qqin != 0.0f) qq = qqin;
    rt::free_write(6, {"overlay = ", conrng.amn, conrng.amx, qq});
    colopt.ipalet = lpalet;
    const int imap = ncar::cpgeti("MAP - MAPPING FUNCTION");
    // The mapping gives points off the map the out-of-range value: the
    // lines end at the map's edge.
    const float orv = ncar::cpgetr("ORV - OUT-OF-RANGE VALUE");
    ncar::cpseti("MAP - MAPPING FUNCTION", 4);
    ncar::cpsetr("ORV - OUT-OF-RANGE VALUE", out_of_range);
    const int pic = ncar::cpgeti("PIC - POINT INTERPOLATION FLAG FOR CONTOURS");
    ncar::cpseti("PIC - POINT INTERPOLATION FLAG FOR CONTOURS", -16);
    conrec(field.data(), ii, ii1, jj1, 0.0f, 0.0f, qq, 1, -1, 0);
    ncar::cpseti("PIC - POINT INTERPOLATION FLAG FOR CONTOURS", pic);
    ncar::cpsetr("ORV - OUT-OF-RANGE VALUE", orv);
    ncar::cpseti("MAP - MAPPING FUNCTION", imap);
}

void frames() {
    int nold = 0, nold2 = 0;
    int nrec = read_record_number("nrec  ", in_unit);
    while (nrec >= 0) {
        int nrec2 = 0;
        if (kover == 1) {
            nrec2 = read_record_number("nrec2 ", over_unit);
            if (nrec2 < 0) fail({"error - nrec2 must be positive, nrec2 =", nrec2});
        }
        read_record(in_unit, nrec, nold);
        const std::string plabel = fixed_length(read_plain_line("frame title"), 80);
        float qscale = 0, qqin = 0, qqc = 0;
        blkinr(qscale, "qscale", fmt_frame_r);
        blkinr(qqin, "qq    ", fmt_frame_r);
        blkinr(qqc, "center", fmt_frame_r);
        if (qqin > 0.0f) {
            mark_field(qscale);
            const float qq = qqin;
            colopt.ipalet = kpalet;
            const float half = qqin * 0.5f * cntrs(kpalet);
            const float qqmx = qqc + half, qqmn = qqc - half;
            draw_cells(qq, qqmn);
            draw_land();
            draw_texts(plabel, qq);
            draw_colour_bar(qqmn, qqmx, qq);
            if (kover == 1) draw_overlay(nrec2, nold2);
            if (ltrack) tracks_cell(plon.data(), plat.data(), ii, jj, ltrack_xy, track);
            fram(ncount);
        }
        nrec = read_record_number("nrec  ", in_unit);
    }
}

}  // namespace

int main() {
    cellplot_build = true;
    mod_xc::xcspmd();
    mod_za::zaiost();
    linepr.lp = 6;
    cntrs.alloc(Bounds(-2, 99));
    colors_no(cntrs, maxpal);
    read_environment();
    deck_head();
    grid_setup();
    opngks();
    map_setup();
    project_points();
    open_files();
    frames();
    // CLSGKS through the workstation's closer, which checks the output file.
    rt::close_graphics();
    rt::stop_success("(normal)");
}
