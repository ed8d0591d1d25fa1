// quormproc: plots an archive of the quorm model. The parameter deck on
// standard input names the archive and the region and sets every map; the
// program reads the grid, the bathymetry and the archive, cuts out the
// sub-domain, derives the fields to show and draws the surface maps and the
// layer groups. Every value taken in is echoed on the log.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "arrow1.h"
#include "bigrd1.h"
#include "bigrid.h"
#include "blkin.h"
#include "calwint.h"
#include "colors.h"
#include "conrec.h"
#include "contur.h"
#include "fram.h"
#include "getdat.h"
#include "gosmer.h"
#include "horplt.h"
#include "legend1.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "mod_za.h"
#include "ncar.h"
#include "opngks.h"
#include "psmoo.h"
#include "quormproc_sections.h"
#include "region_label.h"
#include "rt/array.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"
#include "tabbrix.h"
#include "tracks.h"

extern "C" {
#include <ncarg/gks.h>
}

namespace {

using namespace mod_plot;
using rt::Array1;
using rt::Array2;
using rt::Array3;
using rt::Array4;
using rt::Bounds;
using rt::flag;

constexpr float void_half = rt::spval_half;  // values above 2^99 are void
constexpr float none = std::numeric_limits<float>::quiet_NaN();

// ---------------------------------------------------------------- texts

// Trailing blanks off, as an owned text for building others.
std::string trim(std::string_view s) { return std::string(rt::trim_right(s)); }

using rt::fixed_length;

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

float film = 0.001f;
Array1<float> cntrs;
int maxpal = 0;
std::string flnm, flnmtr, region;
bool ltrack = false, ltrack_xy = false;
int iexpt = 0, yrflgi = 0;
std::string ctrc_title[100], ctrc_format[100], ctrc_units[100], ctrc_name[100];
float thbase = 0;
int lalolb = 0, lalogr = 0, loclab = 0, ilabel = 0, jlabel = 0;
int gray = 0, kpalet = 0, ithin = 0, i_th = 0;
bool smooth = false, mthin = false, mdens = false, baclin = false;

// Work arrays.
int mx = 0;
Array3<float> w;
Array2<float> strmf, vort, uflux, vflux, util1, depth1, dpdx, dpdy, work;

// Label layout.
float chrsiz = 0, csn = 0, csb = 0;
float xlab0 = 0, ylab0 = 0, xlab1 = 0, ylab1 = 0, xlab2 = 0, ylab2 = 0, xlabv = 0, ylabv = 0;

// Archive values.
double time3[3] = {0, 0, 0};
double time_ = 0, year = 0;
int artype = 0, yrflag = 0, kkin = 0;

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

void deck_head() {
    mod_xc::xcspmd();
    mod_za::zaiost();
    linepr.lp = 6;
    film = 0.001f;
    cntrs.alloc(Bounds(-2, 99));
    colors_no(cntrs, maxpal);

    flnm = fixed_length(read_plain_line("archive name"), 240);
    rt::fmt_write(6, "(2a)", {"input    file: ", trim(flnm)});
    log_flush();

    flnmtr = fixed_length(rt::env_value("TRACKS", 240), 240);
    if (!trim(flnmtr).empty()) {
        ltrack = true;
        ltrack_xy = false;
        rt::fmt_write(6, "(2a)", {"tracks   file: ", trim(flnmtr)});
    } else {
        flnmtr = fixed_length(rt::env_value("TRACKS_XY", 240), 240);
        ltrack = ltrack_xy = !trim(flnmtr).empty();
        if (ltrack_xy) rt::fmt_write(6, "(2a)", {"tracksxy file: ", trim(flnmtr)});
    }
    log_flush();

    region = fixed_length(read_plain_line("region name"), 12);
    rt::fmt_write(6, "(2a)", {"       region: ", region});
    log_flush();

    blkini(iexpt, "iexpt ");
    blkini(yrflgi, "yrflag");
    int value = 0, which = 0;
    blkini2(value, which, "ntracr", "idm   ");
    if (which == 1) {
        if (value < 0 || value > 99) fail({"error - ntracr must be between 0 and 99, ntracr =", value});
        ntracr = value;
        for (int k = 1; k <= ntracr; ++k) {
            std::string line = read_plain_line("tracer line");
            std::string why;
            if (!rt::fmt_read("(a8,a8,a8,a)", line,
                              {rt::FmtTarget(&ctrc_title[k], 8), rt::FmtTarget(&ctrc_format[k], 8),
                               rt::FmtTarget(&ctrc_units[k], 8), rt::FmtTarget(&ctrc_name[k], 56)},
                              &why))
                rt::io_error("unreadable tracer line: " + why);
            rt::fmt_write(6, "(2x,i2,3a)", {k, " title  = \"", trim(ctrc_title[k]), "\""});
            rt::fmt_write(6, "(2x,i2,3a)", {k, " format = \"", trim(ctrc_format[k]), "\""});
            rt::fmt_write(6, "(2x,i2,3a)", {k, " units  = \"", trim(ctrc_units[k]), " \""});
            rt::fmt_write(6, "(2x,i2,3a)", {k, " l.name = \"", trim(ctrc_name[k]), "\""});
            log_flush();
            if (std::string why; !rt::fmt_value_item(ctrc_format[k], 10, &why))
                fail({"error - tracer ", k, " format must be one F, E, G or I item of width 1 to 10 that can write a number: ",
                      trim(ctrc_format[k]), " (" + why + ")"});
        }
        blkini(ii, "idm   ");
    } else {
        ntracr = 0;
        ii = value;
    }
    blkini(jj, "jdm   ");
    blkini(kk, "kdm   ");
    if (ii != mod_xc::idm || jj != mod_xc::jdm)
        fail({"error - wrong idm or jdm (should be:", mod_xc::idm, mod_xc::jdm, ")"});
    // The layer labels of the sections hold 99 layers; a bound also keeps
    // every layer-array size far inside 32 bits.
    if (kk < 1 || kk > 99) fail({"error - kdm must be between 1 and 99, kdm =", kk});

    blkinr(thbase, "thbase", "(\"blkinr: \",a6,\" =\",f11.4,\" sig\")");
    blkini(perframe.nperfr, "nperfr");
    blkini(lalolb, "lalolb");
    blkini(lalogr, "lalogr");
    blkini(loclab, "loclab");
    if (loclab == 0) {
        blkini(ilabel, "ilabel");
        blkini(jlabel, "jlabel");
    }
    blkini(perframe.locbar, "locbar");
    blkini2(value, which, "gray  ", "kpalet");
    if (which == 1) {
        gray = value;
        blkini(kpalet, "kpalet");
        if (gray != 0 && kpalet >= 2) fail({"error - illegal kpalet for gray case"});
    } else {
        gray = 0;
        kpalet = value;
    }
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
    if (kpalet < 0 || kpalet > maxpal) fail({"error - illegal kpalet"});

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
    if (mod_xc::jdm > 6 && std::int64_t(jorign) + jj - 1 > 2 * std::int64_t(mod_xc::jdm) - 2)
        fail({"error - the sub-domain reaches beyond the top-edge fold, jorign+jj-1 =", std::int64_t(jorign) + jj - 1});
    if (mod_xc::jdm <= 6 && (jorign != 1 || jj > mod_xc::jdm))
        fail({"error - the sub-domain must lie inside a grid of", mod_xc::jdm, "rows"});

    plot_alloc();

    mx = std::max(ii, jj);
    w.alloc(ii, jj, 2 * kk);
    for (auto* a : {&strmf, &vort, &uflux, &vflux, &util1, &depth1, &dpdx, &dpdy}) a->alloc(ii, jj);
    work.alloc(mx, std::max(jj, 80));
    dpthfil = "regional.depth";

    float siz = 0.25f;
    csn = -0.36f;
    csb = -0.48f;
    switch (perframe.nperfr) {
        case 1: siz = 0.46f; csn = -0.9f; csb = -1.2f; break;
        case 2: siz = 0.43f; csn = -0.9f; csb = -1.2f; break;
        case 4: siz = 0.35f; csn = -0.63f; csb = -0.84f; break;
        default: break;
    }
    const float ri = static_cast<float>(ii - 1), rj = static_cast<float>(jj - 1);
    chrsiz = 0.009f * ri / (2.0f * siz * std::min(1.0f, ri / rj));
    rt::free_write(6, {"chrsiz = ", chrsiz, static_cast<float>(ii) / chrsiz, static_cast<float>(jj) / chrsiz});
    const float c = chrsiz;
    switch (loclab) {
        case 0:
            xlab0 = static_cast<float>(ilabel);
            ylab0 = static_cast<float>(jlabel);
            ylab1 = static_cast<float>(jlabel) - 3 * c;
            ylab2 = static_cast<float>(jlabel) - 6 * c;
            break;
        case 1:
            xlab0 = ri - 10 * c;
            ylab0 = rj - 3 * c;
            ylab1 = rj - 6 * c;
            ylab2 = rj - 9 * c;
            break;
        case 2:
            xlab0 = ri - 10 * c;
            ylab0 = 1 + 9 * c;
            ylab1 = 1 + 5 * c;
            ylab2 = 1 + 3 * c;
            break;
        case 3:
            xlab0 = 1 + 10 * c;
            ylab0 = 1 + 9 * c;
            ylab1 = 1 + 5 * c;
            ylab2 = 1 + 3 * c;
            break;
        case 4:
            xlab0 = 1 + 10 * c;
            ylab0 = rj - 3 * c;
            ylab1 = rj - 6 * c;
            ylab2 = rj - 9 * c;
            break;
        default:
            fail({"error - unknown loclab = ", loclab});
    }
    xlab1 = xlab2 = xlab0;
    xlabv = xlab2 - 2 * c - 1.5f * static_cast<float>(i_th);
    ylabv = ylab2;
    rt::fmt_write(6, "(a,i3,a)", {"... plotting", perframe.nperfr, " maps per frame"});
    log_flush();
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) p(i, j, 1) = 0.0f;
}

// ----------------------------------------------- input and graphics start

void input_and_graphics() {
    bool icegln = false;
    getdat(trim(flnm), time3, artype, true, icegln, iexpt, yrflag, kkin);
    time_ = time3[2];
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
    if (ibads != 0 || ibadl != 0) {
        const bool archt = flnm.find("archt") != std::string::npos;
        rt::text_write(6, "");
        rt::free_write(6, {archt ? "warning - wrong bathymetry for this archive file"
                                 : "error - wrong bathymetry for this archive file"});
        rt::free_write(6, {"number of topo sea  mismatches = ", ibads});
        rt::free_write(6, {"number of topo land mismatches = ", ibadl});
        rt::text_write(6, "");
        log_flush();
        if (!archt) rt::stop();
    }

    for (int j = 1; j <= jj1; ++j)
        for (int i = 1; i <= ii1; ++i) depth1(i, j) = depths(i, j);
    tabbrix(depth1.data(), film);
    bigrd1(depth1);

    opngks();
    colopt.ipalet = kpalet;
    colopt.nbase = 0;
    colopt.ibase.fill(0);
    colors(gray);
    gset_clip_ind(GIND_NO_CLIP);
}

// ------------------------------------------------------- derived fields

bool sea(int i, int j) { return depths(i, j) > 0.0f; }

// A mixed-layer velocity back from its flux form.
float unflux(float flux, float thickness) { return thickness != 0.0f ? flux / thickness : 0.0f; }

void derived_fields() {
    // Velocities: total (instantaneous archives) or baroclinic (mean archives with baclin).
    for (int k = 1; k <= kkin; ++k)
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                if (iu(i, j) == 1) {
                    if (artype == 1 && !baclin) u(i, j, 2 * k) += ubaro(i, j);
                    else if (artype == 2 && baclin) u(i, j, 2 * k) -= ubaro(i, j);
                } else {
                    u(i, j, 2 * k) = 0.0f;
                }
                if (iv(i, j) == 1) {
                    if (artype == 1 && !baclin) v(i, j, 2 * k) += vbaro(i, j);
                    else if (artype == 2 && baclin) v(i, j, 2 * k) -= vbaro(i, j);
                } else {
                    v(i, j, 2 * k) = 0.0f;
                }
                if (k == 1) {
                    if (iu(i, j) == 1) {
                        if (artype == 1) umix(i, j) += ubaro(i, j);
                    } else {
                        umix(i, j) = 0.0f;
                    }
                    if (iv(i, j) == 1) {
                        if (artype == 1) vmix(i, j) += vbaro(i, j);
                    } else {
                        vmix(i, j) = 0.0f;
                    }
                }
                // Layer fields in display units; land gets the flag.
                if (sea(i, j)) {
                    dp(i, j, k) = dp(i, j, k) / 9806.0f;
                    if (artype >= 3 && ntracr >= 1) trcr(i, j, 2 * k, 1) = trcr(i, j, 2 * k, 1) / 9806.0f;
                    p(i, j, k + 1) = p(i, j, k) + dp(i, j, k);
                    th3d(i, j, 2 * k) = th3d(i, j, 2 * k) + thbase;
                    ke(i, j, 2 * k) = ke(i, j, 2 * k) * 10000.0f;
                } else {
                    dp(i, j, k) = flag;
                    for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k, n) = flag;
                    p(i, j, k + 1) = flag;
                    th3d(i, j, 2 * k) = flag;
                    ke(i, j, 2 * k) = flag;
                    temp(i, j, 2 * k) = flag;
                    saln(i, j, 2 * k) = flag;
                }
            }

    // Eddy kinetic energy of a standard-deviation archive.
    if (artype == 3)
        for (int k = 1; k <= kkin; ++k)
            for (int j = 1; j < jj; ++j)
                for (int i = 1; i < ii; ++i)
                    if (sea(i, j)) {
                        const float su = u(i, j, 2 * k) + u(i + 1, j, 2 * k);
                        const float sv = v(i, j, 2 * k) + v(i, j + 1, 2 * k);
                        ke(i, j, 2 * k) = (su * su + sv * sv) * 0.125f * 10000.0f;
                    }

    // Vertical velocity, from the divergence of each layer.
    auto divergence = [](int i, int j, int k) {
        const float s = scpx(i, j) * scpy(i, j);
        return (u(i + 1, j, 2 * k) * scuy(i + 1, j) - u(i, j, 2 * k) * scuy(i, j)) / s +
               (v(i, j + 1, 2 * k) * scvx(i, j + 1) - v(i, j, 2 * k) * scvx(i, j)) / s;
    };
    for (int j = 1; j <= jj - 1; ++j)
        for (int i = 1; i <= ii - 1; ++i)
            w(i, j, 2) = ip(i, j) == 1 ? divergence(i, j, 1) * (dp(i, j, 1) * 0.5f) : flag;
    for (int k = 2; k <= kkin; ++k) {
        for (int j = 1; j <= jj - 1; ++j)
            for (int i = 2; i <= ii - 1; ++i)
                if (iu(i, j) == 1)
                    dpdx(i, j) = (p(i, j, k) * scpy(i, j) - p(i - 1, j, k) * scpy(i - 1, j)) / (scux(i, j) * scuy(i, j));
        for (int j = 2; j <= jj - 1; ++j)
            for (int i = 1; i <= ii - 1; ++i)
                if (iv(i, j) == 1)
                    dpdy(i, j) = (p(i, j, k) * scpx(i, j) - p(i, j - 1, k) * scpx(i, j - 1)) / (scvx(i, j) * scvy(i, j));
        for (int j = 1; j <= jj; ++j) {
            if (iu(2, j) == 1) dpdx(1, j) = dpdx(2, j);
            if (iu(ii - 1, j) == 1) dpdx(ii, j) = dpdx(ii - 1, j);
        }
        for (int i = 1; i <= ii; ++i) {
            if (iv(i, 2) == 1) dpdy(i, 1) = dpdy(i, 2);
            if (iv(i, jj - 1) == 1) dpdy(i, jj) = dpdy(i, jj - 1);
        }
        for (int j = 1; j <= jj - 1; ++j)
            for (int i = 1; i <= ii - 1; ++i) {
                if (ip(i, j) != 1) {
                    w(i, j, 2 * k) = flag;
                    continue;
                }
                float t = dp(i, j, k - 1) * divergence(i, j, k - 1);
                t = t + dp(i, j, k) * divergence(i, j, k);
                t = t - (u(i, j, 2 * k) - u(i, j, 2 * k - 2)) * dpdx(i, j);
                t = t - (u(i + 1, j, 2 * k) - u(i + 1, j, 2 * k - 2)) * dpdx(i + 1, j);
                t = t - (v(i, j, 2 * k) - v(i, j, 2 * k - 2)) * dpdy(i, j);
                t = t - (v(i, j + 1, 2 * k) - v(i, j + 1, 2 * k - 2)) * dpdy(i, j + 1);
                w(i, j, 2 * k) = w(i, j, 2 * k - 2) + 0.5f * t;
            }
        for (int i = 1; i <= ii; ++i) w(i, jj, 2 * k) = flag;
        for (int j = 1; j <= jj; ++j) w(ii, j, 2 * k) = flag;
    }
    for (int k = 1; k <= kkin; ++k) {
        psmoo(w.ptr(1, 1, 2 * k), work.data());
        if (smooth) psmoo(w.ptr(1, 1, 2 * k), work.data());
    }

    // Surface, mixed-layer and ice fields.
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (sea(i, j)) {
                if (artype == 3 && i < ii && j < jj) {
                    float su = umix(i, j) + umix(i + 1, j), sv = vmix(i, j) + vmix(i, j + 1);
                    kemix(i, j) = (su * su + sv * sv) * 0.125f;
                    su = ubaro(i, j) + ubaro(i + 1, j);
                    sv = vbaro(i, j) + vbaro(i, j + 1);
                    kebaro(i, j) = (su * su + sv * sv) * 0.125f;
                }
                kemix(i, j) = kemix(i, j) * 10000.0f;
                kebaro(i, j) = kebaro(i, j) * 10000.0f;
                srfht(i, j) = srfht(i, j) / 0.09806f;
                steric(i, j) = steric(i, j) / 0.09806f;
                montg(i, j) = montg(i, j) / 0.09806f;
                // A data void stays one through the scaling (the maps pass
                // over it), and so do the fields derived from it.
                const bool bl_void = dpbl(i, j) > void_half, ml_void = dpmixl(i, j) > void_half;
                dpbl(i, j) = dpbl(i, j) / 9806.0f;
                dpmixl(i, j) = dpmixl(i, j) / 9806.0f;
                thmix(i, j) = thmix(i, j) + thbase;
                if (artype == 3) {
                    ttrend(i, j) = 0.0f;
                    strend(i, j) = 0.0f;
                    emnp(i, j) = salflx(i, j) * 0.001f * 86400000.0f / 35.0f;
                } else {
                    ttrend(i, j) = ((surflx(i, j) * 0.001f) * 86400.0f / 3990.0f) / std::max(0.1f, dpmixl(i, j));
                    strend(i, j) = (salflx(i, j) * 0.001f * 86400.0f) / std::max(0.1f, dpmixl(i, j));
                    emnp(i, j) = salflx(i, j) * 0.001f * 86400000.0f / std::max(0.1f, saln(i, j, 2));
                    if (ml_void || surflx(i, j) > void_half) ttrend(i, j) = rt::spval;
                    if (ml_void || salflx(i, j) > void_half) strend(i, j) = rt::spval;
                    if (saln(i, j, 2) > void_half) emnp(i, j) = rt::spval;
                }
                if (salflx(i, j) > void_half) emnp(i, j) = rt::spval;
                if (bl_void) dpbl(i, j) = rt::spval;
                if (ml_void) dpmixl(i, j) = rt::spval;
                if (covice(i, j) == 0.0f) {
                    thkice(i, j) = 0.0f;
                    temice(i, j) = -1.8f;
                }
            } else {
                for (auto* a : {&steric, &montg, &srfht, &salflx, &surflx, &ttrend, &strend, &emnp, &covice, &thkice,
                                &temice, &dpbl, &dpmixl, &tmix, &thmix, &smix, &kemix, &kebaro})
                    (*a)(i, j) = flag;
            }
            if (kkin == 1 || kk > kkin) p(i, j, kk + 1) = sea(i, j) ? depths(i, j) : flag;
        }

    qq = contur(srfht.data(), ii, ii1, jj1);
    rt::free_write(6, {"srfht = ", conrng.amn, conrng.amx, qq});

    // Thin layers take the mean over a 1 cm window around their middle.
    auto tracer_fields = [](auto&& fn) {
        fn(temp, 0);
        fn(saln, 0);
        fn(th3d, 0);
    };
    if (mthin)
        for (int k = 2; k <= kkin; ++k)
            for (int j = 1; j <= jj1; ++j)
                for (int i = 1; i <= ii1; ++i) {
                    if (!sea(i, j)) continue;
                    tracer_fields([&](Array3<float>& f, int) { f(i, j, 2 * k - 1) = 0.0f; });
                    for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k - 1, n) = 0.0f;
                    float sum = 0.0f;
                    const float pmid = (p(i, j, k) + p(i, j, k + 1)) * 0.5f;
                    const float phi = pmid + 0.005f, plo = pmid - 0.005f;
                    for (int k1 = 1; k1 <= kkin; ++k1) {
                        const float delp =
                            std::max(0.0f, std::min(p(i, j, k1 + 1), phi) - std::max(p(i, j, k1), plo));
                        tracer_fields([&](Array3<float>& f, int) { f(i, j, 2 * k - 1) += delp * f(i, j, 2 * k1); });
                        for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k - 1, n) += delp * trcr(i, j, 2 * k1, n);
                        sum += delp;
                    }
                    if (!(sum > 0.0f)) {
                        rt::fmt_write(6, "(/a,2i5,a/)",
                                      {"error - subregion point i,j =", i, j,
                                       " is sea in the bathymetry but land in the archive"});
                        rt::text_write(6, "");
                        log_flush();
                        rt::close_graphics();
                        rt::stop();
                    }
                    tracer_fields([&](Array3<float>& f, int) { f(i, j, 2 * k) = f(i, j, 2 * k - 1) / sum; });
                    for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k, n) = trcr(i, j, 2 * k - 1, n) / sum;
                }

    if (smooth) {
        psmoo(temp.ptr(1, 1, 2), work.data());
        psmoo(saln.ptr(1, 1, 2), work.data());
        psmoo(th3d.ptr(1, 1, 2), work.data());
        psmoo(tmix.data(), work.data());
        psmoo(smix.data(), work.data());
        psmoo(thmix.data(), work.data());
        for (int n = 1; n <= ntracr; ++n) psmoo(trcr.ptr(1, 1, 2, n), work.data());
        for (int k = 2; k <= kkin; ++k) {
            for (int j = 1; j <= jj1; ++j)
                for (int i = 1; i <= ii1; ++i) {
                    if (sea(i, j)) {
                        util1(i, j) = std::max(dp(i, j, k), 0.001f);
                        tracer_fields([&](Array3<float>& f, int) { f(i, j, 2 * k - 1) = f(i, j, 2 * k) * util1(i, j); });
                        for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k - 1, n) = trcr(i, j, 2 * k, n) * util1(i, j);
                    } else {
                        tracer_fields([&](Array3<float>& f, int) { f(i, j, 2 * k - 1) = flag; });
                        for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k - 1, n) = flag;
                    }
                }
            psmoo(util1.data(), work.data());
            tracer_fields([&](Array3<float>& f, int) { psmoo(f.ptr(1, 1, 2 * k - 1), work.data()); });
            for (int n = 1; n <= ntracr; ++n) psmoo(trcr.ptr(1, 1, 2 * k - 1, n), work.data());
            for (int j = 1; j <= jj1; ++j)
                for (int i = 1; i <= ii1; ++i)
                    if (sea(i, j)) {
                        tracer_fields([&](Array3<float>& f, int) { f(i, j, 2 * k) = f(i, j, 2 * k - 1) / util1(i, j); });
                        for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k, n) = trcr(i, j, 2 * k - 1, n) / util1(i, j);
                    }
        }
        for (int k = 1; k <= kkin; ++k) {
            for (int j = 1; j <= jj1; ++j)
                for (int i = 2; i <= ii1; ++i) {
                    if (k == 1) umix(i, j) = (dpmixl(i, j) + dpmixl(i - 1, j)) * umix(i, j);
                    uflux(i, j) = std::max(0.01f, dp(i, j, k) + dp(i - 1, j, k)) * u(i, j, 2 * k);
                }
            for (int j = 2; j <= jj1; ++j)
                for (int i = 1; i <= ii1; ++i) {
                    if (k == 1) vmix(i, j) = (dpmixl(i, j) + dpmixl(i, j - 1)) * vmix(i, j);
                    vflux(i, j) = std::max(0.01f, dp(i, j, k) + dp(i, j - 1, k)) * v(i, j, 2 * k);
                }
            if (k == 1) {
                usmoo(umix.data(), work.data());
                vsmoo(vmix.data(), work.data());
            }
            usmoo(uflux.data(), work.data());
            vsmoo(vflux.data(), work.data());
            psmoo(dp.ptr(1, 1, k), work.data());
            for (int j = 1; j <= jj1; ++j)
                for (int i = 2; i <= ii1; ++i) {
                    // Where both mixed layers are empty there is no flux to divide: 0.
                    if (k == 1) umix(i, j) = unflux(umix(i, j), dpmixl(i, j) + dpmixl(i - 1, j));
                    u(i, j, 2 * k) = uflux(i, j) / std::max(0.01f, dp(i, j, k) + dp(i - 1, j, k));
                }
            for (int j = 2; j <= jj1; ++j)
                for (int i = 1; i <= ii1; ++i) {
                    if (k == 1) vmix(i, j) = unflux(vmix(i, j), dpmixl(i, j) + dpmixl(i, j - 1));
                    v(i, j, 2 * k) = vflux(i, j) / std::max(0.01f, dp(i, j, k) + dp(i, j - 1, k));
                }
            if (k < kkin) psmo1(p.ptr(1, 1, k + 1), work.data(), p.ptr(1, 1, kk + 1));
            if (k == 1) {
                psmo1(dpbl.data(), work.data(), p.ptr(1, 1, kk + 1));
                psmo1(dpmixl.data(), work.data(), p.ptr(1, 1, kk + 1));
            }
            for (int j = 1; j <= jj1; ++j)
                for (int i = 1; i <= ii1; ++i)
                    if (sea(i, j)) dp(i, j, k) = p(i, j, k + 1) - p(i, j, k);
        }
    }

    // Thin-layer window of the velocities.
    if (mthin)
        for (int k = 2; k <= kkin; ++k) {
            for (int j = 1; j <= jj1; ++j)
                for (int i = 2; i <= ii1; ++i) {
                    if (!(std::min(depths(i, j), depths(i - 1, j)) > 0.0f)) continue;
                    u(i, j, 2 * k - 1) = 0.0f;
                    float sum = 0.0f;
                    const float pmid = (p(i, j, k) + p(i - 1, j, k) + p(i, j, k + 1) + p(i - 1, j, k + 1)) * 0.25f;
                    const float plo = pmid - 0.005f, phi = pmid + 0.005f;
                    for (int k1 = 1; k1 <= kkin; ++k1) {
                        const float delp = std::max(
                            0.0f, std::min((p(i, j, k1 + 1) + p(i - 1, j, k1 + 1)) * 0.5f, phi) -
                                      std::max((p(i, j, k1) + p(i - 1, j, k1)) * 0.5f, plo));
                        sum += delp;
                        u(i, j, 2 * k - 1) += u(i, j, 2 * k1) * delp;
                    }
                    if (sum > 0.0f) u(i, j, 2 * k) = u(i, j, 2 * k - 1) / sum;  // else keep its own value
                }
            for (int j = 2; j <= jj1; ++j)
                for (int i = 1; i <= ii1; ++i) {
                    if (!(std::min(depths(i, j), depths(i, j - 1)) > 0.0f)) continue;
                    v(i, j, 2 * k - 1) = 0.0f;
                    float sum = 0.0f;
                    const float pmid = (p(i, j, k) + p(i, j - 1, k) + p(i, j, k + 1) + p(i, j - 1, k + 1)) * 0.25f;
                    const float plo = pmid - 0.005f, phi = pmid + 0.005f;
                    for (int k1 = 1; k1 <= kkin; ++k1) {
                        const float delp = std::max(
                            0.0f, std::min((p(i, j, k1 + 1) + p(i, j - 1, k1 + 1)) * 0.5f, phi) -
                                      std::max((p(i, j, k1) + p(i, j - 1, k1)) * 0.5f, plo));
                        sum += delp;
                        v(i, j, 2 * k - 1) += v(i, j, 2 * k1) * delp;
                    }
                    if (sum > 0.0f) v(i, j, 2 * k) = v(i, j, 2 * k - 1) / sum;
                }
        }

    // Odd slots: copies for the section transform.
    for (int k = 1; k <= kkin; ++k)
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) {
                ke(i, j, 2 * k - 1) = ke(i, j, 2 * k);
                w(i, j, 2 * k - 1) = w(i, j, 2 * k);
                temp(i, j, 2 * k - 1) = temp(i, j, 2 * k);
                saln(i, j, 2 * k - 1) = saln(i, j, 2 * k);
                th3d(i, j, 2 * k - 1) = th3d(i, j, 2 * k);
                for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k - 1, n) = trcr(i, j, 2 * k, n);
            }
}

// ------------------------------------------------------------ map title

void title_text() {
    static const char* cmonth = "JanFebMarAprMayJunJulAugSepOctNovDec";
    auto month_name = [](int m) { return std::string(cmonth + 3 * (std::clamp(m, 1, 12) - 1), 3); };
    std::string date;
    const double span = time3[1] - time3[0];
    const double offset = yrflag == 0 ? 15.0 : yrflag == 1 ? 15.25 : 0.0;
    auto span_text = [&](const char* head, double start, double end, bool two) {
        return rt::fmt_string(two ? "(a7,f7.2,'-',f7.2)" : "(a7,f7.3,'-',f7.3)", {head, start, end});
    };
    if (artype == 1 && yrflgi < 0) {
        date = rt::fmt_string("(a,f8.2,2x)", {"  model day:", time_});
    } else if (artype == 1) {
        int iyear = 0, month = 1, iday = 1, ihour = 0;
        calwint(time_, yrflag, iyear, month, iday, ihour);
        date = rt::fmt_string("('   ',a3,i3.2,',',i5.4,i3.2,'Z   ')", {month_name(month), iday, iyear, ihour});
    } else if (artype == 2 && span < static_cast<double>(1.1f)) {
        int iyear = 0, month = 1, iday = 1, ihour = 0;
        calwint(time_, yrflag, iyear, month, iday, ihour);
        date = rt::fmt_string("('   ',a3,i3.2,',',i5.4,' MEAN  ')", {month_name(month), iday, iyear});
    } else if (artype == 4) {
        if (yrflag == 3)
            date = span_text(" diff: ", time3[0] / year + 1901.0, time3[1] / year + 1901.0, true);
        else
            date = span_text(" diff: ", (offset + time3[0]) / year, (offset + time3[1]) / year,
                             time3[1] / year > 100.0);
    } else {
        const char* head = artype == 2 ? " mean: " : " sdev: ";
        // A single-step archive has no interval between its records.
        const double half = nstep > 1 ? span * 0.5 / (nstep - 1) : 0.0;
        const double start = (offset + (time3[0] - half)) / year;
        const double end = (offset + (half + time3[1])) / year;
        if (yrflag == 3)
            date = span_text(head, start + 1901.0, end + 1901.0, true);
        else
            date = span_text(head, start, end, time3[1] / year > 100.0);
    }
    label.replace(50, 22, fixed_length(date, 22));
    const std::string expt =
        rt::fmt_string("(' [',i2.2,'.',i1.1,a1,']')", {iexpt / 10, iexpt % 10, "Q"});
    label.replace(72, 9, fixed_length(expt, 9));
    rt::fmt_write(6, "(' now plotting:',a30)", {label.substr(50, 31)});
    log_flush();
    nquad = -1;
}

// ------------------------------------------------------------ one map

// What a map hands to the road besides its field.
struct MapRoad {
    const char* title = "";      // 18-character field title
    float lo = none, hi = none;  // bounds of an automatic interval
    const char* echo = nullptr;  // free-format echo text
    const char* cu = " m";
    const char* cf1 = "(f10.1)";
    const char* cf2 = "(f10.1)";
    const char* cfmt = "";       // format of the centre line
    bool colour_auto = true;     // contur_colors for a colour palette with an automatic interval
    bool line_pass = false;      // contour lines at a fifth of the interval first
    bool eddy = false;           // "eddy" in the title of a standard-deviation archive
    bool strmf = false;          // whole sub-domain panel, dashed negatives, +-15.5 qq for line palettes
    bool strmf_scan_all = false; // interval scan over the whole sub-domain
    enum Centre { road, zero, speed } centre = road;
    float* held = nullptr;       // centre of a positive interval held from an earlier line
    bool read_centre = true;     // read the centre line now (into *held when given)
};

const char* fmt_unit(std::string& buf, const char* unit) {
    buf = std::string("(\"blkinr: \",a6,\" =\",f11.4,\"") + unit + "\")";
    return buf.c_str();
}

std::string panel_title(bool eddy) {
    if (eddy && artype == 3) return label.substr(32, 19) + "eddy" + label.substr(55, 26);
    return label.substr(32, 49);
}

void advance_if_full() {
    if (nquad == 0) fram(ncount);
}

void group_break() {
    if (nquad > 0) {
        fram(ncount);
        nquad = 0;
    }
}

// Interval, palette, panel, tracks, label block and frame advance of one map.
void road(const MapRoad& m, const float* field, float qqin) {
    const int scan_i = m.strmf_scan_all ? ii : ii1, scan_j = m.strmf_scan_all ? jj : jj1;
    if (kpalet >= 2 && qqin == 0.0f && m.colour_auto) {
        qq = contur_colors(field, ii, ii1, jj1, rt::nint(cntrs(kpalet)));
    } else {
        qq = contur(field, ii, scan_i, scan_j);
        if (!std::isnan(m.lo)) qq = std::max(m.lo, qq);
        if (!std::isnan(m.hi)) qq = std::min(m.hi, qq);
    }
    if (qqin != 0.0f) qq = qqin;
    if (m.echo) rt::free_write(6, {m.echo, conrng.amn, conrng.amx, qq});
    label.replace(32, 18, fixed_length(m.title, 18));

    const int pi = m.strmf ? ii : ii1, pj = m.strmf ? jj : jj1;
    if (m.line_pass) {
        colopt.ipalet = 0;
        const float q5 = 0.2f * qq;
        horplt(field, plon.data(), plat.data(), ii, jj, pi, pj, q5, q5, q5, 495, blank, 0.0f, nquad, false, lalolb,
               lalogr);
    }

    colopt.ipalet = kpalet;
    const float half = qq * 0.5f * (kpalet >= 0 ? cntrs(kpalet) : 0.0f);
    if (kpalet < 2) {
        qqmn = qqmx = 0.0f;
        if (m.strmf) {
            qqmn = -15.5f * qq;
            qqmx = 15.5f * qq;
        }
    } else if (m.centre == MapRoad::zero) {
        qqmn = -half;
        qqmx = half;
    } else if (m.centre == MapRoad::speed) {
        qqmn = 0.0f;
        qqmx = qq * cntrs(kpalet);
    } else {
        if (qqin > 0.0f) {
            if (m.read_centre) {
                blkinr(qqc, "center", m.cfmt);
                if (m.held) *m.held = qqc;
            } else if (m.held) {
                qqc = *m.held;
            }
        } else {
            // A constant field has no interval: centre it on 0.
            // Rounded as nint does (halves away from zero), without an
            // integer conversion that a far-off range could overflow.
            qqc = qq != 0.0f ? std::round(((conrng.amn + conrng.amx) * 0.5f) / qq) * qq : 0.0f;
        }
        qqmn = qqc - qq * 0.5f * cntrs(kpalet);
        qqmx = qqc + qq * 0.5f * cntrs(kpalet);
    }
    horplt(field, plon.data(), plat.data(), ii, jj, pi, pj, qqmn, qqmx, qq, m.strmf ? -495 : 0, panel_title(m.eddy),
           0.0f, nquad, true, lalolb, lalogr);
    if (ltrack) tracks(plon.data(), plat.data(), ii, jj, ltrack_xy, trim(flnmtr));
    region_label(region, xlab0, ylab0, csb, qq, xlab1, ylab1, m.cf1, m.cu, conrng.amn, conrng.amx, xlab2, ylab2,
                 m.cf2, csn);
    advance_if_full();
}

// Velocity arrows on the staggered lattice; `keep` decides each arrow.
template <class Keep>
void arrow_map(const char* title, const float* uu, const float* vv, Keep keep) {
    if (i_th < 1) fail({"error - i_th must be at least 1 for velocity arrows, i_th =", i_th});
    label.replace(32, 18, fixed_length(title, 18));
    work.fill(0.0f);
    colopt.ipalet = 0;
    horplt(work.data(), plon.data(), plat.data(), ii, jj, ii1, jj1, 1.0f, 1.0f, 2.0f, 0, label.substr(32, 49), 0.0f,
           nquad, true, lalolb, lalogr);
    auto U = [&](int i, int j) { return uu[(i - 1) + std::int64_t(j - 1) * ii]; };
    auto V = [&](int i, int j) { return vv[(i - 1) + std::int64_t(j - 1) * ii]; };
    const float rth = static_cast<float>(i_th);
    arrow_lattice(ii1, jj1, i_th, [&](int i, int j) {
        const float du = rth * ((U(i, j) + U(i + 1, j)) * 100.0f) / (thresh * 4.0f);
        const float dv = rth * ((V(i, j) + V(i, j + 1)) * 100.0f) / (thresh * 4.0f);
        if (keep(i, j, du, dv))
            arrow1(static_cast<float>(i) - du, static_cast<float>(j) - dv, static_cast<float>(i) + du,
                   static_cast<float>(j) + dv, rth);
    });
    if (ltrack) tracks(plon.data(), plat.data(), ii, jj, ltrack_xy, trim(flnmtr));
    ncar::pcloqu(xlab0, ylab0, trim(region), csb, 0.0f, 0.0f);
    legend1(xlabv, ylabv, thresh, rth);
    advance_if_full();
}

bool arrow_clear_of_land(int i, int j, float du, float dv) {
    const float m = std::min({du * du + dv * dv, depths(i - 1, j - 1), depths(i, j - 1), depths(i - 1, j), depths(i, j)});
    return m > film;
}

// Speed and components on the pressure points from staggered velocities (cm/s).
void build_speed(const float* uu, const float* vv) {
    auto U = [&](int i, int j) { return uu[(i - 1) + std::int64_t(j - 1) * ii]; };
    auto V = [&](int i, int j) { return vv[(i - 1) + std::int64_t(j - 1) * ii]; };
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (ip(i, j) != 0 && i < ii && j < jj) {
                const float su = U(i, j) + U(i + 1, j), sv = V(i, j) + V(i, j + 1);
                util1(i, j) = 50.0f * std::sqrt(su * su + sv * sv);
            } else {
                util1(i, j) = flag;
            }
        }
}

void build_ucomp(const float* uu) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i)
            util1(i, j) = ip(i, j) != 0 && i < ii
                              ? 50.0f * (uu[(i - 1) + std::int64_t(j - 1) * ii] + uu[i + std::int64_t(j - 1) * ii])
                              : flag;
}

void build_vcomp(const float* vv) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i)
            util1(i, j) = ip(i, j) != 0 && j < jj
                              ? 50.0f * (vv[(i - 1) + std::int64_t(j - 1) * ii] + vv[(i - 1) + std::int64_t(j) * ii])
                              : flag;
}

// Stream function of the transports uflux, vflux onto util1 (pressure points).
void stream_function(const Array2<float>& ut, const Array2<float>& vt) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            const int im = std::max(i - 1, 1), jm = std::max(j - 1, 1);
            vort(i, j) = iq(i, j) == 1 ? 1e-6f * (vt(i, j) * scvy(i, j) - vt(im, j) * scvy(im, j) -
                                                  ut(i, j) * scux(i, j) + ut(i, jm) * scux(i, jm))
                                       : 0.0f;
        }
    float s = 0.0f;
    for (int j = 1; j <= jj - 1; ++j) {
        if (j >= 2) s = s - 0.5f * (ut(1, j) * scux(1, j) + ut(1, j - 1) * scux(1, j - 1));
        strmf(1, j) = iq(1, j) == 1 ? 1e-6f * s : 0.0f;
        float r = s, wprev = 0.0f;
        for (int i = 2; i <= ii; ++i) {
            const float wnew = vt(i, j) * scvy(i, j);
            r = r + 0.5f * (wnew + wprev);
            wprev = wnew;
            strmf(i, j) = iq(i, j) == 1 ? 1e-6f * r : 0.0f;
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

// Component, speed and arrow maps switched by the threshold `thresh`
// (barotropic or mixed-layer velocities).
void flow_maps(const float* uu, const float* vv, bool mixed) {
    if (thresh < 0.0f) {
        float qqin = -thresh;
        const MapRoad base{.lo = 0.01f, .hi = 100, .cu = " cm/s"};
        MapRoad mu = base, mv = base, ms = base;
        mu.title = mixed ? "mix.l. u-velocity " : "    baro. u-vel.  ";
        mu.echo = mixed ? "u-mix  = " : "u-bvel = ";
        mu.centre = MapRoad::zero;
        mv.title = mixed ? "mix.l. v-velocity " : "    baro. v-vel.  ";
        mv.echo = mixed ? "v-mix  = " : "v-bvel = ";
        mv.centre = MapRoad::zero;
        ms.title = mixed ? "mixed-layer speed " : "    baro. speed   ";
        ms.echo = "speed  = ";
        ms.centre = MapRoad::speed;
        build_ucomp(uu);
        road(mu, util1.data(), qqin);
        build_vcomp(vv);
        road(mv, util1.data(), qqin);
        qqin = qqin * 0.5f;
        build_speed(uu, vv);
        road(ms, util1.data(), qqin);
    } else if (thresh > 0.0f) {
        if (!mixed) {
            arrow_map("    baro. velocity", uu, vv, [](int, int, float, float) { return true; });
        } else {
            arrow_map("mix.lyr. velocity ", uu, vv, [](int i, int j, float du, float dv) {
                if (!arrow_clear_of_land(i, j, du, dv)) return false;
                if (mdens)
                    return p(i, j, 2) >= p(i, j, 1) + 0.01f && std::fabs(th3d(i, j, 2) - theta(1)) <= 0.002f;
                if (mthin) return p(i, j, 2) >= p(i, j, 1) + 0.01f;
                return true;
            });
        }
    }
}

// --------------------------------------------------------- surface maps

// The field of a map that is built from two others: flag where srfht is,
// and where b holds a data void (a sea point without a value).
void build_difference(const Array2<float>& b) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i)
            util1(i, j) = srfht(i, j) == flag || b(i, j) > void_half ? flag : srfht(i, j) - b(i, j);
}

void surface_maps() {
    std::string f1, f2;
    float qqin = 0.0f;
    int which = 0;

    nquad = -1;
    blkinr(qqin, "botqq ", fmt_unit(f1, " m"));
    if (qqin >= 0.0f) {
        label.replace(32, 18, fixed_length(" bathymetry       ", 18));
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) util1(i, j) = p(i, j, kk + 1);
        MapRoad m{.title = " bathymetry       ", .lo = 10.0f, .cu = " m", .line_pass = true};
        m.cfmt = fmt_unit(f2, " m");
        road(m, util1.data(), qqin);
    }

    struct Simple {
        const char* name;
        Array2<float>* field;
        MapRoad m;
        const char* unit;
    };
    const Simple flux[] = {
        {"flxqq ", &surflx, {.title = " surf. heat flux  ", .lo = 2, .hi = 50, .echo = "surflx= ", .cu = " w/m^2"}, " w/m^2"},
        {"empqq ", &emnp, {.title = " surf. evap-precip", .lo = 2, .hi = 500, .echo = "  emnp= ", .cu = " mm/day"}, " mm/day"},
        {"ttrqq ", &ttrend, {.title = " surf. temp. trend", .lo = 2, .hi = 50, .echo = "ttrend= ", .cu = " deg/day", .cf1 = "(f10.3)", .cf2 = "(f10.3)"}, " deg/day"},
        {"strqq ", &strend, {.title = " surf. saln. trend", .lo = 2, .hi = 50, .echo = "strend= ", .cu = " psu/day", .cf1 = "(f10.3)", .cf2 = "(f10.3)"}, " psu/day"},
    };
    const Simple ice[] = {
        {"icvqq ", &covice, {.title = "     ice coverage ", .lo = 0.01f, .hi = 1, .echo = "covice = ", .cu = " ", .cf1 = "(f10.2)", .cf2 = "(f10.3)"}, nullptr},
        {"ithqq ", &thkice, {.title = "    ice thickness ", .lo = 0.01f, .hi = 10, .echo = "thkice = ", .cu = " m", .cf1 = "(f10.2)", .cf2 = "(f10.2)"}, " m"},
        {"ictqq ", &temice, {.title = "   ice temperture ", .lo = 0.1f, .hi = 5, .cu = " deg", .cf1 = "(f10.3)", .cf2 = "(f10.2)"}, " deg"},
    };
    auto simple = [&](const Simple& s) {
        const char* fmt = s.unit ? fmt_unit(f1, s.unit) : "(\"blkinr: \",a6,\" =\",f11.4)";
        blkinr(qqin, s.name, fmt);
        if (qqin < 0.0f) return;
        MapRoad m = s.m;
        m.cfmt = fmt;
        road(m, s.field->data(), qqin);
    };
    for (const auto& s : flux) simple(s);
    group_break();
    for (const auto& s : ice) simple(s);
    group_break();

    // Heights: the montg/ssshqq/sshqq chain.
    const char* fcm = fmt_unit(f1, " cm");
    MapRoad hm{.lo = 2, .hi = 50, .cu = " cm"};
    hm.cfmt = fcm;
    auto height = [&](const char* title, const char* echo, const float* field, float q) {
        if (q < 0.0f) return;
        MapRoad m = hm;
        m.title = title;
        m.echo = echo;
        road(m, field, q);
    };
    blkinr3(qqin, which, "montqq", fcm, "ssshqq", fcm, "sshqq ", fcm);
    if (which == 1) {
        height("  montg. height   ", "montg = ", montg.data(), qqin);
        blkinr2(qqin, which, "baroqq", fcm, "sshqq ", fcm);
        if (which == 1) {
            build_difference(montg);
            height("  p.baro. height  ", "pbaro = ", util1.data(), qqin);
            blkinr(qqin, "sshqq ", fcm);
        }
    } else if (which == 2) {
        height("       steric SSH ", "steric = ", steric.data(), qqin);
        blkinr2(qqin, which, "nsshqq", fcm, "sshqq ", fcm);
        if (which == 1) {
            build_difference(steric);
            height("   non-steric SSH ", "pbaro = ", util1.data(), qqin);
            blkinr(qqin, "sshqq ", fcm);
        }
    }
    height(" sea surf. height ", "srfht = ", srfht.data(), qqin);

    const char* fke = "(\"blkinr: \",a6,\" =\",                 f11.4,\" cm^2/s^2\")";
    if (artype >= 2) {
        blkinr(qqin, "bkeqq ", fke);
        if (qqin >= 0.0f) {
            MapRoad m{.title = "    baro.k.e./mass", .echo = "kebaro= ", .cu = " cm^2/s^2", .eddy = true};
            m.cfmt = fke;
            road(m, kebaro.data(), qqin);
        }
    }

    // Barotropic flow.
    std::string fs;
    const char* fcms = fmt_unit(fs, " cm/s");
    const char* fsv = "(\"blkinr: \",a6,\" =\",f11.4,\" sv\"  )";
    float bspd = -1.0f, qqsf = 0.0f, centre15 = 0.0f;
    thresh = 0.0f;
    blkinr2(qqin, which, "bspdqq", fcms, "bsfqq ", fsv);
    if (which == 1) {
        bspd = qqin;
        if (kpalet >= 2 && bspd > 0.0f) blkinr(centre15, "center", fcms);
        blkinr(thresh, "bthrsh", fcms);
        blkinr(qqsf, "bsfqq ", fmt_unit(f2, " sv"));
    } else {
        qqsf = qqin;
    }
    if (bspd >= 0.0f) {
        build_speed(ubaro.data(), vbaro.data());
        MapRoad m{.title = "    baro. speed   ", .lo = 0.01f, .hi = 100, .echo = "bspeed = ", .cu = " cm/s"};
        m.held = &centre15;
        m.read_centre = false;
        road(m, util1.data(), bspd);
    }
    flow_maps(ubaro.data(), vbaro.data(), false);
    if (qqsf >= 0.0f) {
        label.replace(32, 18, fixed_length("barotropic strmf. ", 18));
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                const int im = std::max(i - 1, 1), jm = std::max(j - 1, 1);
                ubaro(i, j) = iu(i, j) == 1 ? std::min(p(i, j, kk + 1), p(im, j, kk + 1)) * ubaro(i, j) : 0.0f;
                vbaro(i, j) = iv(i, j) == 1 ? std::min(p(i, j, kk + 1), p(i, jm, kk + 1)) * vbaro(i, j) : 0.0f;
            }
        stream_function(ubaro, vbaro);
        MapRoad m{.title = "barotropic strmf. ", .lo = 1, .hi = 50, .cu = " Sv", .strmf = true};
        m.cfmt = fmt_unit(f2, " sv");
        road(m, util1.data(), qqsf);
    }
    group_break();
    nquad = -1;

    // Mixed layer.
    blkinr(thresh, "mthrsh", fcms);
    flow_maps(umix.data(), vmix.data(), true);
    const Simple mixed[] = {
        {"bltqq ", &dpbl, {.title = "bnd.layr.thickness", .lo = 10, .cu = " m", .line_pass = true}, " m"},
        {"mltqq ", &dpmixl, {.title = "mix.layr.thickness", .lo = 10, .cu = " m", .line_pass = true}, " m"},
        {"sstqq ", &tmix, {.title = "mix.layr.temp     ", .lo = 0.1f, .hi = 5, .cu = " deg", .cf1 = "(f10.3)", .cf2 = "(f10.2)"}, " deg"},
        {"sssqq ", &smix, {.title = "mix.layr.saln     ", .lo = 0.02f, .hi = 2, .cu = " psu", .cf1 = "(f10.3)", .cf2 = "(f10.2)"}, " psu"},
        {"ssdqq ", &thmix, {.title = "mix.layr.dens     ", .lo = 0.1f, .hi = 0.5f, .cu = " sig", .cf1 = "(f10.3)", .cf2 = "(f10.2)"}, " sig"},
    };
    for (const auto& s : mixed) simple(s);
    if (artype >= 2) {
        blkinr(qqin, "mkeqq ", fke);
        if (qqin >= 0.0f) {
            MapRoad m{.title = "    mixl.k.e./mass", .echo = "kemix = ", .cu = " cm^2/s^2", .eddy = true};
            m.cfmt = fke;
            road(m, kemix.data(), qqin);
        }
    }
    group_break();
}

// ---------------------------------------------------------- layer groups

// Interval and centre values of the layer maps, read at a group's first
// layer and held for the others.
float spdqq = -1, qqwvel = -1, qqinf = -1, qqthk = -1, qqtem = -1, qqsal = -1, qqtth = -1, qqke = -1, qqsfn = -1;
float qqcspd = 0, qqciwf = 0, qqcinf = 0, qqcthk = 0, qqctem = 0, qqcsal = 0, qqctth = 0, qqcke = 0, qqcsfn = 0;
float qqtrc[100] = {}, qqctrc[100] = {};

// The deck-line format of a tracer: the units follow the number directly.
std::string tracer_line_format(int ktr) {
    std::string units;
    for (char c : trim(ctrc_units[ktr])) {
        units += c;
        if (c == '"') units += c;  // a quote inside a literal is doubled
    }
    return rt::fmt_string("(a,a,a)", {"(\"blkinr: \",a6,\" =\",f11.4,\"", units, " \")"});
}

void layer_maps(int k, int kf, int kin) {
    const bool first = k == kf;
    const float rk = theta(k);
    auto title = [&](const char* sig, const char* lay, std::string_view extra = {}) {
        if (extra.empty()) return kin > 0 ? rt::fmt_string(sig, {rk}) : rt::fmt_string(lay, {k});
        return kin > 0 ? rt::fmt_string(sig, {rk, extra}) : rt::fmt_string(lay, {k, extra});
    };
    auto thin = [&](int i, int j) { return p(i, j, k) + 0.01f > p(i, j, k + 1); };
    auto bottom = [&](int i, int j) { return p(i, j, k) + 0.01f > p(i, j, kk + 1); };
    auto iface = [&](int i, int j) { return p(i, j, k + 1) + 0.01f > p(i, j, kk + 1); };
    auto dens = [&](int i, int j) { return std::fabs(th3d(i, j, 2 * k) - theta(k)) > 0.002f; };
    auto layer_rule = [&](int i, int j) { return mdens ? (thin(i, j) || dens(i, j)) : mthin ? thin(i, j) : bottom(i, j); };
    auto velocity_mask = [&]() {
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                if (util1(i, j) == flag) continue;
                if ((mthin && thin(i, j)) || (mdens && dens(i, j))) util1(i, j) = flag;
            }
    };
    // A field of the window 1..ii1 by 1..jj1, flag where `masked` holds.
    auto window_field = [&](auto value, auto masked) {
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) util1(i, j) = masked(i, j) ? flag : value(i, j);
    };
    std::string ft, tt;
    const float* uk = u.ptr(1, 1, 2 * k);
    const float* vk = v.ptr(1, 1, 2 * k);
    const char* fcms = fmt_unit(ft, " cm/s");

    // Velocity maps.
    if (first) {
        float value = 0;
        int which = 0;
        blkinr2(value, which, "spdqq ", fcms, "vthrsh", fcms);
        if (which == 1) {
            spdqq = value;
            if (kpalet >= 2 && spdqq > 0.0f) blkinr(qqcspd, "center", fcms);
            blkinr(thresh, "vthrsh", fcms);
        } else {
            thresh = value;
            spdqq = -1.0f;
        }
    }
    const char* spd_sig = baclin ? "('sig=',f5.2,' bcl.spd.')" : "('sig=',f5.2,' speed   ')";
    const char* spd_lay = baclin ? "('layer=',i2.2,'  bcl.spd.')" : "('layer=',i2.2,'  speed   ')";
    if (spdqq >= 0.0f) {
        build_speed(uk, vk);
        velocity_mask();
        tt = title(spd_sig, spd_lay);
        MapRoad m{.title = tt.c_str(), .lo = 0.01f, .hi = 100, .echo = "speed  = ", .cu = " cm/s", .colour_auto = false};
        m.held = &qqcspd;
        m.read_centre = false;
        road(m, util1.data(), spdqq);
    }
    if (thresh < 0.0f) {
        float qqin = -thresh;
        std::string t1 = title(baclin ? "('sig=',f5.2,' u-b.vel.')" : "('sig=',f5.2,' u-veloc.')",
                               baclin ? "('layer=',i2.2,'  u-b.vel.')" : "('layer=',i2.2,'  u-veloc.')");
        std::string t2 = title(baclin ? "('sig=',f5.2,' v-b.vel.')" : "('sig=',f5.2,' v-veloc.')",
                               baclin ? "('layer=',i2.2,'  v-b.vel.')" : "('layer=',i2.2,'  v-veloc.')");
        std::string t3 = title(spd_sig, spd_lay);
        const MapRoad base{.lo = 0.01f, .hi = 100, .cu = " cm/s", .colour_auto = false};
        MapRoad mu = base, mv = base, ms = base;
        mu.title = t1.c_str();
        mu.echo = "u-vel  = ";
        mu.centre = MapRoad::zero;
        mv.title = t2.c_str();
        mv.echo = "v-vel  = ";
        mv.centre = MapRoad::zero;
        ms.title = t3.c_str();
        ms.echo = "speed  = ";
        ms.centre = MapRoad::speed;
        build_ucomp(uk);
        velocity_mask();
        road(mu, util1.data(), qqin);
        build_vcomp(vk);
        velocity_mask();
        road(mv, util1.data(), qqin);
        qqin = qqin * 0.5f;
        build_speed(uk, vk);
        velocity_mask();
        road(ms, util1.data(), qqin);
    } else if (thresh > 0.0f) {
        tt = title(baclin ? "('sig=',f5.2,' bcl.vel.')" : "('sig=',f5.2,' velocity')",
                   baclin ? "('layer=',i2.2,'  bcl.vel.')" : "('layer=',i2.2,'  velocity')");
        arrow_map(tt.c_str(), uk, vk, [&](int i, int j, float du, float dv) {
            if (!arrow_clear_of_land(i, j, du, dv)) return false;
            return !mthin || p(i, j, k + 1) >= p(i, j, k) + 0.01f;
        });
    }

    // Scalar maps: interval line at the first layer, centre held after it.
    auto scalar = [&](MapRoad m, float& qqv, float& centre, const char* name, const char* fmt, const char* cfmt,
                      auto build) {
        if (first && name) blkinr(qqv, name, fmt);
        if (qqv < 0.0f) return;
        build();
        m.cfmt = cfmt;
        m.held = &centre;
        m.read_centre = first;
        road(m, util1.data(), qqv);
    };
    std::string fw, fm, fd, fs, fc;
    fmt_unit(fw, " cm/day");
    fmt_unit(fm, " m");

    if (first) {
        float value = 0;
        int which = 0;
        blkinr2(value, which, "wvelqq", fw.c_str(), "infqq ", fm.c_str());
        if (which == 1) {
            qqwvel = std::max(value, -1.0f);
        } else {
            qqinf = value;
            qqwvel = -99.0f;
        }
    }
    if (qqwvel >= 0.0f) {
        tt = title("('sig=',f5.2,' w.veloc ')", "('layer=',i2.2,'  w.veloc ')");
        MapRoad m{.title = tt.c_str(), .lo = 10, .cu = " cm/day", .cf1 = "(f10.2)", .cf2 = "(f10.1)", .line_pass = true};
        m.cfmt = fw.c_str();
        m.held = &qqciwf;
        m.read_centre = first;
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                const float x = w(i, j, 2 * k);
                util1(i, j) = x == flag || (mthin && thin(i, j)) ? flag : x * 8.64e6f;
            }
        road(m, util1.data(), qqwvel);
    }
    if (first && qqwvel != -99.0f) blkinr(qqinf, "infqq ", fm.c_str());
    tt = title("('sig=',f5.2,'  i.depth')", "('layer=',i2.2,'   i.depth')");
    scalar({.title = tt.c_str(), .lo = 10, .cu = " m", .line_pass = true}, qqinf, qqcinf, nullptr, fm.c_str(),
           fm.c_str(), [&] {
               window_field([&](int i, int j) { return p(i, j, k + 1); },
                            [&](int i, int j) { return mthin && iface(i, j); });
           });
    tt = title("('sig=',f5.2,'  thknss ')", "('layer=',i2.2,'   thknss ')");
    scalar({.title = tt.c_str(), .lo = 10, .cu = " m", .line_pass = true}, qqthk, qqcthk, "thkqq ", fm.c_str(),
           fm.c_str(), [&] { window_field([&](int i, int j) { return dp(i, j, k); }, bottom); });
    fmt_unit(fd, " deg");
    tt = title("('sig=',f5.2,'  temp   ')", "('layer=',i2.2,'   temp   ')");
    scalar({.title = tt.c_str(), .lo = 0.1f, .hi = 0.5f, .cu = " deg", .cf1 = "(f10.3)", .cf2 = "(f10.2)"}, qqtem,
           qqctem, "temqq ", fd.c_str(), fd.c_str(),
           [&] { window_field([&](int i, int j) { return temp(i, j, 2 * k); }, layer_rule); });
    fmt_unit(fs, " psu");
    tt = title("('sig=',f5.2,' salinity')", "('layer=',i2.2,'  salinity')");
    scalar({.title = tt.c_str(), .cu = " psu", .cf1 = "(f10.3)", .cf2 = "(f10.2)"}, qqsal, qqcsal, "salqq ",
           fs.c_str(), fs.c_str(), [&] { window_field([&](int i, int j) { return saln(i, j, 2 * k); }, layer_rule); });
    fmt_unit(fc, "kg/m^3");
    std::string fsig;
    fmt_unit(fsig, " sig");
    tt = title("('sig=',f5.2,' density ')", "('layer=',i2.2,'  density ')");
    scalar({.title = tt.c_str(), .lo = 0.01f, .hi = 0.5f, .cu = " sig", .cf1 = "(f10.3)",
            .cf2 = kin > 0 ? "(f10.3)" : "(f10.2)"},
           qqtth, qqctth, "tthqq ", fsig.c_str(), fc.c_str(),
           [&] { window_field([&](int i, int j) { return th3d(i, j, 2 * k); }, layer_rule); });
    for (int ktr = 1; ktr <= ntracr; ++ktr) {
        const std::string cline = tracer_line_format(ktr);
        const std::string cfrmt = fixed_length("(" + trim(ctrc_format[ktr]) + ")", 10);
        const std::string units = trim(ctrc_units[ktr]);
        tt = title("('sig=',f5.2,1x,a8)", "('layer=',i2.2,2x,a8)", fixed_length(ctrc_title[ktr], 8));
        scalar({.title = tt.c_str(), .lo = 0.1f, .hi = 0.5f, .cu = units.c_str(), .cf1 = cfrmt.c_str(),
                .cf2 = cfrmt.c_str()},
               qqtrc[ktr], qqctrc[ktr], "trcqq ", cline.c_str(), cline.c_str(),
               [&] { window_field([&](int i, int j) { return trcr(i, j, 2 * k, ktr); }, layer_rule); });
    }
    if (artype >= 2) {
        const char* fke = "(\"blkinr: \",a6,\" =\",                 f11.4,\" cm^2/s^2\")";
        tt = title("('sig=',f5.2,' ke/mass ')", "('layer=',i2.2,'  ke/mass ')");
        scalar({.title = tt.c_str(), .echo = "k.e./mass  = ", .cu = " cm^2/s^2", .eddy = true}, qqke, qqcke,
               "keqq  ", fke, fke, [&] { window_field([&](int i, int j) { return ke(i, j, 2 * k); }, layer_rule); });
    }

    // Layer stream function.
    std::string fsv;
    fmt_unit(fsv, " sv");
    if (first) blkinr(qqsfn, "sfnqq ", fsv.c_str());
    if (qqsfn >= 0.0f) {
        tt = title("('sig=',f5.2,'   strmf ')", "('layer=',i2.2,'    strmf ')");
        label.replace(32, 18, fixed_length(tt, 18));
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                const int im = std::max(i - 1, 1), jm = std::max(j - 1, 1);
                uflux(i, j) = iu(i, j) == 1 ? 0.5f * u(i, j, 2 * k) * (dp(i, j, k) + dp(im, j, k)) : 0.0f;
                vflux(i, j) = iv(i, j) == 1 ? 0.5f * v(i, j, 2 * k) * (dp(i, j, k) + dp(i, jm, k)) : 0.0f;
            }
        stream_function(uflux, vflux);
        MapRoad m{.title = tt.c_str(), .lo = 0.25f, .cu = " Sv", .strmf = true, .strmf_scan_all = true};
        m.cfmt = "(\"blkinr: \",a6,\" =\",f11.4)";
        m.held = &qqcsfn;
        m.read_centre = first;
        road(m, util1.data(), qqsfn);
    }
}

// |n|, with the one value whose magnitude has no int held at the largest.
int safe_abs(int n) { return n == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(n); }

void layer_groups() {
    for (;;) {
        int kin = 0, kl = 0;
        blkini(kin, "kf    ");
        if (kin == 0) break;
        const int kf = safe_abs(kin);
        blkini(kl, "kl    ");
        kl = safe_abs(kl);
        if (kl > kkin) {
            rt::fmt_write(6, "(a)", {"error - kl larger than kdm"});
            break;
        }
        if (kl < kf) {
            rt::fmt_write(6, "(a)", {"error - kl smaller than kf"});
            break;
        }
        for (int k = kf; k <= kl; ++k) {
            layer_maps(k, kf, kin);
            group_break();
        }
    }
    group_break();
}

// ------------------------------------------------------------- sections

void sections() {
    QuormRun run;
    run.kkin = kkin;
    run.artype = artype;
    run.gray = gray;
    run.baclin = baclin;
    run.ctrc_name = ctrc_name;
    run.ctrc_units = ctrc_units;
    run.label = label;
    run.region = region;
    run.lalolb = lalolb;
    run.loclab = loclab;
    run.csn = csn;
    run.csb = csb;
    run.cntrs = &cntrs;
    run.w = &w;
    quormproc_sections(run, nquad, ncount);
}

}  // namespace

int main() {
    deck_head();
    input_and_graphics();
    derived_fields();
    title_text();
    surface_maps();
    layer_groups();
    sections();
}
