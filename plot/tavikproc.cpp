// tavikproc: plots a packed archive of the older tavik model. The parameter
// deck on standard input names the archive and the region and sets every
// map; the program reads the grid, the bathymetry and the archive (on the
// older model's turned grid), cuts out the sub-domain, derives the fields
// to show and draws the surface, mixed-layer and layer-group maps. Every
// value taken in is echoed on the log.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "archive_maps.h"
#include "arrow1.h"
#include "bigrd1.h"
#include "bigrid.h"
#include "blkin.h"
#include "calwint.h"
#include "colors.h"
#include "contur.h"
#include "fram.h"
#include "getdtm.h"
#include "gosmer.h"
#include "horplt.h"
#include "legend1.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "mod_za.h"
#include "ncar.h"
#include "opngks.h"
#include "psmoo.h"
#include "rt/array.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"
#include "tabbrix.h"
#include "tavik_fields.h"
#include "tavikproc_sections.h"

extern "C" {
#include <ncarg/gks.h>
}

namespace {

using namespace mod_plot;
using rt::Array2;
using rt::Array3;
using rt::fixed_length;
using rt::flag;

constexpr float void_half = rt::spval_half;  // values above 2^99 are void
constexpr float none = std::numeric_limits<float>::quiet_NaN();

std::string trim(std::string_view s) { return std::string(rt::trim_right(s)); }
void log_flush() { rt::text_flush(6); }

// A message between blank lines, then an error stop.
[[noreturn]] void fail(std::initializer_list<rt::FmtArg> items) {
    rt::text_write(6, "");
    rt::free_write(6, items);
    rt::text_write(6, "");
    log_flush();
    rt::stop();
}

// ------------------------------------------------------ program settings

// Colours of palettes -2 .. 8.
float cntrs(int kpalet) {
    static const float n[] = {16, 16, 16, 16, 64, 100, 64, 100, 100, 20, 20};
    return n[std::clamp(kpalet, -2, 8) + 2];
}

float film = 0.001f;
std::string flnm, region;
int iexpt = 0, yrflgi = 0, yrflag = 0;
std::string ctrc_title[100], ctrc_format[100], ctrc_units[100], ctrc_name[100];
float thbase = 0;
int lalolb = 0, lalogr = 0, loclab = 0, kpalet = 0, ithin = 0, i_th = 0;
bool smooth = false, mthin = false, mdens = false, baclin = false;

// Work arrays.
Array3<float> w;
Array2<float> strmf, vort, uflux, vflux, util1, depth1, dpdx, dpdy, work;

// Label layout.
float chrsiz = 0, csn = 0, csb = 0;
float xlab0 = 0, ylab0 = 0, xlab1 = 0, ylab1 = 0, xlab2 = 0, ylab2 = 0;

double time_ = 0, year = 0;

// Map state.
std::string label(81, ' ');
const std::string blank(40, ' ');
int nquad = -1, ncount = 0;
float qq = 0, qqc = 0, qqmn = 0, qqmx = 0, thresh = 0;

// ------------------------------------------------------------ deck head

std::string read_plain_line(const char* what) {
    std::string line;
    if (!rt::text_read(5, line)) rt::io_error(std::string("end of the parameter deck reading the ") + what);
    return line;
}

// The tracer format field: one F, E, G or I edit item of width 1 to 10,
// either letter case.
bool tracer_format_ok(const std::string& f) {
    const std::string s(rt::trim_blanks(f));
    if (s.empty()) return false;
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    if (c != 'f' && c != 'e' && c != 'g' && c != 'i') return false;
    std::size_t k = 1;
    int width = 0, nd = 0;
    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
        width = width * 10 + (s[k] - '0');
        if (++nd > 2) return false;
        ++k;
    }
    if (nd == 0 || width < 1 || width > 10) return false;
    if (k < s.size()) {
        if (s[k] != '.') return false;
        const std::size_t d0 = ++k;
        while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
        if (k == d0) return false;
        if (k < s.size() && (c == 'e' || c == 'g') && (s[k] == 'e' || s[k] == 'E')) {
            const std::size_t e0 = ++k;
            while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
            if (k == e0) return false;
        }
        if (k != s.size()) return false;
    } else if (c != 'i') {
        return false;  // F, E and G need their decimals
    }
    return rt::fmt_check("(" + s + ")");
}

void tracer_lines() {
    for (int k = 1; k <= ntracr; ++k) {
        const std::string line = read_plain_line("tracer line");
        std::string why;
        if (!rt::fmt_read("(a8,a8,a8,a56)", line,
                          {rt::FmtTarget(&ctrc_title[k], 8), rt::FmtTarget(&ctrc_format[k], 8),
                           rt::FmtTarget(&ctrc_units[k], 8), rt::FmtTarget(&ctrc_name[k], 56)},
                          &why))
            rt::io_error("unreadable tracer line: " + why);
        rt::fmt_write(6, "(2x,i2,3a)", {k, " title  = \"", trim(ctrc_title[k]), "\""});
        rt::fmt_write(6, "(2x,i2,3a)", {k, " format = \"", trim(ctrc_format[k]), "\""});
        rt::fmt_write(6, "(2x,i2,3a)", {k, " units  = \"", trim(ctrc_units[k]), "\""});
        rt::fmt_write(6, "(2x,i2,3a)", {k, " l.name = \"", trim(ctrc_name[k]), "\""});
        log_flush();
        if (!tracer_format_ok(ctrc_format[k]))
            fail({"error - tracer ", k, " format must be one F, E, G or I item of width 1 to 10: ",
                  trim(ctrc_format[k])});
    }
}

// The sub-domain's rows must come from the grid or its top-edge fold.
void check_rows() {
    const std::int64_t top = std::int64_t(jorign) + jj - 1;
    const int jdm = mod_xc::jdm;
    const bool ok = jdm > 6 ? top <= 2 * std::int64_t(jdm) - 2 : jorign == 1 && jj <= jdm;
    if (!ok) fail({"error - sub-domain not inside the full domain"});
}

void label_layout() {
    float s = 0.25f;
    csn = -0.36f;
    csb = -0.48f;
    switch (perframe.nperfr) {
        case 1: s = 0.46f; csn = -0.9f; csb = -1.2f; break;
        case 2: s = 0.43f; csn = -0.9f; csb = -1.2f; break;
        case 4: s = 0.35f; csn = -0.63f; csb = -0.84f; break;
        default: break;
    }
    const float ri = static_cast<float>(ii - 1), rj = static_cast<float>(jj - 1);
    chrsiz = ri * 0.009f / (2.0f * s * std::min(1.0f, ri / rj));
    rt::free_write(6, {"chrsiz = ", chrsiz, static_cast<float>(ii) / chrsiz, static_cast<float>(jj) / chrsiz});
    const float c = chrsiz;
    switch (loclab) {
        case 1: xlab0 = ri - 10 * c; ylab0 = rj - 3 * c; ylab1 = rj - 6 * c; ylab2 = rj - 9 * c; break;
        case 2: xlab0 = ri - 10 * c; ylab0 = 9 * c + 1; ylab1 = 5 * c + 1; ylab2 = 3 * c + 1; break;
        case 3: xlab0 = 10 * c + 1; ylab0 = 9 * c + 1; ylab1 = 5 * c + 1; ylab2 = 3 * c + 1; break;
        case 4: xlab0 = 10 * c + 1; ylab0 = rj - 3 * c; ylab1 = rj - 6 * c; ylab2 = rj - 9 * c; break;
        default: fail({"error - unknown loclab = ", loclab});
    }
    xlab1 = xlab2 = xlab0;
    rt::fmt_write(6, "(a,i3,a)", {"... plotting", perframe.nperfr, " maps per frame"});
    log_flush();
}

void deck_head() {
    mod_xc::xcspmd();
    mod_za::zaiost();
    linepr.lp = 6;
    film = 0.001f;

    flnm = fixed_length(read_plain_line("archive name"), 240);
    rt::fmt_write(6, "(2a)", {"input file: ", trim(flnm)});
    log_flush();
    region = fixed_length(read_plain_line("region name"), 8);
    rt::fmt_write(6, "(2a)", {"    region: ", region});
    log_flush();

    blkini(iexpt, "iexpt ");
    blkini(yrflgi, "yrflag");
    int value = 0, which = 0;
    blkini2(value, which, "ntracr", "idm   ");
    if (which == 1) {
        if (value < 0 || value > 99) fail({"error - ntracr must be between 0 and 99, ntracr =", value});
        ntracr = value;
        tracer_lines();
        blkini(ii, "idm   ");
    } else {
        ntracr = 0;
        ii = value;
    }
    blkini(jj, "jdm   ");
    blkini(kk, "kdm   ");
    if (ii != mod_xc::idm || jj != mod_xc::jdm)
        fail({"error - wrong idm or jdm (should be:", mod_xc::idm, mod_xc::jdm, ")"});
    if (kk < 1 || kk > 99) fail({"error - kdm must be between 1 and 99, kdm =", kk});

    blkinr(thbase, "thbase", "(\"blkinr: \",a6,\" =\",f11.4,\" sig\")");
    blkini(perframe.nperfr, "nperfr");
    blkini(lalolb, "lalolb");
    blkini(lalogr, "lalogr");
    blkini(loclab, "loclab");
    blkini(perframe.locbar, "locbar");
    blkini(kpalet, "kpalet");
    blkinl(smooth, "smooth");
    blkini(ithin, "mthin ");
    mthin = ithin >= 1;
    mdens = ithin >= 2;
    blkini2(value, which, "baclin", "i_th  ");
    if (which == 1) {
        baclin = value == 1;
        blkini(i_th, "i_th  ");
    } else {
        baclin = false;
        i_th = value;
    }
    if (kpalet < 0 || kpalet > 8) fail({"error - illegal kpalet"});

    blkini(iorign, "iorign");
    blkini(jorign, "jorign");
    int idmp = 0, jdmp = 0;
    blkini(idmp, "idmp  ");
    blkini(jdmp, "jdmp  ");
    if (idmp < 0 || jdmp < 0) fail({"error - idmp and jdmp must not be negative, idmp,jdmp =", idmp, jdmp});
    ii = idmp == 0 ? mod_xc::idm : idmp;
    jj = jdmp == 0 ? mod_xc::jdm : jdmp;
    // In 64 bits: the origin is not limited before this line is written.
    rt::fmt_write(6, "(2(a,i5),9x,2(a,i5))",
                  {"extracting i =", iorign, " ...", std::int64_t(iorign) + ii - 1, "j =", jorign, " ...",
                   std::int64_t(jorign) + jj - 1});
    log_flush();
    if (iorign < 1 || jorign < 1) fail({"error - [ij]orign must be positive"});
    if (ii < 3 || jj < 3) fail({"error - the sub-domain must be at least 3 by 3 points, ii,jj =", ii, jj});
    check_rows();

    plot_alloc();
    w.alloc(ii, jj, 2 * kk);
    for (auto* a : {&strmf, &uflux, &vflux, &vort, &util1, &depth1, &dpdx, &dpdy}) a->alloc(ii, jj);
    work.alloc(std::max(ii, jj), std::max(jj, 80));
    dpthfil = "regional.depth";
    label_layout();
}

// ----------------------------------------------- input and graphics start

void archive_input() {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) p(i, j, 1) = 0.0f;
    getdtm(trim(flnm), time_, true, thbase);
    yrflag = std::max(yrflgi, 0);
    year = yrflag == 0 ? 360.0 : yrflag >= 3 ? 365.25 : 366.0;

    float lonmn = plon(1, 1), lonmx = plon(1, 1), latmn = plat(1, 1), latmx = plat(1, 1);
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            lonmn = std::min(lonmn, plon(i, j));
            lonmx = std::max(lonmx, plon(i, j));
            latmn = std::min(latmn, plat(i, j));
            latmx = std::max(latmx, plat(i, j));
        }
    rt::fmt_write(6, "(/a,2f8.2/a,2f8.2)",
                  {"sub-domain longitude range = ", lonmn, lonmx, "sub-domain latitude  range = ", latmn, latmx});
    const bool lperiod = lonmx - lonmn > 350.0f;
    rt::text_write(6, "");
    rt::text_write(6, lperiod ? "sub-domain assumed to be periodic" : "sub-domain assumed to be non-periodic");
    rt::text_write(6, "");
    if (!lperiod && std::int64_t(iorign) + ii - 1 > mod_xc::idm) fail({"error - sub-domain not inside the full domain"});

    bigrid(depths);
    int ibads = 0, ibadl = 0;
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (ip(i, j) == 1) {
                if (srfht(i, j) > void_half) ++ibads;
            } else if (srfht(i, j) < void_half) {
                ++ibadl;
            }
        }
    if (ibads != 0) {
        rt::text_write(6, "");
        rt::free_write(6, {"error - wrong bathymetry for this archive file"});
        rt::free_write(6, {"number of topo sea  mismatches = ", ibads});
        rt::free_write(6, {"number of topo land mismatches = ", ibadl});
        rt::text_write(6, "");
        log_flush();
        rt::stop();
    }

    for (int j = 1; j <= jj1; ++j)
        for (int i = 1; i <= ii1; ++i) depth1(i, j) = depths(i, j);
    tabbrix(depth1.data(), film);
    bigrd1(depth1);
}

void graphics_and_fields() {
    opngks();
    colopt.ipalet = kpalet;
    colopt.nbase = 0;
    colopt.ibase.fill(0);
    colors(0);
    gset_clip_ind(GIND_NO_CLIP);
    tavik_fields::Settings s{.thbase = thbase, .film = film, .baclin = baclin, .smooth = smooth, .mthin = mthin};
    tavik_fields::Work wk{w, dpdx, dpdy, util1, uflux, vflux, work};
    tavik_fields::derive(s, wk);
}

// ------------------------------------------------------------ map title

void title_text() {
    static const char* cmonth = "JanFebMarAprMayJunJulAugSepOctNovDec";
    std::string date;
    if (yrflgi < 0) {
        date = rt::fmt_string("(a,f8.2,2x)", {"  model day:", time_});
    } else {
        int iyear = 0, month = 1, iday = 1, ihour = 0;
        calwint(time_, yrflag, iyear, month, iday, ihour);
        const std::string mon(cmonth + 3 * (std::clamp(month, 1, 12) - 1), 3);
        if (yrflag < 3)
            date = rt::fmt_string("('  year',f7.2,' (',a3,i3.2,')')", {time_ / year, mon, iday});
        else
            date = rt::fmt_string("('   ',a3,i3.2,',',i5,'  ',i2.2,'Z  ')", {mon, iday, iyear, ihour});
    }
    label.replace(50, 22, fixed_length(date, 22));
    label.replace(72, 9, fixed_length(rt::fmt_string("(' [',i2.2,'.',i1.1,'T]')", {iexpt / 10, iexpt % 10}), 9));
    rt::fmt_write(6, "(' now plotting:',a30)", {label.substr(50, 31)});
    log_flush();
    nquad = -1;
}

// ------------------------------------------------------------ one map

// The echo format of a deck line with its units.
std::string deck_format(std::string_view units) {
    return "(\"blkinr: \",a6,\" =\",f11.4,\"" + std::string(units) + "\")";
}

// What a map hands to the road besides its field.
struct MapSpec {
    std::string title{};         // 18-character field title
    float lo = none, hi = none;  // bounds of an automatic interval
    const char* echo = nullptr;  // text of the map's log line, none without
    std::string cf1{}, cf2{};    // formats of the interval and the range text
    bool line_pass = false;      // contour lines at a fifth of the interval first
    enum Range { deck, zero, speed, strmf } range = deck;
    std::string cfmt{};          // echo format of the centre line
    float* held = nullptr;       // centre of the group's first layer
    bool read_centre = true;     // read the centre line now (into *held)
    bool tracer = false;         // texts drawn without trailing blanks, formats logged
};

void group_break() {
    if (nquad > 0) {
        fram(ncount);
        nquad = 0;
    }
}

// Region name, interval text and range text beside the panel.
void label_texts(const MapSpec& m) {
    ncar::pcloqu(xlab0, ylab0, region, csb, 0.0f, 0.0f);
    if (m.tracer) rt::fmt_write(6, "(a)", {m.cf1});
    std::string text = rt::fmt_string(m.cf1, {qq});
    ncar::pcloqu(xlab1, ylab1, m.tracer ? trim(text) : text, csn, 0.0f, 0.0f);
    if (m.tracer) rt::fmt_write(6, "(a)", {m.cf2});
    text = rt::fmt_string(m.cf2, {conrng.amn, conrng.amx});
    ncar::pcloqu(xlab2, ylab2, m.tracer ? trim(text) : text, csn, 0.0f, 0.0f);
}

// Interval, palette range, panel, label texts and frame advance of one map.
void road(const MapSpec& m, const float* field, float qqin) {
    qq = contur(field, ii, ii1, jj1);
    if (!std::isnan(m.lo)) qq = std::max(m.lo, qq);
    if (!std::isnan(m.hi)) qq = std::min(m.hi, qq);
    if (qqin != 0.0f) qq = qqin;
    if (m.echo) rt::free_write(6, {m.echo, conrng.amn, conrng.amx, qq});
    label.replace(32, 18, fixed_length(m.title, 18));
    if (m.line_pass) {
        colopt.ipalet = 0;
        const float q5 = 0.2f * qq;
        horplt(field, plon.data(), plat.data(), ii, jj, ii1, jj1, q5, q5, q5, 495, blank, 0.5f, nquad, false,
               lalolb, lalogr);
    }
    colopt.ipalet = kpalet;
    qqmn = qqmx = 0.0f;
    if (m.range == MapSpec::zero) {
        if (kpalet >= 2) {
            qqc = 0.0f;
            qqmn = -qqin * 0.5f * cntrs(kpalet);
            qqmx = qqin * 0.5f * cntrs(kpalet);
        }
    } else if (m.range == MapSpec::speed) {
        if (kpalet >= 2) qqmx = qqin * cntrs(kpalet);
    } else if (kpalet >= 2 && qqin > 0.0f) {
        if (m.read_centre) {
            blkinr(qqc, "center", m.cfmt);
            if (m.held) *m.held = qqc;
        } else if (m.held) {
            qqc = *m.held;
        }
        qqmn = qqc - qqin * 0.5f * cntrs(kpalet);
        qqmx = qqc + qqin * 0.5f * cntrs(kpalet);
    } else if (m.range == MapSpec::strmf) {
        qqmn = -15.5f * qq;
        qqmx = 15.5f * qq;
    }
    const bool whole = m.range == MapSpec::strmf;
    horplt(field, plon.data(), plat.data(), ii, jj, whole ? ii : ii1, whole ? jj : jj1, qqmn, qqmx, qq,
           whole ? -495 : 0, label.substr(32, 49), whole ? 0.0f : 0.5f, nquad, true, lalolb, lalogr);
    label_texts(m);
    if (nquad == 0) fram(ncount);
}

// Velocity arrows on the staggered lattice: half vectors du, dv from the
// two u and v neighbours; `keep` decides each arrow.
template <class Half, class Keep>
void arrow_map(const std::string& title, Half half, Keep keep) {
    if (i_th < 1) fail({"error - i_th must be at least 1 for velocity arrows, i_th =", i_th});
    label.replace(32, 18, fixed_length(title, 18));
    work.fill(0.0f);
    colopt.ipalet = 0;
    horplt(work.data(), plon.data(), plat.data(), ii, jj, ii1, jj1, 1.0f, 1.0f, 2.0f, 0, label.substr(32, 49), 0.0f,
           nquad, true, lalolb, lalogr);
    const float rth = static_cast<float>(i_th);
    for (int i = 2; i <= ii1; i += std::max(1, i_th / 2))
        for (int j = 2 + rt::mod(i, i_th); j <= jj1; j += i_th) {
            float du = 0, dv = 0;
            half(i, j, du, dv);
            if (keep(i, j, du, dv))
                arrow1(static_cast<float>(i) - du, static_cast<float>(j) - dv, static_cast<float>(i) + du,
                       static_cast<float>(j) + dv, rth);
        }
    legend1(xlab1, ylab1, thresh, rth);
    if (nquad == 0) fram(ncount);
}

// Half an arrow in grid units from the sum of two velocities (m/s):
// (sum x 100 x i_th) / (4 thresh).
float half_arrow(float sum) { return sum * 100.0f * static_cast<float>(i_th) / (4.0f * thresh); }

bool clear_of_land(int i, int j, float du, float dv) {
    return depths(i - 1, j - 1) > film && depths(i, j - 1) > film && depths(i - 1, j) > film && depths(i, j) > film &&
           du * du + dv * dv > film;
}

// Speed and components on the pressure points from staggered velocities (cm/s).
void build_speed(const Array2<float>& uu, const Array2<float>& vv) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (ip(i, j) != 0 && i < ii && j < jj) {
                const float su = uu(i, j) + uu(i + 1, j), sv = vv(i, j) + vv(i, j + 1);
                util1(i, j) = 50.0f * std::sqrt(su * su + sv * sv);
            } else {
                util1(i, j) = flag;
            }
        }
}

void build_ucomp(const Array2<float>& uu) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) util1(i, j) = ip(i, j) != 0 && i < ii ? 50.0f * (uu(i, j) + uu(i + 1, j)) : flag;
}

void build_vcomp(const Array2<float>& vv) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) util1(i, j) = ip(i, j) != 0 && j < jj ? 50.0f * (vv(i, j) + vv(i, j + 1)) : flag;
}

// A layer slice of u or v as a 2-D view.
Array2<float> slice(const Array3<float>& a, int k2) {
    Array2<float> s(ii, jj);
    std::copy(a.ptr(1, 1, k2), a.ptr(1, 1, k2) + std::int64_t(ii) * jj, s.data());
    return s;
}

// Stream function of the transports ut, vt (m^2/s) onto util1 (p points, Sv).
void stream_function(const Array2<float>& ut, const Array2<float>& vt) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            const int im = std::max(i - 1, 1), jm = std::max(j - 1, 1);
            vort(i, j) = iq(i, j) == 1 ? (vt(i, j) * scvy(i, j) - vt(im, j) * scvy(im, j) - ut(i, j) * scux(i, j) +
                                          ut(i, jm) * scux(i, jm)) *
                                             1e-6f
                                       : 0.0f;
        }
    float s = 0.0f;
    for (int j = 1; j <= jj - 1; ++j) {
        if (j >= 2) s = s - 0.5f * (ut(1, j) * scux(1, j) + ut(1, j - 1) * scux(1, j - 1));
        float r = s, prev = 0.0f;
        strmf(1, j) = iq(1, j) == 1 ? r * 1e-6f : 0.0f;
        for (int i = 2; i <= ii; ++i) {
            const float cur = vt(i, j) * scvy(i, j);
            r = r + 0.5f * (cur + prev);
            prev = cur;
            strmf(i, j) = iq(i, j) == 1 ? r * 1e-6f : 0.0f;
        }
    }
    for (int i = 1; i <= ii; ++i) strmf(i, jj) = 0.0f;
    util1.fill(1.0f);
    gosmer(ii, jj, vort.data(), strmf.data(), util1.data(), util1.data(), work.data());
    qsmoo(strmf.data(), work.data());
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            util1(i, j) = flag;
            if (ip(i, j) == 0 || i >= ii || j >= jj) continue;
            float sum = 0.0f;
            int n = 0;
            for (int dj = 0; dj <= 1; ++dj)
                for (int di = 0; di <= 1; ++di)
                    if (iq(i + di, j + dj) == 1) {
                        sum += strmf(i + di, j + dj);
                        ++n;
                    }
            if (n > 0) util1(i, j) = sum / static_cast<float>(n);
        }
}

const std::string cms = deck_format(" cm/s");
const char* ci_cms = "('ci ',f4.1,' cm/s')";
const char* range61 = "(f6.1,' to',f7.1)";

// Components and half-interval speed at a negative threshold.
void component_maps(const Array2<float>& uu, const Array2<float>& vv, const std::string (&titles)[3],
                    const char* (&echoes)[3], float lo, float hi, auto mask) {
    float qqin = -thresh;
    MapSpec mu{.title = titles[0], .lo = lo, .hi = hi, .echo = echoes[0], .cf1 = ci_cms, .cf2 = range61,
               .range = MapSpec::zero};
    MapSpec mv = mu, ms = mu;
    mv.title = titles[1];
    mv.echo = echoes[1];
    ms.title = titles[2];
    ms.echo = echoes[2];
    ms.range = MapSpec::speed;
    build_ucomp(uu);
    mask();
    road(mu, util1.data(), qqin);
    build_vcomp(vv);
    mask();
    road(mv, util1.data(), qqin);
    qqin = 0.5f * qqin;
    build_speed(uu, vv);
    mask();
    road(ms, util1.data(), qqin);
}

// ------------------------------------------------------- surface maps

// A map of a field as it stands: deck line, skip test, road.
void plain_map(const char* name, const char* units, const Array2<float>& field, MapSpec m) {
    float qqin = 0.0f;
    m.cfmt = deck_format(units);
    blkinr(qqin, name, m.cfmt);
    if (qqin < 0.0f) return;
    road(m, field.data(), qqin);
}

void surface_maps() {
    nquad = -1;
    {
        float qqin = 0.0f;
        const std::string fm = deck_format(" m");
        blkinr(qqin, "botqq ", fm);
        if (qqin >= 0.0f) {
            label.replace(32, 18, " bathymetry       ");
            for (int j = 1; j <= jj1; ++j)
                for (int i = 1; i <= ii1; ++i) util1(i, j) = p(i, j, kk + 1);
            road({.title = " bathymetry       ", .lo = 10, .cf1 = "('ci ',f5.1,' m')", .cf2 = range61,
                  .line_pass = true, .cfmt = fm},
                 util1.data(), qqin);
        }
    }
    plain_map("flxqq ", " w/m^2", surflx,
              {.title = " surf. heat flux  ", .lo = 2, .hi = 50, .echo = "surflx= ", .cf1 = "('ci ',f5.1,' w/m^2')",
               .cf2 = "(f7.1,' to',f8.1)"});
    plain_map("empqq ", " mm/day", emnp,
              {.title = " surf. evap-precip", .lo = 2, .hi = 500, .echo = "  emnp= ",
               .cf1 = "('ci ',f5.1,' mm/day')", .cf2 = "(f7.1,' to',f8.1)"});
    plain_map("ttrqq ", " deg/day", ttrend,
              {.title = " surf. temp. trend", .lo = 2, .hi = 50, .echo = "ttrend= ",
               .cf1 = "('ci ',f5.3,' deg/day')", .cf2 = "(f7.3,' to',f8.3)"});
    plain_map("strqq ", " psu/day", strend,
              {.title = " surf. saln. trend", .lo = 2, .hi = 50, .echo = "strend= ",
               .cf1 = "('ci ',f5.3,' psu/day')", .cf2 = "(f7.3,' to',f8.3)"});
    group_break();
    plain_map("icvqq ", " ", covice,
              {.title = "     ice coverage ", .lo = 0.01f, .hi = 1, .echo = "covice = ", .cf1 = "('ci ',f5.2)",
               .cf2 = "(f5.3,' to',f6.3)"});
    plain_map("ithqq ", " m", thkice,
              {.title = "    ice thickness ", .lo = 0.01f, .hi = 10, .echo = "thkice = ", .cf1 = "('ci ',f5.2,' m')",
               .cf2 = "(f5.2,' to',f6.2)"});
    plain_map("ictqq ", " deg", temice,
              {.title = "   ice temperture ", .lo = 0.1f, .hi = 5, .cf1 = "('ci ',f6.3,' deg')",
               .cf2 = "(f6.2,' to',f6.2)"});
    group_break();
    plain_map("sshqq ", " cm", srfht,
              {.title = " sea surf. height ", .lo = 2, .hi = 50, .echo = "srfht = ", .cf1 = "('ci ',f4.1,' cm')",
               .cf2 = range61});

    // Barotropic flow.
    const std::string fsv = deck_format(" sv");
    float value = 0.0f, spdqq = -1.0f, qqcspd = 0.0f, qqstrm = 0.0f;
    int which = 0;
    thresh = 0.0f;
    blkinr2(value, which, "bspdqq", cms, "bsfqq ", fsv);
    if (which == 1) {
        spdqq = value;
        if (kpalet >= 2 && spdqq > 0.0f) blkinr(qqcspd, "center", cms);
        blkinr(thresh, "bthrsh", cms);
        blkinr(qqstrm, "bsfqq ", fsv);
    } else {
        qqstrm = value;
    }
    if (spdqq >= 0.0f) {
        build_speed(ubaro, vbaro);
        road({.title = "    baro. speed   ", .lo = 0.01f, .hi = 100, .echo = "bspeed = ", .cf1 = ci_cms,
              .cf2 = range61, .held = &qqcspd, .read_centre = false},
             util1.data(), spdqq);
    }
    if (thresh < 0.0f) {
        const std::string titles[3] = {"    baro. u-vel.  ", "    baro. v-vel.  ", "    baro. speed   "};
        const char* echoes[3] = {"u-bvel = ", "v-bvel = ", "speed  = "};
        component_maps(ubaro, vbaro, titles, echoes, 0.01f, 100, [] {});
    } else if (thresh > 0.0f) {
        arrow_map(
            "    baro. velocity",
            [](int i, int j, float& du, float& dv) {
                const float s = static_cast<float>(i_th) * 100.0f;
                du = s * (ubaro(i, j) + ubaro(i + 1, j)) / (4.0f * thresh);
                dv = s * (vbaro(i, j) + vbaro(i, j + 1)) / (4.0f * thresh);
            },
            [](int, int, float, float) { return true; });
    }
    if (qqstrm >= 0.0f) {
        label.replace(32, 18, "barotropic strmf. ");
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                const int im = std::max(i - 1, 1), jm = std::max(j - 1, 1);
                ubaro(i, j) = iu(i, j) == 1 ? std::min(p(i, j, kk + 1), p(im, j, kk + 1)) * ubaro(i, j) : 0.0f;
                vbaro(i, j) = iv(i, j) == 1 ? std::min(p(i, j, kk + 1), p(i, jm, kk + 1)) * vbaro(i, j) : 0.0f;
            }
        stream_function(ubaro, vbaro);
        road({.title = "barotropic strmf. ", .lo = 1, .hi = 50, .cf1 = "('ci ',f4.1,' sv')", .cf2 = range61,
              .range = MapSpec::strmf, .cfmt = fsv},
             util1.data(), qqstrm);
    }
    group_break();
}

// -------------------------------------------------------- mixed layer

void mixed_layer_maps() {
    nquad = -1;
    blkinr(thresh, "mthrsh", cms);
    if (thresh < 0.0f) {
        const std::string titles[3] = {"mix.l. u-velocity ", "mix.l. v-velocity ", "mixed-layer speed "};
        const char* echoes[3] = {"u-mix  = ", "v-mix  = ", "speed  = "};
        component_maps(umix, vmix, titles, echoes, 0.01f, 100, [] {});
    } else if (thresh > 0.0f) {
        arrow_map(
            "mix.lyr. velocity ",
            [](int i, int j, float& du, float& dv) {
                du = half_arrow(umix(i, j) + umix(i + 1, j));
                dv = half_arrow(vmix(i, j) + vmix(i, j + 1));
            },
            [](int i, int j, float du, float dv) {
                if (!clear_of_land(i, j, du, dv)) return false;
                if (mdens) return p(i, j, 2) >= p(i, j, 1) + 0.01f && std::fabs(th3d(i, j, 2) - theta(1)) <= 0.002f;
                if (mthin) return p(i, j, 2) >= p(i, j, 1) + 0.01f;
                return true;
            });
    }
    plain_map("bltqq ", " m", dpbl,
              {.title = "bnd.layr.thickness", .lo = 10, .cf1 = "('ci ',f5.1,' m')", .cf2 = range61,
               .line_pass = true});
    plain_map("mltqq ", " m", dpmixl,
              {.title = "mix.layr.thickness", .lo = 10, .cf1 = "('ci ',f5.1,' m')", .cf2 = range61,
               .line_pass = true});
    plain_map("sstqq ", " deg", tmix,
              {.title = "mix.layr.temp     ", .lo = 0.1f, .hi = 5, .cf1 = "('ci ',f6.3,' deg')",
               .cf2 = "(f5.2,' to',f6.2)"});
    plain_map("sssqq ", " psu", smix,
              {.title = "mix.layr.saln     ", .lo = 0.02f, .hi = 2, .cf1 = "('ci ',f5.3,' psu')",
               .cf2 = "(f6.2,' to',f7.2)"});
    plain_map("ssdqq ", " sig", thmix,
              {.title = "mix.layr.dens     ", .lo = 0.1f, .hi = 0.5f, .cf1 = "('ci ',f5.3,' sig')",
               .cf2 = "(f5.2,' to',f6.2)"});
    group_break();
}

// ---------------------------------------------------------- layer groups

// Intervals and centres of the layer maps, read at a group's first layer.
float spdqq = -1, qqwvel = -1, qqinf = -1, qqthk = -1, qqtem = -1, qqsal = -1, qqtth = -1, qqsfn = -1;
float qqcspd = 0, qqciwf = 0, qqcinf = 0, qqcthk = 0, qqctem = 0, qqcsal = 0, qqctth = 0, qqcsfn = 0;
float qqtrc[100] = {}, qqctrc[100] = {};

void layer_maps(int k, int kf, int kin) {
    const bool first = k == kf;
    // Title: 'sig=' and the target density, or 'layer=' and the number.
    auto title = [&](const char* sig_end, const char* layer_end) {
        return kin > 0 ? rt::fmt_string("('sig=',f5.2,a)", {theta(k), sig_end})
                       : rt::fmt_string("('layer=',i2.2,a)", {k, layer_end});
    };
    auto thin = [&](int i, int j) { return p(i, j, k) + 0.01f > p(i, j, k + 1); };
    auto dens = [&](int i, int j) { return std::fabs(th3d(i, j, 2 * k) - theta(k)) > 0.002f; };
    auto bottom = [&](int i, int j) { return p(i, j, k) + 0.01f > p(i, j, kk + 1); };
    auto scalar_rule = [&](int i, int j) { return mdens ? thin(i, j) || dens(i, j) : mthin ? thin(i, j) : bottom(i, j); };
    auto velocity_mask = [&] {
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                if (util1(i, j) == flag) continue;
                if ((mthin && thin(i, j)) || (mdens && dens(i, j))) util1(i, j) = flag;
            }
    };
    // A field of the window 1..ii1 by 1..jj1, flag where `blanked` holds.
    auto window_field = [&](auto value, auto blanked) {
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) util1(i, j) = blanked(i, j) ? flag : value(i, j);
    };
    auto never = [](int, int) { return false; };
    // A map on the road with its interval and centre held for the group.
    auto layer_map = [&](MapSpec m, float qqv, float& centre, std::string cfmt) {
        m.cfmt = std::move(cfmt);
        m.held = &centre;
        m.read_centre = first;
        road(m, util1.data(), qqv);
    };
    const Array2<float> uk = slice(u, 2 * k), vk = slice(v, 2 * k);

    // Velocity maps.
    if (first) {
        float value = 0;
        int which = 0;
        blkinr2(value, which, "spdqq ", cms, "vthrsh", cms);
        if (which == 1) {
            spdqq = value;
            if (kpalet >= 2 && spdqq > 0.0f) blkinr(qqcspd, "center", cms);
            blkinr(thresh, "vthrsh", cms);
        } else {
            spdqq = -1.0f;
            thresh = value;
        }
    }
    const std::string tspd = baclin ? title(" bcl.spd.", "  bcl.spd.") : title(" speed   ", "  speed   ");
    if (spdqq >= 0.0f) {
        build_speed(uk, vk);
        velocity_mask();
        road({.title = tspd, .lo = 0.01f, .hi = 100, .echo = "speed  = ", .cf1 = ci_cms, .cf2 = range61,
              .held = &qqcspd, .read_centre = false},
             util1.data(), spdqq);
    }
    if (thresh < 0.0f) {
        const std::string titles[3] = {baclin ? title(" u-b.vel.", "  u-b.vel.") : title(" u-veloc.", "  u-veloc."),
                                       baclin ? title(" v-b.vel.", "  v-b.vel.") : title(" v-veloc.", "  v-veloc."),
                                       tspd};
        const char* echoes[3] = {"u-vel  = ", "v-vel  = ", "speed  = "};
        component_maps(uk, vk, titles, echoes, 0.01f, 100, velocity_mask);
    } else if (thresh > 0.0f) {
        arrow_map(
            baclin ? title(" bcl.vel.", "  bcl.vel.") : title(" velocity", "  velocity"),
            [&](int i, int j, float& du, float& dv) {
                du = half_arrow(uk(i, j) + uk(i + 1, j));
                dv = half_arrow(vk(i, j) + vk(i, j + 1));
            },
            [&](int i, int j, float du, float dv) {
                return clear_of_land(i, j, du, dv) && (!mthin || p(i, j, k + 1) >= p(i, j, k) + 0.01f);
            });
    }

    // Vertical velocity and interface depth.
    const std::string fw = deck_format(" cm/day"), fm = deck_format(" m");
    if (first) {
        float value = 0;
        int which = 0;
        blkinr2(value, which, "wvelqq", fw, "infqq ", fm);
        if (which == 1) {
            qqwvel = std::max(value, -1.0f);
        } else {
            qqwvel = -99.0f;
            qqinf = value;
        }
    }
    if (qqwvel >= 0.0f) {
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) util1(i, j) = w(i, j, 2 * k) == flag ? flag : w(i, j, 2 * k) * 8.64e6f;
        layer_map({.title = title(" w.veloc ", "  w.veloc "), .lo = 10, .cf1 = "('ci ',f5.2,' cm/day')",
                   .cf2 = range61, .line_pass = true},
                  qqwvel, qqciwf, fw);
    }
    if (first && qqwvel != -99.0f) blkinr(qqinf, "infqq ", fm);
    if (qqinf >= 0.0f) {
        window_field([&](int i, int j) { return p(i, j, k + 1); }, never);
        layer_map({.title = title("  i.depth", "   i.depth"), .lo = 10, .cf1 = "('ci ',f5.1,' m')", .cf2 = range61,
                   .line_pass = true},
                  qqinf, qqcinf, fm);
    }

    // Scalar maps: interval line at the first layer.
    auto scalar = [&](const char* name, const char* units, float& qqv, float& centre, const char* cfmt_units,
                      MapSpec m, auto value, auto blanked) {
        if (first) blkinr(qqv, name, deck_format(units));
        if (qqv < 0.0f) return;
        window_field(value, blanked);
        layer_map(std::move(m), qqv, centre, deck_format(cfmt_units));
    };
    scalar("thkqq ", " m", qqthk, qqcthk, " m",
           {.title = title("  thknss ", "   thknss "), .lo = 10, .cf1 = "('ci ',f5.1,' m')", .cf2 = range61,
            .line_pass = true},
           [&](int i, int j) { return dp(i, j, k); }, bottom);
    scalar("temqq ", " deg", qqtem, qqctem, " deg",
           {.title = title("  temp   ", "   temp   "), .lo = 0.1f, .hi = 0.5f, .cf1 = "('ci ',f6.3,' deg')",
            .cf2 = "(f5.2,' to',f6.2)"},
           [&](int i, int j) { return temp(i, j, 2 * k); }, scalar_rule);
    scalar("salqq ", " psu", qqsal, qqcsal, " psu",
           {.title = title(" salinity", "  salinity"), .cf1 = "('ci ',f5.3,' psu')", .cf2 = "(f5.2,' to',f6.2)"},
           [&](int i, int j) { return saln(i, j, 2 * k); }, scalar_rule);
    scalar("tthqq ", " sig", qqtth, qqctth, "kg/m^3",
           {.title = title(" density ", "  density "), .lo = 0.01f, .hi = 0.5f, .cf1 = "('ci ',f5.3,' sig')",
            .cf2 = kin > 0 ? "(f6.3,' to',f6.3)" : "(f6.2,' to',f6.2)"},
           [&](int i, int j) { return th3d(i, j, 2 * k); }, scalar_rule);
    for (int ktr = 1; ktr <= ntracr; ++ktr) {
        const std::string f = fixed_length(ctrc_format[ktr], 8), units = trim(ctrc_units[ktr]);
        // The units follow the number directly; a quote inside is doubled.
        std::string quoted;
        for (char c : units) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        const std::string cline = deck_format(quoted);
        if (first) blkinr(qqtrc[ktr], "trcqq ", cline);
        if (qqtrc[ktr] < 0.0f) continue;
        const std::string t = kin > 0 ? rt::fmt_string("('sig=',f5.2,1x,a8)", {theta(k), fixed_length(ctrc_title[ktr], 8)})
                                      : rt::fmt_string("('layer=',i2.2,2x,a8)", {k, fixed_length(ctrc_title[ktr], 8)});
        window_field([&](int i, int j) { return trcr(i, j, 2 * k, ktr); }, scalar_rule);
        layer_map({.title = t, .lo = 0.1f, .hi = 0.5f, .cf1 = "(\"ci \"," + f + ",1x,\"" + quoted + "\")",
                   .cf2 = "(" + f + ",\" to\"," + f + ")", .tracer = true},
                  qqtrc[ktr], qqctrc[ktr], cline);
    }

    // Layer stream function.
    const std::string fsv = deck_format(" sv");
    if (first) blkinr(qqsfn, "sfnqq ", fsv);
    if (qqsfn >= 0.0f) {
        const std::string t = title("   strmf ", "    strmf ");
        label.replace(32, 18, fixed_length(t, 18));
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                const int im = std::max(i - 1, 1), jm = std::max(j - 1, 1);
                uflux(i, j) = iu(i, j) == 1 ? 0.5f * u(i, j, 2 * k) * (dp(i, j, k) + dp(im, j, k)) : 0.0f;
                vflux(i, j) = iv(i, j) == 1 ? 0.5f * v(i, j, 2 * k) * (dp(i, j, k) + dp(i, jm, k)) : 0.0f;
            }
        stream_function(uflux, vflux);
        layer_map({.title = t, .lo = 0.25f, .cf1 = "('ci ',f4.1,' sv')", .cf2 = range61, .range = MapSpec::strmf},
                  qqsfn, qqcsfn, deck_format(" "));
    }
}

// |n|, with the one value whose magnitude has no int held at the largest.
int safe_abs(int n) { return n == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(n); }

void layer_groups() {
    for (;;) {
        int kin = 0, kl = 0;
        blkini(kin, "kf    ");
        const int kf = safe_abs(kin);
        if (kf == 0) break;
        blkini(kl, "kl    ");
        kl = safe_abs(kl);
        if (kl > kk) {
            rt::fmt_write(6, "(a)", {"error - kl larger than kdm"});
            break;
        }
        if (kf > kl) {
            rt::fmt_write(6, "(a)", {"error - kl smaller than kf"});
            break;
        }
        for (int k = kf; k <= kl; ++k) {
            layer_maps(k, kf, kin);
            group_break();
        }
    }
}

// ------------------------------------------------------------- the end

// The section phase reads the run record of the archive programs.
void sections() {
    auto& r = archive_maps::run;
    r.baclin = baclin;
    r.region = region;
    r.label = label;
    r.lalolb = lalolb;
    r.loclab = loclab;
    r.csn = csn;
    r.csb = csb;
    for (int k = 1; k <= ntracr; ++k) {
        r.ctrc_name[k] = ctrc_name[k];
        r.ctrc_units[k] = ctrc_units[k];
    }
    r.cntrs.alloc(rt::Bounds(-2, 8));
    for (int n = -2; n <= 8; ++n) r.cntrs(n) = cntrs(n);
    r.w = std::move(w);
    r.nquad = nquad;
    r.ncount = ncount;
    tavikproc_sections();
}

}  // namespace

int main() {
    deck_head();
    archive_input();
    graphics_and_fields();
    title_text();
    surface_maps();
    mixed_layer_maps();
    layer_groups();
    sections();
}
