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
#include "mod_plot.h"
#include "mod_xc.h"
#include "mod_za.h"
#include "ncar.h"
#include "opngks.h"
#include "program_io.h"
#include "rt/array.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "records.h"
#include "rt/units.h"
#include "tracks.h"

namespace {

using namespace mod_plot;
using rt::Array1;
using rt::Array2;
using rt::Bounds;
using rt::fixed_length;
using program_io::fail;
using program_io::log_flush;
using program_io::read_plain_line;
using program_io::trim;

constexpr int max_cells = 10000;  // screen cells across and up, at most
constexpr int in_unit = 14, over_unit = 15;

// ------------------------------------------------------ program settings

// What the environment and the deck head set, fixed for the run.
struct Settings {
    std::string flnm, flnm2, region, proj, jlts;  // input and overlay files, region, projection, limits
    int kover = 0, lpalet = 0;                    // contour overlay (1) and its palette
    program_io::TrackSettings tracks;
    float cenlon = 0, cenlat = 0, rotmap = 0;
    float plm1[2] = {0, 0}, plm2[2] = {0, 0}, plm3[2] = {0, 0}, plm4[2] = {0, 0};
    int iicell = 0, jjcell = 0, magnfy = 1, lalogr = 0, locbar = 0, kpalet = 0;
    float lablon = 0, lablat = 0;
    Array1<float> cntrs;  // palette sizes
    int maxpal = 0;
    int iimag = 0, jjmag = 0;  // the magnified sub-domain
};

// Label layout (user coordinates of the map).
struct Labels {
    float csb = -1.2f, csn = -0.9f;
    float xplab = 0, yplab = 0, xlab0 = 0, ylab0 = 0, xlab1 = 0, ylab1 = 0, xlab2 = 0, ylab2 = 0;
    bool region_label = true;  // the label point lies on the map
};

// Work arrays, kept for the run. kcell holds the screen cell of every
// magnified point (the projection does not change from frame to frame).
struct Cells {
    Array2<float> work, plon_m, plat_m, ip_m, a_m, acell;
    Array2<int> icell, lcell, kcell;
    int ii_data = 0, jj_data = 0;  // the last sub-domain column and row that hold data
};

// The AREAS work space of the land fill, kept for the run (too large for
// the stack).
constexpr int lama = 2000000, mcra = 100000, mnog = 10;
int iama[lama];
float xcra[mcra], ycra[mcra];
int iaai[mnog], iagi[mnog];

// ------------------------------------------------------------ deck head

void read_environment(Settings& st) {
    st.flnm2 = fixed_length(rt::env_value("OVERLAY"), 240);
    const std::string over = trim(st.flnm2);
    if (over == "CONTOUR") {
        st.kover = 1;
        st.lpalet = 0;
    } else if (over == "CONTOUR_NL") {
        st.kover = 1;
        st.lpalet = -9;
    } else {
        st.flnm2 = fixed_length("NONE", 240);
        st.kover = 0;
    }
    rt::fmt_write(6, "(2a)", {"overlay  type: ", trim(st.flnm2)});
    log_flush();
    // The track file is read once, now, and drawn on every frame from what
    // it holds: one that cannot be read stops the run before the first page.
    st.tracks = program_io::read_track_settings();
    if (st.tracks.ltrack) program_io::track_file(st.tracks);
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
void magnified_memory_check(std::int64_t points, int magnfy) {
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

void deck_head(Settings& st) {
    st.flnm = fixed_length(read_plain_line("input file name"), 240);
    rt::fmt_write(6, "(2a)", {"input    file: ", trim(st.flnm)});
    log_flush();
    if (st.kover == 1) {
        st.flnm2 = fixed_length(read_plain_line("overlay file name"), 240);
        rt::fmt_write(6, "(2a)", {"overlay  file: ", trim(st.flnm2)});
        log_flush();
        if (st.flnm == st.flnm2) fail({"error - flnm == flnm2 not allowed"});
    }
    st.region = fixed_length(read_plain_line("region name"), 8);
    rt::fmt_write(6, "(2a)", {"       region: ", st.region});
    log_flush();
    st.proj = fixed_length(read_plain_line("projection code"), 2);
    rt::fmt_write(6, "(2a)", {"         proj: ", st.proj});
    log_flush();
    blkinr(st.cenlon, "cenlon", fmt_lon);
    blkinr(st.cenlat, "cenlat", fmt_lat);
    blkinr(st.rotmap, "rotmap", fmt_deg);
    st.jlts = fixed_length(read_plain_line("limits code"), 2);
    rt::fmt_write(6, "(2a)", {"         jlts: ", st.jlts});
    log_flush();
    blkinr(st.plm1[0], "plm1  ", fmt_plain);
    blkinr(st.plm2[0], "plm2  ", fmt_plain);
    blkinr(st.plm3[0], "plm3  ", fmt_plain);
    blkinr(st.plm4[0], "plm4  ", fmt_plain);

    blkini(st.iicell, "iicell");
    blkini(st.jjcell, "jjcell");
    if (st.iicell < 1 || st.iicell > max_cells || st.jjcell < 1 || st.jjcell > max_cells)
        fail({"error - iicell and jjcell must be 1 to", max_cells, ", iicell,jjcell =", st.iicell, st.jjcell});

    // The three head shapes: lalogr at once (whole grid, no magnification),
    // magnfy then lalogr (whole grid), or magnfy and the sub-domain.
    int value = 0, which = 0, idmp = 0, jdmp = 0;
    bool whole = true;
    blkini2(value, which, "magnfy", "lalogr");
    if (which == 2) {
        st.lalogr = value;
        st.magnfy = 1;
    } else {
        st.magnfy = value;
        blkini2(value, which, "iorign", "lalogr");
        if (which == 2) {
            st.lalogr = value;
        } else {
            whole = false;
            iorign = value;
            blkini(jorign, "jorign");
            blkini(idmp, "idmp  ");
            blkini(jdmp, "jdmp  ");
            blkini(st.lalogr, "lalogr");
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
    if (st.magnfy < 1) fail({"error - magnfy must be at least 1, magnfy =", st.magnfy});
    if (iorign < 1 || jorign < 1) fail({"error - [ij]orign must be positive"});
    // One extra column and row: the periodic wrap and the top-edge fold
    // supply them for the whole grid.
    const std::int64_t ni = std::int64_t(ii) + 1, nj = std::int64_t(jj) + 1;
    if (mod_xc::jdm > 6 && jorign + nj - 1 > 2 * std::int64_t(mod_xc::jdm) - 2)
        fail({"error - the sub-domain reaches beyond the top-edge fold, jorign+jj-1 =", jorign + nj - 1});
    // The magnified grid is indexed with 32-bit integers: each factor is
    // checked before the product is formed.
    const std::int64_t nim = (ni - 1) * st.magnfy + 1, njm = (nj - 1) * st.magnfy + 1;
    if (ni > INT32_MAX || nj > INT32_MAX || nim > INT32_MAX || njm > INT32_MAX || nim * njm > INT32_MAX)
        fail({"error - the magnified sub-domain is too large, (ii-1)*magnfy+1,(jj-1)*magnfy+1 =", nim, njm});
    magnified_memory_check(nim * njm, st.magnfy);
    ii = static_cast<int>(ni);
    jj = static_cast<int>(nj);
    st.iimag = static_cast<int>(nim);
    st.jjmag = static_cast<int>(njm);

    blkinr(st.lablon, "lablon", fmt_lon);
    blkinr(st.lablat, "lablat", fmt_lat);
    blkini(st.locbar, "locbar");
    if (st.locbar != 0 && st.locbar != 10 && st.locbar != 20)
        fail({"error - unknown locbar =", st.locbar, " (0 none, 10 right, 20 below)"});
    blkini(st.kpalet, "kpalet");
    perframe.nperfr = 1;
    perframe.locbar = st.locbar;
    if (st.kpalet < 2 || st.kpalet > st.maxpal) fail({"error - illegal kpalet"});
    if (st.cntrs(st.kpalet) < 1.0f)
        fail({"error - palette", st.kpalet, " has no colours (PALETTE unset, blank or an empty file)"});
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

void data_extent(Cells& c) {
    c.ii_data = ii;
    c.jj_data = jj;
    const std::int64_t cf = std::int64_t(mod_xc::idm) - iorign + 2;  // first wrapped column
    const std::int64_t rf = std::int64_t(mod_xc::jdm) - jorign + 2;  // first folded row
    if (cf <= ii && !seam_is_real(false, static_cast<int>(cf))) c.ii_data = static_cast<int>(cf) - 1;
    if (mod_xc::jdm > 6 && rf <= jj && !seam_is_real(true, static_cast<int>(rf))) c.jj_data = static_cast<int>(rf) - 1;
    if (c.ii_data < ii)
        rt::text_write(6, " grid not periodic: the sub-domain's columns beyond i = " + std::to_string(c.ii_data) +
                              " are no data");
    if (c.jj_data < jj)
        rt::text_write(6, " grid without a top-edge fold: the sub-domain's rows beyond j = " + std::to_string(c.jj_data) +
                              " are no data");
    log_flush();
}

// The sub-domain's grid, bathymetry and sea mask; the grid and the mask
// magnified once for the run.
void grid_setup(const Settings& st, Cells& c) {
    plot_alloc_field();
    c.work.alloc(mod_xc::idm, mod_xc::jdm);
    Array2<float> wksr(ii, jj);
    c.plon_m.alloc(st.iimag, st.jjmag);
    c.plat_m.alloc(st.iimag, st.jjmag);
    c.ip_m.alloc(st.iimag, st.jjmag);
    dpthfil = "regional.depth";
    getdepth(c.work);
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            const bool sea = depths(i, j) > 0.0f;
            ip(i, j) = sea ? 1 : 0;
            wksr(i, j) = sea ? 1.0f : rt::spval;
        }
    field_magnify(plon.data(), ii, jj, c.plon_m.data(), st.iimag, st.jjmag, st.magnfy, true);
    field_magnify(plat.data(), ii, jj, c.plat_m.data(), st.iimag, st.jjmag, st.magnfy);
    field_magnify(wksr.data(), ii, jj, c.ip_m.data(), st.iimag, st.jjmag, st.magnfy);
    data_extent(c);
    c.acell.alloc(st.iicell, st.jjcell);
    c.icell.alloc(st.iicell, st.jjcell);
    c.lcell.alloc(st.iicell, st.jjcell);
    c.a_m.alloc(st.iimag, st.jjmag);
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

Labels map_setup(const Settings& st) {
    // Colour table: the earth colours, then the palette.
    colopt.nbase = 0;
    colopt.ibase.fill(0);
    colors(0, st.kpalet);
    ncar::set_clip(0);

    if (st.locbar == 10)
        ncar::mappos(0.15f, 0.85f, 0.05f, 0.95f);
    else if (st.locbar == 20)
        ncar::mappos(0.05f, 0.95f, 0.15f, 0.85f);
    else
        ncar::mappos(0.05f, 0.95f, 0.05f, 0.95f);

    int irold = 0;
    ncar::entsr(irold, 1);
    if (st.proj == "ST" || st.jlts == "AN") ncar::mapsti("EL", 1);
    ncar::maproj(st.proj, st.cenlat, st.cenlon, st.rotmap);
    map_errors_check();
    // The limits go to EZMAP as the arrays it takes.
    float plm1[2] = {st.plm1[0], st.plm1[1]}, plm2[2] = {st.plm2[0], st.plm2[1]};
    float plm3[2] = {st.plm3[0], st.plm3[1]}, plm4[2] = {st.plm4[0], st.plm4[1]};
    ncar::mapset(st.jlts, plm1, plm2, plm3, plm4);
    map_errors_check();
    ncar::mapsti("LA", 0);
    ncar::mapsti("PE", 0);
    ncar::mapsti("GR", st.lalogr);
    map_errors_check();
    int ibits[16];
    std::fill(ibits, ibits + 16, 1);
    ncar::mapsti("DA", ipkbts(ibits, 16));
    ncar::mapint();
    map_errors_check();
    ncar::entsr(irold, irold);

    Labels lb;
    const ncar::Mapping m = ncar::getset();
    rt::free_write(6, {"xa,xb,ya,yb = ", m.vl, m.vr, m.vb, m.vt});
    log_flush();
    lb.xplab = ncar::cfux(0.5f);
    lb.yplab = ncar::cfuy(m.vt + 0.027f);
    float x = 0, y = 0;
    ncar::maptra(st.lablat, st.lablon, x, y);
    // A point the projection cannot show (MAPTRA gives 1e12) has no place
    // for the texts beside the map.
    lb.region_label = x < 1.0e11f;
    if (!lb.region_label) {
        rt::free_write(6, {"warning - the region label point is not on the map, lablon,lablat =", st.lablon, st.lablat,
                           "; no region, interval and range texts"});
        log_flush();
    }
    lb.xlab0 = lb.xlab1 = lb.xlab2 = x;
    lb.ylab0 = y;
    if (lb.region_label) {
        lb.ylab1 = ncar::cfuy(ncar::cufy(y) - 0.027f);
        lb.ylab2 = ncar::cfuy(ncar::cufy(y) - 0.054f);
    }
    return lb;
}

// The screen cell of every magnified point, once: the projection and the
// cell layout are the same for every frame.
void project_points(const Settings& st, Cells& c) {
    const ncar::Mapping m = ncar::getset();
    const std::int64_t n = std::int64_t(st.iimag) * st.jjmag;
    c.kcell.alloc(st.iimag, st.jjmag);
    const float* lon = c.plon_m.data();
    const float* lat = c.plat_m.data();
    int* cell = c.kcell.data();
    // Magnified points beyond the last column and row with data belong to
    // no cell.
    const std::int64_t im_last = std::int64_t(c.ii_data - 1) * st.magnfy + 1;
    const std::int64_t jm_last = std::int64_t(c.jj_data - 1) * st.magnfy + 1;
    for (std::int64_t k = 0; k < n; ++k) {
        if (k % st.iimag >= im_last || k / st.iimag >= jm_last) {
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
        cell[k] = cell_of(fx, fy, st.iicell, st.jjcell);
    }
    c.plon_m.dealloc();
    c.plat_m.dealloc();
}

void open_files(const Settings& st) {
    mod_za::zaiopf(trim(st.flnm), "old", in_unit);
    if (st.kover == 1) {
        mod_za::zaiopf(trim(st.flnm2), "old", over_unit);
        plot_init_celloverlay(maptrn_c);
    }
}

// ------------------------------------------------------------- frames

const std::string fmt_frame_r = "(\"blkinr: \",a6,\" =\",1pe12.3)";

// A record number of an array I/O unit: positive names a record, negative
// ends the run; 0 names nothing, and a number past the end of the file
// stops at once (before the frame is begun).
int read_record_number(const Settings& st, std::string_view name, int unit) {
    int n = 0;
    blkini(n, name);
    if (n == 0)
        fail({"error - " + trim(name) + " = 0: records are numbered from 1 (a negative number ends the run)"});
    const std::int64_t nrecs = mod_za::zaiocn(unit);
    if (nrecs >= 0 && n > nrecs)
        fail({"error - " + trim(name) + " = " + std::to_string(n) + " is past the end of " +
              trim(unit == in_unit ? st.flnm : st.flnm2) + ", which holds " + std::to_string(nrecs) + " records"});
    return n;
}

// Record nrec of an array I/O unit into field: forward from the last
// record read, or from the start again.
void read_record(Cells& c, int unit, int nrec, int& nold) {
    if (nrec <= nold) {
        mod_za::zaiorw(unit);
        nold = 0;
    }
    for (int k = nold + 1; k < nrec; ++k) mod_za::zaiosk(unit);
    float hmin = 0, hmax = 0;
    mod_za::zaiord(c.work.data(), nullptr, false, hmin, hmax, unit);
    extrct_p(c.work.data(), mod_xc::idm, mod_xc::jdm, iorign, jorign, field.data(), ii, jj);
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

void draw_cells(const Settings& st, Cells& c, float qq, float qqmn) {
    field_magnify(field.data(), ii, jj, c.a_m.data(), st.iimag, st.jjmag, st.magnfy);
    CellPalette pal;
    pal.qqmn = qqmn;
    pal.qq = qq;
    pal.ncolours = st.cntrs(st.kpalet);
    pal.ibase1 = colopt.ibase(1, st.kpalet);
    cell_colours(c.a_m.data(), c.ip_m.data(), c.kcell.data(), std::int64_t(st.iimag) * st.jjmag, st.iicell, st.jjcell, pal,
                 c.acell.data(), c.icell.data(), c.lcell.data(), conrng.amn, conrng.amx);
    rt::free_write(6, {"field = ", conrng.amn, conrng.amx, qq});
    ncar::cell_array(ncar::cfux(0.05f), ncar::cfuy(0.05f), ncar::cfux(0.95f), ncar::cfuy(0.95f), st.iicell, st.jjcell,
                     c.icell.data());
}

void draw_land() {
    ncar::arinam(iama, lama);
    ncar::mdlnam("Earth..3", 1, iama);
    ncar::arscam(iama, xcra, ycra, mcra, iaai, iagi, mnog, color_land);
    ncar::mdlndr("Earth..3", 1);
    ncar::mdplbl();
    ncar::mdpgrd();
}

void draw_texts(const Settings& st, const Labels& lb, const std::string& plabel, float qq) {
    rt::fmt_write(6, "(2a)", {" now plotting: ", trim(plabel)});
    log_flush();
    if (!trim(plabel).empty()) ncar::pcloqu(lb.xplab, lb.yplab, trim(plabel), -1.5f, 0.0f, 0.0f);
    if (!lb.region_label) return;
    ncar::pcloqu(lb.xlab0, lb.ylab0, st.region, lb.csb, 0.0f, 0.0f);
    std::string t1, t2;
    label_texts(qq, t1, t2);
    ncar::pcloqu(lb.xlab1, lb.ylab1, t1, lb.csn, 0.0f, 0.0f);
    ncar::pcloqu(lb.xlab2, lb.ylab2, t2, lb.csn, 0.0f, 0.0f);
}

void draw_colour_bar(const Settings& st, float qqmn, float qqmx, float qq) {
    const ncar::Mapping m = ncar::getset();
    if (st.locbar == 10)
        colbar(m.vr + 0.04f, m.vr + 0.12f, m.vb, m.vt, qqmn, qqmx, qq, st.kpalet);
    else if (st.locbar == 20)
        colbar(m.vl, m.vr, m.vb - 0.12f, m.vb - 0.04f, qqmn, qqmx, qq, st.kpalet);
}

// The contour overlay of record nrec2 of the overlay file.
void draw_overlay(const Settings& st, Cells& c, int nrec2, int& nold2) {
    read_record(c, over_unit, nrec2, nold2);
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
    const int imap = ncar::cpgeti("MAP - MAPPING FUNCTION");
    // The mapping gives points off the map the out-of-range value: the
    // lines end at the map's edge.
    const float orv = ncar::cpgetr("ORV - OUT-OF-RANGE VALUE");
    ncar::cpseti("MAP - MAPPING FUNCTION", 4);
    ncar::cpsetr("ORV - OUT-OF-RANGE VALUE", out_of_range);
    const int pic = ncar::cpgeti("PIC - POINT INTERPOLATION FLAG FOR CONTOURS");
    ncar::cpseti("PIC - POINT INTERPOLATION FLAG FOR CONTOURS", -16);
    conrec(field.data(), ii, ii1, jj1, 0.0f, 0.0f, qq, 1, -1, 0, st.lpalet);
    ncar::cpseti("PIC - POINT INTERPOLATION FLAG FOR CONTOURS", pic);
    ncar::cpsetr("ORV - OUT-OF-RANGE VALUE", orv);
    ncar::cpseti("MAP - MAPPING FUNCTION", imap);
}

void frames(const Settings& st, const Labels& lb, Cells& c) {
    int nold = 0, nold2 = 0;
    int ncount = 0;
    int nrec = read_record_number(st, "nrec  ", in_unit);
    while (nrec >= 0) {
        int nrec2 = 0;
        if (st.kover == 1) {
            nrec2 = read_record_number(st, "nrec2 ", over_unit);
            if (nrec2 < 0) fail({"error - nrec2 must be positive, nrec2 =", nrec2});
        }
        read_record(c, in_unit, nrec, nold);
        const std::string plabel = fixed_length(read_plain_line("frame title"), 80);
        float qscale = 0, qqin = 0, qqc = 0;
        blkinr(qscale, "qscale", fmt_frame_r);
        blkinr(qqin, "qq    ", fmt_frame_r);
        blkinr(qqc, "center", fmt_frame_r);
        if (qqin > 0.0f) {
            mark_field(qscale);
            const float qq = qqin;
            const float half = qqin * 0.5f * st.cntrs(st.kpalet);
            const float qqmx = qqc + half, qqmn = qqc - half;
            draw_cells(st, c, qq, qqmn);
            draw_land();
            draw_texts(st, lb, plabel, qq);
            draw_colour_bar(st, qqmn, qqmx, qq);
            if (st.kover == 1) draw_overlay(st, c, nrec2, nold2);
            const program_io::TrackSettings& t = st.tracks;
            if (t.ltrack) tracks_cell(plon.data(), plat.data(), ii, jj, t.ltrack_xy, program_io::track_file(t));
            fram(ncount);
        }
        nrec = read_record_number(st, "nrec  ", in_unit);
    }
}

}  // namespace

int main() {
    cellplot_build = true;
    mod_xc::xcspmd();
    mod_za::zaiost();
    linepr.lp = 6;
    Settings st;
    st.cntrs.alloc(Bounds(-2, 99));
    colors_no(st.cntrs, st.maxpal);
    read_environment(st);
    deck_head(st);
    Cells c;
    grid_setup(st, c);
    opngks();
    const Labels lb = map_setup(st);
    project_points(st, c);
    open_files(st);
    frames(st, lb, c);
    // CLSGKS through the workstation's closer, which checks the output file.
    rt::close_graphics();
    rt::stop_success("(normal)");
}
