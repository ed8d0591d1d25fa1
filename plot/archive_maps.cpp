// The core of the archive plot programs: run state, shared derived fields,
// flow maps, the map road and the layer-group loop.
#include "archive_maps.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "arrow1.h"
#include "bigrd1.h"
#include "blkin.h"
#include "colors.h"
#include "conrec.h"
#include "contur.h"
#include "fram.h"
#include "gosmer.h"
#include "horplt.h"
#include "legend1.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "ncar.h"
#include "opngks.h"
#include "psmoo.h"
#include "records.h"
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

namespace archive_maps {

using namespace mod_plot;
using rt::Array4;
using rt::flag;
using rt::fixed_length;

constexpr float void_half = rt::spval_half;  // values above 2^99 are void

// ---------------------------------------------------------------- texts

// Trailing blanks off, as an owned text for building others.
std::string trim(std::string_view s) { return std::string(rt::trim_right(s)); }

void log_flush() { rt::text_flush(6); }

[[noreturn]] void fail(std::initializer_list<rt::FmtArg> items) {
    rt::text_write(6, "");
    rt::free_write(6, items);
    rt::text_write(6, "");
    log_flush();
    rt::stop();
}

const char* fmt_unit(std::string& buf, const char* unit) {
    buf = std::string("(\"blkinr: \",a6,\" =\",f11.4,\"") + unit + "\")";
    return buf.c_str();
}

// ------------------------------------------------------------ deck head

std::string read_plain_line(const char* what) {
    std::string line;
    if (!rt::text_read(5, line)) rt::io_error(std::string("end of the parameter deck reading the ") + what);
    return line;
}

// The tracer lines of the deck head, each echoed and its format checked.
void read_tracer_lines() {
    for (int k = 1; k <= ntracr; ++k) {
        const std::string line = read_plain_line("tracer line");
        std::string why;
        if (!rt::fmt_read("(a8,a8,a8,a56)", line,
                          {rt::FmtTarget(&run.ctrc_title[k], 8), rt::FmtTarget(&run.ctrc_format[k], 8),
                           rt::FmtTarget(&run.ctrc_units[k], 8), rt::FmtTarget(&run.ctrc_name[k], 56)},
                          &why))
            rt::io_error("unreadable tracer line: " + why);
        rt::fmt_write(6, "(2x,i2,3a)", {k, " title  = \"", trim(run.ctrc_title[k]), "\""});
        rt::fmt_write(6, "(2x,i2,3a)", {k, " format = \"", trim(run.ctrc_format[k]), "\""});
        rt::fmt_write(6, "(2x,i2,3a)", {k, " units  = \"", trim(run.ctrc_units[k]) + style.tracer_unit_end, "\""});
        rt::fmt_write(6, "(2x,i2,3a)", {k, " l.name = \"", trim(run.ctrc_name[k]), "\""});
        log_flush();
        if (std::string why; !rt::fmt_value_item(run.ctrc_format[k], 10, &why))
            fail({"error - tracer ", k, " format must be one F, E, G or I item of width 1 to 10 that can write a number: ",
                  trim(run.ctrc_format[k]), " (" + why + ")"});
    }
}

void read_run_size() {
    blkini(run.iexpt, "iexpt ");
    blkini(run.yrflgi, "yrflag");
    int value = 0, which = 0;
    blkini2(value, which, "ntracr", "idm   ");
    if (which == 1) {
        if (value < 0 || value > 99) fail({"error - ntracr must be between 0 and 99, ntracr =", value});
        ntracr = value;
        read_tracer_lines();
        blkini(ii, "idm   ");
    } else {
        ntracr = 0;
        ii = value;
    }
    blkini(jj, "jdm   ");
    blkini(kk, "kdm   ");
    if (ii != mod_xc::idm || jj != mod_xc::jdm)
        fail({"error - wrong idm or jdm (should be:", mod_xc::idm, mod_xc::jdm, ")"});
}

void read_layout_lines() {
    blkinr(run.thbase, "thbase", "(\"blkinr: \",a6,\" =\",f11.4,\" sig\")");
    blkini(perframe.nperfr, "nperfr");
    blkini(run.lalolb, "lalolb");
    blkini(run.lalogr, "lalogr");
    blkini(run.loclab, "loclab");
    if (run.loclab == 0 && style.loclab_point) {
        blkini(run.ilabel, "ilabel");
        blkini(run.jlabel, "jlabel");
    }
    blkini(perframe.locbar, "locbar");
}

void read_field_options() {
    blkinl(run.smooth, "smooth");
    blkini(run.ithin, "mthin ");
    run.mthin = run.ithin >= 1;
    run.mdens = run.ithin >= 2;
    int value = 0, which = 0;
    blkini2(value, which, "baclin", "i_th  ");
    if (which == 1) {
        run.baclin = value == 1;
        blkini(run.i_th, "i_th  ");
    } else {
        run.baclin = false;
        run.i_th = value;
    }
    if (run.kpalet < 0 || run.kpalet > run.maxpal) fail({"error - illegal kpalet"});
}

void read_subdomain() {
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
}

void allocate_and_lay_out() {
    plot_alloc();
    alloc_work();
    dpthfil = "regional.depth";
    label_layout();
}

// ---------------------------------------------------------------- set-up

namespace {

// What the next layer of the vertical velocity needs of the layers above:
// the divergence and the unsmoothed velocity of the layer above.
struct VerticalVelocity {
    int done = 0;  // layers built so far
    Array2<float> div_above, w_above;
} vvel;

}  // namespace

// Work arrays of the sub-domain, once its size is known.
void alloc_work() {
    run.mx = std::max(ii, jj);
    run.w.alloc(ii, jj, 2 * kk);
    vvel = {};  // no layer of the vertical velocity built yet
    for (auto* a : {&run.strmf, &run.vort, &run.uflux, &run.vflux, &run.util1, &run.depth1})
        a->alloc(ii, jj);
    run.work.alloc(run.mx, std::max(jj, 80));
}

// Character sizes by maps per frame, label positions by loclab, and the
// maps-per-frame line on the log.
void label_layout() {
    float siz = 0.25f;
    run.csn = -0.36f;
    run.csb = -0.48f;
    switch (perframe.nperfr) {
        case 1: siz = 0.46f; run.csn = -0.9f; run.csb = -1.2f; break;
        case 2: siz = 0.43f; run.csn = -0.9f; run.csb = -1.2f; break;
        case 4: siz = 0.35f; run.csn = -0.63f; run.csb = -0.84f; break;
        default: break;
    }
    const float ri = static_cast<float>(ii - 1), rj = static_cast<float>(jj - 1);
    run.chrsiz = 0.009f * ri / (2.0f * siz * std::min(1.0f, ri / rj));
    rt::free_write(6,
                   {"chrsiz = ", run.chrsiz, static_cast<float>(ii) / run.chrsiz, static_cast<float>(jj) / run.chrsiz});
    const float c = run.chrsiz;
    if (run.loclab == 0 && !style.loclab_point) fail({"error - unknown loclab = ", run.loclab});
    switch (run.loclab) {
        case 0:
            run.xlab0 = static_cast<float>(run.ilabel);
            run.ylab0 = static_cast<float>(run.jlabel);
            run.ylab1 = static_cast<float>(run.jlabel) - 3 * c;
            run.ylab2 = static_cast<float>(run.jlabel) - 6 * c;
            break;
        case 1:
            run.xlab0 = ri - 10 * c;
            run.ylab0 = rj - 3 * c;
            run.ylab1 = rj - 6 * c;
            run.ylab2 = rj - 9 * c;
            break;
        case 2:
            run.xlab0 = ri - 10 * c;
            run.ylab0 = 1 + 9 * c;
            run.ylab1 = 1 + 5 * c;
            run.ylab2 = 1 + 3 * c;
            break;
        case 3:
            run.xlab0 = 1 + 10 * c;
            run.ylab0 = 1 + 9 * c;
            run.ylab1 = 1 + 5 * c;
            run.ylab2 = 1 + 3 * c;
            break;
        case 4:
            run.xlab0 = 1 + 10 * c;
            run.ylab0 = rj - 3 * c;
            run.ylab1 = rj - 6 * c;
            run.ylab2 = rj - 9 * c;
            break;
        default:
            fail({"error - unknown loclab = ", run.loclab});
    }
    run.xlab1 = run.xlab2 = run.xlab0;
    if (style.legend_at_interval) {
        run.xlabv = run.xlab1;
        run.ylabv = run.ylab1;
    } else {
        run.xlabv = run.xlab2 - 2 * c - 1.5f * static_cast<float>(run.i_th);
        run.ylabv = run.ylab2;
    }
    rt::fmt_write(6, "(a,i3,a)", {"... plotting", perframe.nperfr, " maps per frame"});
    log_flush();
}

void subdomain_range(float& lonmn, float& lonmx) {
    lonmn = plon(1, 1);
    lonmx = plon(1, 1);
    float latmn = plat(1, 1), latmx = plat(1, 1);
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            lonmn = std::min(lonmn, plon(i, j));
            lonmx = std::max(lonmx, plon(i, j));
            latmn = std::min(latmn, plat(i, j));
            latmx = std::max(latmx, plat(i, j));
        }
    rt::fmt_write(6, "(/a,2f8.2/a,2f8.2)",
                  {"sub-domain longitude range = ", lonmn, lonmx, "sub-domain latitude  range = ", latmn, latmx});
}

void void_warning(const char* record, int k, int count) {
    if (count == 0) return;
    if (k == 0)
        rt::fmt_write(6, "(3a,i6,a)",
                      {"warning - record ", record, " holds the data void at", count, " of its sea points: no value there"});
    else
        rt::fmt_write(6, "(3a,i3,a,i6,a)", {"warning - record ", record, " of layer", k, " holds the data void at", count,
                                            " of its sea points: no value there"});
    log_flush();
}

namespace {

void start_count(Mismatches& c) {
    if (c.water.allocated()) return;
    c.water.alloc(ii, jj);
    c.voids.assign(std::size_t(run.kkin) + 1, 0);
    c.under_void_height.assign(std::size_t(run.kkin) + 1, {});
}

}  // namespace

void mismatch_layer(Mismatches& c, int k, const float* thickness) {
    start_count(c);
    const rt::View2<const float> d(thickness, ii, jj);
    Array2<std::uint8_t>& water = c.water;
    for (int j = 1; j <= jj; ++j) {
        // Row pointers: a byte store could alias the arrays' own bounds.
        std::uint8_t* __restrict wrow = &water(1, j);
        const float* __restrict drow = &d(1, j);
        const int n_i = ii;
        std::uint8_t any_void = 0;  // of the type of the water flags, so that the loop runs as vectors
        for (int n = 0; n < n_i; ++n) {
            wrow[n] |= (drow[n] > 0.0f) & (drow[n] < void_half);
            any_void |= drow[n] > void_half;
        }
        if (!any_void) continue;
        for (int i = 1; i <= ii; ++i)
            if (d(i, j) > void_half && ip(i, j) == 1) {  // rare
                if (srfht(i, j) > void_half) c.under_void_height[k].push_back({i, j});
                else ++c.voids[k];
            }
    }
}

void count_mismatches(int& ibads, int& ibadl, Mismatches& c) {
    start_count(c);
    Array2<std::uint8_t>& water = c.water;
    ibads = ibadl = 0;
    int nvoid = 0;
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (ip(i, j) == 1) {
                // Land in the archive (no height, no water) is a mismatch;
                // a height missing over water is a data void.
                if (srfht(i, j) > void_half) ++(water(i, j) ? nvoid : ibads);
            } else if (srfht(i, j) < void_half) {
                ++ibadl;
            }
        }
    void_warning("srfhgt", 0, nvoid);
    for (int k = 1; k <= run.kkin; ++k) {
        for (const auto& [i, j] : c.under_void_height[k]) c.voids[k] += water(i, j);
        void_warning("thknss", k, c.voids[k]);
    }
}

namespace {

// A plane of thicknesses (ii by jj) in metres in place, the flag on land
// (in_metres); with bottom, the bottom interface summed down through them
// (interface_below). Row by row, as selects, so that the rows run
// as vectors.
void plane_in_metres(float* plane, float* bottom_plane) {
    for (int j = 1; j <= jj; ++j) {
        float* __restrict d = plane + std::size_t(j - 1) * std::size_t(ii);
        const float* __restrict depth = depths.ptr(1, j);
        for (int i = 0; i < ii; ++i) d[i] = depth[i] > 0.0f ? in_metres(d[i]) : flag;
        if (!bottom_plane) continue;
        float* __restrict bottom = bottom_plane + std::size_t(j - 1) * std::size_t(ii);
        for (int i = 0; i < ii; ++i) {
            const float below = interface_below(bottom[i], d[i]);
            bottom[i] = depth[i] > 0.0f ? below : flag;
        }
    }
}

bool thickness_held(int k) { return run.thickness_held && run.thickness_held(k); }

}  // namespace

void check_and_sum_thicknesses(int& ibads, int& ibadl) {
    const int kb = run.kkin + 1;
    prefault_field(p.ptr(1, 1, kb));
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) p(i, j, kb) = p(i, j, 1);
    Array2<float> scratch;
    Mismatches count;
    for (int k = 1; k <= run.kkin; ++k) {
        float* plane = dp.ptr(1, 1, k);
        if (thickness_held(k)) {
            if (!scratch.allocated()) scratch.alloc(ii, jj);
            plane = scratch.data();
            run.read_thickness(k, plane);
        }
        mismatch_layer(count, k, plane);
        plane_in_metres(plane, p.ptr(1, 1, kb));
    }
    count_mismatches(ibads, ibadl, count);
}

void mismatch_lines(const char* head, int ibads, int ibadl) {
    rt::text_write(6, "");
    rt::free_write(6, {head});
    rt::free_write(6, {"number of topo sea  mismatches = ", ibads});
    rt::free_write(6, {"number of topo land mismatches = ", ibadl});
    rt::text_write(6, "");
    log_flush();
}

void island_free_depths() {
    for (int j = 1; j <= jj1; ++j)
        for (int i = 1; i <= ii1; ++i) run.depth1(i, j) = depths(i, j);
    tabbrix(run.depth1.data(), run.film);
    bigrd1(run.depth1);
}

// Workstation, palette bookkeeping, colour table; no clipping from here on.
void start_graphics(int gray) {
    opngks();
    colopt.ipalet = run.kpalet;
    colopt.nbase = 0;
    colopt.ibase.fill(0);
    colors(gray);
    gset_clip_ind(GIND_NO_CLIP);
}

// ------------------------------------------------------- derived fields

void need_layer(int k) {
    if (run.load_layer) run.load_layer(k);
}

void need_layers(int kmax) {
    for (int k = 1; k <= kmax; ++k) need_layer(k);
}

namespace {
int interfaces_done = 0;  // interfaces set so far: down to p(interfaces_done + 1)
}  // namespace

void thicknesses_down_to(int k) {
    for (int m = 1; m <= k; ++m)
        if (thickness_held(m)) {
            run.read_thickness(m, nullptr);
            plane_in_metres(dp.ptr(1, 1, m), nullptr);
        }
    for (int m = interfaces_done + 1; m <= std::min(k, run.kkin - 1); ++m) {
        prefault_field(p.ptr(1, 1, m + 1));
        for (int j = 1; j <= jj; ++j) {
            const float* __restrict above = p.ptr(1, j, m);
            const float* __restrict d = dp.ptr(1, j, m);
            const float* __restrict depth = depths.ptr(1, j);
            float* __restrict below = p.ptr(1, j, m + 1);
            for (int i = 0; i < ii; ++i) {
                const float sum = interface_below(above[i], d[i]);
                below[i] = depth[i] > 0.0f ? sum : flag;
            }
        }
    }
    interfaces_done = std::max(interfaces_done, std::min(k, run.kkin - 1));
}

// A mixed-layer velocity back from its flux form.
// No flux to divide where the thickness is 0 (or, in the style that asks for
// it, below 0): the velocity is 0 there.
float unflux(float flux, float thickness) {
    const bool divide = style.mixed_weight_positive ? thickness > 0.0f : thickness != 0.0f;
    return divide ? flux / thickness : 0.0f;
}

// Vertical velocity of each layer (m/s) from the divergence of the layer
// velocities, downwards layer by layer; each layer smoothed once (twice with
// smooth) after the layer below has taken its unsmoothed value. It has no
// value (flag) where a thickness or an interface it is built from has none.
void vertical_velocity_down_to(int kmax) {
    kmax = std::min(kmax, run.kkin);
    if (vvel.done >= kmax) return;
    need_layers(kmax);
    auto divergence = [](int i, int j, int k) {
        const float s = scpx(i, j) * scpy(i, j);
        return (u(i + 1, j, 2 * k) * scuy(i + 1, j) - u(i, j, 2 * k) * scuy(i, j)) / s +
               (v(i, j + 1, 2 * k) * scvx(i, j + 1) - v(i, j, 2 * k) * scvx(i, j)) / s;
    };
    Array2<float>& div_above = vvel.div_above;
    Array2<float>& w_above = vvel.w_above;
    if (vvel.done == 0) {
        div_above.alloc(ii, jj);
        if (run.kkin > 1) w_above.alloc(ii, jj);
    }
    // The interface slopes at the velocity points, made anew for each layer
    // in work space between maps; where there is no velocity point a slope
    // stays zero.
    rt::View2<float> dpdx, dpdy;
    if (kmax > 1) {
        float* const slopes = area_scratch(ii, jj, 2);
        std::fill_n(slopes, 2 * std::size_t(ii) * std::size_t(jj), 0.0f);
        dpdx = rt::View2<float>(slopes, ii, jj);
        dpdy = rt::View2<float>(slopes + std::size_t(ii) * std::size_t(jj), ii, jj);
    }
    for (int k = vvel.done + 1; k <= kmax; ++k) {
        prefault_field(run.w.ptr(1, 1, 2 * k));
        if (k == 1) {
            for (int j = 1; j <= jj - 1; ++j)
                for (int i = 1; i <= ii - 1; ++i) {
                    if (ip(i, j) != 1) {
                        run.w(i, j, 2) = flag;
                        continue;
                    }
                    div_above(i, j) = divergence(i, j, 1);
                    run.w(i, j, 2) = dp(i, j, 1) == flag ? flag : div_above(i, j) * (dp(i, j, 1) * 0.5f);
                }
            if (style.w_edges_flagged) {
                for (int i = 1; i <= ii; ++i) run.w(i, jj, 2) = flag;
                for (int j = 1; j <= jj; ++j) run.w(ii, j, 2) = flag;
            }
        } else {
            // The interface slopes at the velocity points; a row of
            // selects (the slope kept where there is no velocity point),
            // so that the rows run as vectors.
            for (int j = 1; j <= jj - 1; ++j) {
                const float* __restrict pk = p.ptr(1, j, k);
                const float* __restrict py = scpy.ptr(1, j);
                const float* __restrict ux = scux.ptr(1, j);
                const float* __restrict uy = scuy.ptr(1, j);
                const int* __restrict mask = iu.ptr(1, j);
                float* __restrict slope = dpdx.ptr(1, j);
                for (int n = 1; n < ii - 1; ++n) {  // i = n + 1
                    const float s = (pk[n] * py[n] - pk[n - 1] * py[n - 1]) / (ux[n] * uy[n]);
                    slope[n] = mask[n] == 1 ? s : slope[n];
                }
            }
            for (int j = 2; j <= jj - 1; ++j) {
                const float* __restrict pk = p.ptr(1, j, k);
                const float* __restrict pb = p.ptr(1, j - 1, k);
                const float* __restrict px = scpx.ptr(1, j);
                const float* __restrict pxb = scpx.ptr(1, j - 1);
                const float* __restrict vx = scvx.ptr(1, j);
                const float* __restrict vy = scvy.ptr(1, j);
                const int* __restrict mask = iv.ptr(1, j);
                float* __restrict slope = dpdy.ptr(1, j);
                for (int n = 0; n < ii - 1; ++n) {
                    const float s = (pk[n] * px[n] - pb[n] * pxb[n]) / (vx[n] * vy[n]);
                    slope[n] = mask[n] == 1 ? s : slope[n];
                }
            }
            for (int j = 1; j <= jj; ++j) {
                if (iu(2, j) == 1) dpdx(1, j) = dpdx(2, j);
                if (iu(ii - 1, j) == 1) dpdx(ii, j) = dpdx(ii - 1, j);
            }
            for (int i = 1; i <= ii; ++i) {
                if (iv(i, 2) == 1) dpdy(i, 1) = dpdy(i, 2);
                if (iv(i, jj - 1) == 1) dpdy(i, jj) = dpdy(i, jj - 1);
            }
            // Row by row over row pointers, the sea test and the test for
            // values as selects, so that a row runs as vectors. Land keeps
            // the divergence of the layer above.
            for (int j = 1; j <= jj - 1; ++j) {
                const int jb = std::max(j - 1, 1);  // the row below (row j itself for the first)
                const float* __restrict uk = u.ptr(1, j, 2 * k);
                const float* __restrict ua = u.ptr(1, j, 2 * k - 2);
                const float* __restrict vk = v.ptr(1, j, 2 * k);
                const float* __restrict va = v.ptr(1, j, 2 * k - 2);
                const float* __restrict vkn = v.ptr(1, j + 1, 2 * k);
                const float* __restrict van = v.ptr(1, j + 1, 2 * k - 2);
                const float* __restrict uy = scuy.ptr(1, j);
                const float* __restrict vx = scvx.ptr(1, j);
                const float* __restrict vxn = scvx.ptr(1, j + 1);
                const float* __restrict px = scpx.ptr(1, j);
                const float* __restrict py = scpy.ptr(1, j);
                const float* __restrict dk = dp.ptr(1, j, k);
                const float* __restrict da = dp.ptr(1, j, k - 1);
                const float* __restrict sx = dpdx.ptr(1, j);
                const float* __restrict sy = dpdy.ptr(1, j);
                const float* __restrict syn = dpdy.ptr(1, j + 1);
                const float* __restrict pk = p.ptr(1, j, k);
                const float* __restrict pkb = p.ptr(1, jb, k);
                const float* __restrict pkn = p.ptr(1, j + 1, k);
                const float* __restrict dep = depths.ptr(1, j);
                const float* __restrict depb = depths.ptr(1, jb);
                const float* __restrict depn = depths.ptr(1, j + 1);
                const int* __restrict sea_point = ip.ptr(1, j);
                const float* __restrict wa = w_above.ptr(1, j);
                float* __restrict div = div_above.ptr(1, j);
                float* __restrict wk = run.w.ptr(1, j, 2 * k);
                const bool has_below = j > 1;
                // Column n (0-based); nl: the column to its left (n itself for the first).
                auto point = [=](int n, int nl) __attribute__((always_inline)) {
                    const float s = px[n] * py[n];
                    const float below = (uk[n + 1] * uy[n + 1] - uk[n] * uy[n]) / s + (vkn[n] * vxn[n] - vk[n] * vx[n]) / s;
                    float t = da[n] * div[n];
                    t = t + dk[n] * below;
                    t = t - (uk[n] - ua[n]) * sx[n];
                    t = t - (uk[n + 1] - ua[n + 1]) * sx[n + 1];
                    t = t - (vk[n] - va[n]) * sy[n];
                    t = t - (vkn[n] - van[n]) * syn[n];
                    const bool water = sea_point[n] == 1;
                    // No value where the layer above has none, or a thickness
                    // or an interface that the slopes take is without one (a
                    // chain of selects: GCC turns an or of the tests into jumps).
                    float w = water ? wa[n] + 0.5f * t : flag;
                    w = wa[n] == flag ? flag : w;
                    w = dk[n] == flag ? flag : w;
                    w = interface_void_at(pk[n], dep[n]) ? flag : w;
                    w = (nl < n) & interface_void_at(pk[nl], dep[nl]) ? flag : w;
                    w = interface_void_at(pk[n + 1], dep[n + 1]) ? flag : w;
                    w = has_below & interface_void_at(pkb[n], depb[n]) ? flag : w;
                    w = interface_void_at(pkn[n], depn[n]) ? flag : w;
                    div[n] = water ? below : div[n];
                    wk[n] = w;
                };
                point(0, 0);
#pragma GCC ivdep
                for (int n = 1; n < ii - 1; ++n) point(n, n - 1);
            }
            for (int i = 1; i <= ii; ++i) run.w(i, jj, 2 * k) = flag;
            for (int j = 1; j <= jj; ++j) run.w(ii, j, 2 * k) = flag;
        }
        if (k < run.kkin) std::copy_n(run.w.ptr(1, 1, 2 * k), std::size_t(ii) * std::size_t(jj), w_above.data());
        psmoo(run.w.ptr(1, 1, 2 * k), run.work.data());
        if (run.smooth) psmoo(run.w.ptr(1, 1, 2 * k), run.work.data());
    }
    vvel.done = kmax;
    if (vvel.done == run.kkin)
        for (auto* a : {&div_above, &w_above}) a->dealloc();
}

// The smoothing and the thin-layer window change the velocities and the
// interfaces that the vertical velocity is made of: with either, every layer
// is built now. Otherwise a layer is built when a map or a section first
// reads it.
void vertical_velocity() {
    if (run.smooth || run.mthin) vertical_velocity_down_to(run.kkin);
}

// The sea-surface height's range on the log.
void surface_height_range() {
    run.qq = contur(srfht.data(), ii, ii1, jj1);
    rt::free_write(6, {"srfht = ", conrng.amn, conrng.amx, run.qq});
}

namespace {

// Applies fn to each layered scalar field but the tracers.
template <class Fn>
void tracer_fields(Fn&& fn) {
    fn(temp, 0);
    fn(saln, 0);
    fn(th3d, 0);
}

}  // namespace

// Layers 2 and deeper thinner than 1 cm take the mean of the layered scalar
// fields over a 1 cm window around their middle; a sea point of the
// bathymetry without water in the archive stops the run.
void thin_layer_scalars() {
    if (!run.mthin) return;
    for (int k = 2; k <= run.kkin; ++k)
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) {
                // Without every interface there is no window: the layers keep their values.
                if (!sea(i, j) || interface_void(i, j, run.kkin + 1)) continue;
                tracer_fields([&](Array3<float>& f, int) { f(i, j, 2 * k - 1) = 0.0f; });
                for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k - 1, n) = 0.0f;
                float sum = 0.0f;
                const float pmid = (p(i, j, k) + p(i, j, k + 1)) * 0.5f;
                const float phi = pmid + 0.005f, plo = pmid - 0.005f;
                for (int k1 = 1; k1 <= run.kkin; ++k1) {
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
}

// Smoothing, first part: the first layer's and the mixed layer's scalars.
void smooth_surface_layer() {
    psmoo(temp.ptr(1, 1, 2), run.work.data());
    psmoo(saln.ptr(1, 1, 2), run.work.data());
    psmoo(th3d.ptr(1, 1, 2), run.work.data());
    psmoo(tmix.data(), run.work.data());
    psmoo(smix.data(), run.work.data());
    psmoo(thmix.data(), run.work.data());
    for (int n = 1; n <= ntracr; ++n) psmoo(trcr.ptr(1, 1, 2, n), run.work.data());
}

// Smoothing, second part: the scalars of layers 2 and deeper as
// thickness-weighted products (weights at least film).
void smooth_layer_scalars() {
    for (int k = 2; k <= run.kkin; ++k) {
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) {
                if (sea(i, j) && dp(i, j, k) != flag) {
                    run.util1(i, j) = std::max(dp(i, j, k), 0.001f);
                    tracer_fields(
                        [&](Array3<float>& f, int) { f(i, j, 2 * k - 1) = f(i, j, 2 * k) * run.util1(i, j); });
                    for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k - 1, n) = trcr(i, j, 2 * k, n) * run.util1(i, j);
                } else {
                    // A sea point without a thickness keeps its values and lends none.
                    if (sea(i, j)) run.util1(i, j) = flag;
                    tracer_fields([&](Array3<float>& f, int) { f(i, j, 2 * k - 1) = flag; });
                    for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k - 1, n) = flag;
                }
            }
        psmoo(run.util1.data(), run.work.data());
        tracer_fields([&](Array3<float>& f, int) { psmoo(f.ptr(1, 1, 2 * k - 1), run.work.data()); });
        for (int n = 1; n <= ntracr; ++n) psmoo(trcr.ptr(1, 1, 2 * k - 1, n), run.work.data());
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i)
                if (sea(i, j) && run.util1(i, j) != flag) {
                    tracer_fields(
                        [&](Array3<float>& f, int) { f(i, j, 2 * k) = f(i, j, 2 * k - 1) / run.util1(i, j); });
                    for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k, n) = trcr(i, j, 2 * k - 1, n) / run.util1(i, j);
                }
    }
}

// Smoothing, third part: velocities as transports, thicknesses, interfaces
// and the boundary- and mixed-layer thicknesses (bounded by the bottom).
void smooth_flow() {
    // A velocity beside a sea point without a thickness has no transport:
    // flag, which the smoothing passes over, and the velocity is kept.
    auto no_transport = [](int i, int j, int i2, int j2, int k) {
        return sea(i, j) && sea(i2, j2) && (dp(i, j, k) == flag || dp(i2, j2, k) == flag);
    };
    // So has a mixed-layer velocity beside a sea point without a mixed-layer
    // depth (the flag or a data void).
    auto no_mixed_transport = [](int i, int j, int i2, int j2) {
        return sea(i, j) && sea(i2, j2) && (rt::no_value(dpmixl(i, j)) || rt::no_value(dpmixl(i2, j2)));
    };
    // The velocities kept at those faces, with their points.
    std::vector<std::pair<std::size_t, float>> kept_u, kept_v;
    for (int k = 1; k <= run.kkin; ++k) {
        for (int j = 1; j <= jj1; ++j)
            for (int i = 2; i <= ii1; ++i) {
                if (k == 1) {
                    const bool none = no_mixed_transport(i, j, i - 1, j);
                    if (none) kept_u.emplace_back(umix.ptr(i, j) - umix.data(), umix(i, j));
                    umix(i, j) = none ? flag : (dpmixl(i, j) + dpmixl(i - 1, j)) * umix(i, j);
                }
                run.uflux(i, j) = no_transport(i, j, i - 1, j, k)
                                      ? flag
                                      : std::max(0.01f, dp(i, j, k) + dp(i - 1, j, k)) * u(i, j, 2 * k);
            }
        for (int j = 2; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) {
                if (k == 1) {
                    const bool none = no_mixed_transport(i, j, i, j - 1);
                    if (none) kept_v.emplace_back(vmix.ptr(i, j) - vmix.data(), vmix(i, j));
                    vmix(i, j) = none ? flag : (dpmixl(i, j) + dpmixl(i, j - 1)) * vmix(i, j);
                }
                run.vflux(i, j) = no_transport(i, j, i, j - 1, k)
                                      ? flag
                                      : std::max(0.01f, dp(i, j, k) + dp(i, j - 1, k)) * v(i, j, 2 * k);
            }
        if (k == 1) {
            usmoo(umix.data(), run.work.data());
            vsmoo(vmix.data(), run.work.data());
        }
        usmoo(run.uflux.data(), run.work.data());
        vsmoo(run.vflux.data(), run.work.data());
        psmoo(dp.ptr(1, 1, k), run.work.data());
        for (int j = 1; j <= jj1; ++j)
            for (int i = 2; i <= ii1; ++i) {
                if (k == 1) umix(i, j) = unflux(umix(i, j), dpmixl(i, j) + dpmixl(i - 1, j));
                if (!no_transport(i, j, i - 1, j, k))
                    u(i, j, 2 * k) = run.uflux(i, j) / std::max(0.01f, dp(i, j, k) + dp(i - 1, j, k));
            }
        for (int j = 2; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) {
                if (k == 1) vmix(i, j) = unflux(vmix(i, j), dpmixl(i, j) + dpmixl(i, j - 1));
                if (!no_transport(i, j, i, j - 1, k))
                    v(i, j, 2 * k) = run.vflux(i, j) / std::max(0.01f, dp(i, j, k) + dp(i, j - 1, k));
            }
        if (k == 1) {
            for (auto [at, vel] : kept_u) umix.data()[at] = vel;
            for (auto [at, vel] : kept_v) vmix.data()[at] = vel;
        }
        if (k < run.kkin) psmo1(p.ptr(1, 1, k + 1), run.work.data(), p.ptr(1, 1, kk + 1));
        if (k == 1) {
            psmo1(dpbl.data(), run.work.data(), p.ptr(1, 1, kk + 1));
            psmo1(dpmixl.data(), run.work.data(), p.ptr(1, 1, kk + 1));
        }
        // An interface below a thickness without a value stays without one.
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) {
                if (!sea(i, j)) continue;
                if (dp(i, j, k) == flag || p(i, j, k) == flag) {
                    if (k < run.kkin) p(i, j, k + 1) = flag;
                } else {
                    dp(i, j, k) = p(i, j, k + 1) - p(i, j, k);
                }
            }
    }
}

// Thin-layer window of the velocities of layers 2 and deeper.
void thin_layer_velocities() {
    if (!run.mthin) return;
    for (int k = 2; k <= run.kkin; ++k) {
        for (int j = 1; j <= jj1; ++j)
            for (int i = 2; i <= ii1; ++i) {
                if (!(std::min(depths(i, j), depths(i - 1, j)) > 0.0f)) continue;
                if (interface_void(i, j, run.kkin + 1) || interface_void(i - 1, j, run.kkin + 1)) continue;
                u(i, j, 2 * k - 1) = 0.0f;
                float sum = 0.0f;
                const float pmid = (p(i, j, k) + p(i - 1, j, k) + p(i, j, k + 1) + p(i - 1, j, k + 1)) * 0.25f;
                const float plo = pmid - 0.005f, phi = pmid + 0.005f;
                for (int k1 = 1; k1 <= run.kkin; ++k1) {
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
                if (interface_void(i, j, run.kkin + 1) || interface_void(i, j - 1, run.kkin + 1)) continue;
                v(i, j, 2 * k - 1) = 0.0f;
                float sum = 0.0f;
                const float pmid = (p(i, j, k) + p(i, j - 1, k) + p(i, j, k + 1) + p(i, j - 1, k + 1)) * 0.25f;
                const float plo = pmid - 0.005f, phi = pmid + 0.005f;
                for (int k1 = 1; k1 <= run.kkin; ++k1) {
                    const float delp = std::max(
                        0.0f, std::min((p(i, j, k1 + 1) + p(i, j - 1, k1 + 1)) * 0.5f, phi) -
                                  std::max((p(i, j, k1) + p(i, j - 1, k1)) * 0.5f, plo));
                    sum += delp;
                    v(i, j, 2 * k - 1) += v(i, j, 2 * k1) * delp;
                }
                if (sum > 0.0f) v(i, j, 2 * k) = v(i, j, 2 * k - 1) / sum;
            }
    }
}

// Odd slots: copies for the section transform (ke too where it is drawn).
void second_slots(bool with_ke) {
    need_layers(run.kkin);
    vertical_velocity_down_to(run.kkin);
    for (int k = 1; k <= run.kkin; ++k)
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) {
                if (with_ke) ke(i, j, 2 * k - 1) = ke(i, j, 2 * k);
                run.w(i, j, 2 * k - 1) = run.w(i, j, 2 * k);
                temp(i, j, 2 * k - 1) = temp(i, j, 2 * k);
                saln(i, j, 2 * k - 1) = saln(i, j, 2 * k);
                th3d(i, j, 2 * k - 1) = th3d(i, j, 2 * k);
                for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k - 1, n) = trcr(i, j, 2 * k, n);
            }
}

void averages_and_smoothing() {
    if (run.smooth || run.mthin) need_layers(run.kkin);
    surface_height_range();
    thin_layer_scalars();
    if (run.smooth) {
        smooth_surface_layer();
        smooth_layer_scalars();
        smooth_flow();
    }
    thin_layer_velocities();
}

// ---------------------------------------------------------------- map road

std::string panel_title(bool eddy) {
    if (eddy && run.artype == 3) return run.label.substr(32, 19) + "eddy" + run.label.substr(55, 26);
    return run.label.substr(32, 49);
}

void advance_if_full() {
    if (run.nquad == 0) fram(run.ncount);
}

void group_break() {
    if (run.nquad > 0) {
        fram(run.ncount);
        run.nquad = 0;
    }
}

namespace {

void overlay() {
    if (style.track_overlay && run.ltrack) tracks(plon.data(), plat.data(), ii, jj, run.ltrack_xy, trim(run.flnmtr));
}

// The panel with the palette range chosen, the overlay, the label block and the frame advance.
void draw_map(const MapRoad& m, const float* field, int pi, int pj, float offset) {
    horplt(field, plon.data(), plat.data(), ii, jj, pi, pj, run.qqmn, run.qqmx, run.qq, m.strmf ? -495 : 0,
           panel_title(m.eddy), offset, run.nquad, true, run.lalolb, run.lalogr);
    overlay();
    style.labels(m);
    advance_if_full();
}

}  // namespace

// Interval, palette, panel, overlay, label block and frame advance of one map.
void road(const MapRoad& m, const float* field, float qqin) {
    const int scan_i = m.strmf_scan_all ? ii : ii1, scan_j = m.strmf_scan_all ? jj : jj1;
    if (run.kpalet >= 2 && qqin == 0.0f && style.colour_intervals && m.colour_auto) {
        run.qq = contur_colors(field, ii, ii1, jj1, rt::nint(run.cntrs(run.kpalet)));
    } else {
        run.qq = contur(field, ii, scan_i, scan_j);
        if (!std::isnan(m.lo)) run.qq = std::max(m.lo, run.qq);
        if (!std::isnan(m.hi)) run.qq = std::min(m.hi, run.qq);
    }
    if (qqin != 0.0f) run.qq = qqin;
    if (m.echo) rt::free_write(6, {m.echo, conrng.amn, conrng.amx, run.qq});
    run.label.replace(32, 18, fixed_length(m.title, 18));

    const int pi = m.strmf ? ii : ii1, pj = m.strmf ? jj : jj1;
    const float offset = m.strmf ? 0.0f : style.offset;
    if (m.line_pass) {
        colopt.ipalet = 0;
        const float q5 = 0.2f * run.qq;
        horplt(field, plon.data(), plat.data(), ii, jj, pi, pj, q5, q5, q5, 495, blank, offset, run.nquad, false,
               run.lalolb, run.lalogr);
    }

    colopt.ipalet = run.kpalet;
    const float half = run.qq * 0.5f * (run.kpalet >= 0 ? run.cntrs(run.kpalet) : 0.0f);
    if (run.kpalet < 2) {
        run.qqmn = run.qqmx = 0.0f;
        if (m.strmf) {
            run.qqmn = -15.5f * run.qq;
            run.qqmx = 15.5f * run.qq;
        }
    } else if (m.centre == MapRoad::zero) {
        run.qqmn = -half;
        run.qqmx = half;
    } else if (m.centre == MapRoad::speed) {
        run.qqmn = 0.0f;
        run.qqmx = run.qq * run.cntrs(run.kpalet);
    } else {
        if (qqin > 0.0f) {
            if (m.read_centre) {
                blkinr(run.qqc, "center", m.cfmt);
                if (m.held) *m.held = run.qqc;
            } else if (m.held) {
                run.qqc = *m.held;
            }
        } else if (!style.auto_centre) {
            // No automatic centre: the contouring chooses, a stream function
            // spans +-15.5 intervals.
            run.qqmn = m.strmf ? -15.5f * run.qq : 0.0f;
            run.qqmx = m.strmf ? 15.5f * run.qq : 0.0f;
            return draw_map(m, field, pi, pj, offset);
        } else {
            // A constant field has no interval: centre it on 0.
            // Rounded as nint does (halves away from zero), without an
            // integer conversion that a far-off range could overflow.
            run.qqc = run.qq != 0.0f ? std::round(((conrng.amn + conrng.amx) * 0.5f) / run.qq) * run.qq : 0.0f;
        }
        run.qqmn = run.qqc - run.qq * 0.5f * run.cntrs(run.kpalet);
        run.qqmx = run.qqc + run.qq * 0.5f * run.cntrs(run.kpalet);
    }
    draw_map(m, field, pi, pj, offset);
}

// Velocity arrows on the staggered lattice; `keep` decides each arrow.
void arrow_map(const char* title, const float* uu, const float* vv,
               const std::function<bool(int, int, float, float)>& keep, bool scale_first) {
    if (run.i_th < 1) fail({"error - i_th must be at least 1 for velocity arrows, i_th =", run.i_th});
    run.label.replace(32, 18, fixed_length(title, 18));
    run.work.fill(0.0f);
    colopt.ipalet = 0;
    horplt(run.work.data(), plon.data(), plat.data(), ii, jj, ii1, jj1, 1.0f, 1.0f, 2.0f, 0, run.label.substr(32, 49),
           0.0f, run.nquad, true, run.lalolb, run.lalogr);
    auto U = [&](int i, int j) { return uu[(i - 1) + std::int64_t(j - 1) * ii]; };
    auto V = [&](int i, int j) { return vv[(i - 1) + std::int64_t(j - 1) * ii]; };
    const float rth = static_cast<float>(run.i_th);
    arrow_lattice(ii1, jj1, run.i_th, [&](int i, int j) {
        const float su = U(i, j) + U(i + 1, j), sv = V(i, j) + V(i, j + 1);
        const float du = scale_first ? rth * 100.0f * su / (4.0f * run.thresh) : rth * (su * 100.0f) / (run.thresh * 4.0f);
        const float dv = scale_first ? rth * 100.0f * sv / (4.0f * run.thresh) : rth * (sv * 100.0f) / (run.thresh * 4.0f);
        if (keep(i, j, du, dv))
            arrow1(static_cast<float>(i) - du, static_cast<float>(j) - dv, static_cast<float>(i) + du,
                   static_cast<float>(j) + dv, rth);
    });
    overlay();
    if (style.arrow_region) ncar::pcloqu(run.xlab0, run.ylab0, trim(run.region), run.csb, 0.0f, 0.0f);
    legend1(run.xlabv, run.ylabv, run.thresh, rth);
    advance_if_full();
}

bool arrow_clear_of_land(int i, int j, float du, float dv) {
    const float m =
        std::min({du * du + dv * dv, depths(i - 1, j - 1), depths(i, j - 1), depths(i - 1, j), depths(i, j)});
    return m > run.film;
}

// Speed and components on the pressure points from staggered velocities (cm/s).
void build_speed(const float* uu, const float* vv) {
    auto U = [&](int i, int j) { return uu[(i - 1) + std::int64_t(j - 1) * ii]; };
    auto V = [&](int i, int j) { return vv[(i - 1) + std::int64_t(j - 1) * ii]; };
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (ip(i, j) != 0 && i < ii && j < jj) {
                const float su = U(i, j) + U(i + 1, j), sv = V(i, j) + V(i, j + 1);
                run.util1(i, j) = 50.0f * std::sqrt(su * su + sv * sv);
            } else {
                run.util1(i, j) = flag;
            }
        }
}

void build_ucomp(const float* uu) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i)
            run.util1(i, j) = ip(i, j) != 0 && i < ii
                              ? 50.0f * (uu[(i - 1) + std::int64_t(j - 1) * ii] + uu[i + std::int64_t(j - 1) * ii])
                              : flag;
}

void build_vcomp(const float* vv) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i)
            run.util1(i, j) = ip(i, j) != 0 && j < jj
                              ? 50.0f * (vv[(i - 1) + std::int64_t(j - 1) * ii] + vv[(i - 1) + std::int64_t(j) * ii])
                              : flag;
}

// Stream function of the transports uflux, vflux onto util1 (pressure points).
void stream_function(const Array2<float>& ut, const Array2<float>& vt) {
    // Row by row over row pointers, the sea test a select, so that a row
    // runs as vectors; the first column takes itself as its left neighbour.
    for (int j = 1; j <= jj; ++j) {
        const int jm = std::max(j - 1, 1);
        const float* __restrict v0 = vt.ptr(1, j);
        const float* __restrict sy = scvy.ptr(1, j);
        const float* __restrict u0 = ut.ptr(1, j);
        const float* __restrict ub = ut.ptr(1, jm);
        const float* __restrict sx = scux.ptr(1, j);
        const float* __restrict sxb = scux.ptr(1, jm);
        const int* __restrict sea = iq.ptr(1, j);
        float* __restrict vo = run.vort.ptr(1, j);
        auto point = [=](int n, int nl) __attribute__((always_inline)) {
            const float c = 1e-6f * (v0[n] * sy[n] - v0[nl] * sy[nl] - u0[n] * sx[n] + ub[n] * sxb[n]);
            vo[n] = sea[n] == 1 ? c : 0.0f;
        };
        point(0, 0);
        for (int n = 1; n < ii; ++n) point(n, n - 1);
    }
    float s = 0.0f;
    for (int j = 1; j <= jj - 1; ++j) {
        if (j >= 2) s = s - 0.5f * (ut(1, j) * scux(1, j) + ut(1, j - 1) * scux(1, j - 1));
        run.strmf(1, j) = iq(1, j) == 1 ? 1e-6f * s : 0.0f;
        float r = s, wprev = 0.0f;
        for (int i = 2; i <= ii; ++i) {
            const float wnew = vt(i, j) * scvy(i, j);
            r = r + 0.5f * (wnew + wprev);
            wprev = wnew;
            run.strmf(i, j) = iq(i, j) == 1 ? 1e-6f * r : 0.0f;
        }
    }
    for (int i = 1; i <= ii; ++i) run.strmf(i, jj) = 0.0f;
    run.util1.fill(1.0f);
    gosmer(ii, jj, run.vort.data(), run.strmf.data(), run.util1.data(), run.util1.data(), run.work.data());
    qsmoo(run.strmf.data(), run.work.data());
    // The mean of the sea q points around each sea p point, as selects: a q
    // point that is not sea adds -0, which leaves every sum as it is.
    for (int j = 1; j < jj; ++j) {
        const float* __restrict s0 = run.strmf.ptr(1, j);
        const float* __restrict s1 = run.strmf.ptr(1, j + 1);
        const int* __restrict q0 = iq.ptr(1, j);
        const int* __restrict q1 = iq.ptr(1, j + 1);
        const int* __restrict sea = ip.ptr(1, j);
        float* __restrict mean = run.util1.ptr(1, j);
        for (int n = 0; n < ii - 1; ++n) {
            float sum = 0.0f;
            sum += q0[n] == 1 ? s0[n] : -0.0f;
            sum += q0[n + 1] == 1 ? s0[n + 1] : -0.0f;
            sum += q1[n] == 1 ? s1[n] : -0.0f;
            sum += q1[n + 1] == 1 ? s1[n + 1] : -0.0f;
            const int cnt = (q0[n] == 1) + (q0[n + 1] == 1) + (q1[n] == 1) + (q1[n + 1] == 1);
            const float m = sum / static_cast<float>(std::max(cnt, 1));
            mean[n] = sea[n] != 0 && cnt > 0 ? m : flag;
        }
        mean[ii - 1] = flag;
    }
    for (int i = 1; i <= ii; ++i) run.util1(i, jj) = flag;
}

// Component, speed and arrow maps switched by the threshold `thresh`
// (barotropic or mixed-layer velocities).
void flow_maps(const float* uu, const float* vv, bool mixed) {
    if (run.thresh < 0.0f) {
        float qqin = -run.thresh;
        const MapRoad base{.lo = 0.01f, .hi = 100, .cu = " cm/s", .ci_text = ci_cms, .range_text = range61};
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
        road(mu, run.util1.data(), qqin);
        build_vcomp(vv);
        road(mv, run.util1.data(), qqin);
        qqin = qqin * 0.5f;
        build_speed(uu, vv);
        road(ms, run.util1.data(), qqin);
    } else if (run.thresh > 0.0f) {
        if (!mixed) {
            arrow_map("    baro. velocity", uu, vv, [](int, int, float, float) { return true; },
                      style.baro_arrow_scale_first);
        } else {
            arrow_map("mix.lyr. velocity ", uu, vv, [](int i, int j, float du, float dv) {
                if (!arrow_clear_of_land(i, j, du, dv)) return false;
                if (run.mdens)
                    return p(i, j, 2) >= p(i, j, 1) + 0.01f && std::fabs(th3d(i, j, 2) - theta(1)) <= 0.002f;
                if (run.mthin) return p(i, j, 2) >= p(i, j, 1) + 0.01f;
                return true;
            });
        }
    }
}

// ---------------------------------------------------------- surface maps

// A map of a field as it stands: its deck line (the units in the echo, none
// without), the skip test and the road.
void field_map(const char* name, const char* unit, const float* field, MapRoad m) {
    std::string buf;
    const char* fmt = unit ? fmt_unit(buf, unit) : "(\"blkinr: \",a6,\" =\",f11.4)";
    float qqin = 0.0f;
    blkinr(qqin, name, fmt);
    if (qqin < 0.0f) return;
    m.cfmt = fmt;
    road(m, field, qqin);
}

// Bathymetry (with a line pass), surface heat flux, evaporation minus
// precipitation and the surface trends; a group break.
void bathymetry_and_flux_maps() {
    std::string f1, f2;
    float qqin = 0.0f;
    blkinr(qqin, "botqq ", fmt_unit(f1, " m"));
    if (qqin >= 0.0f) {
        run.label.replace(32, 18, fixed_length(" bathymetry       ", 18));
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) run.util1(i, j) = p(i, j, kk + 1);
        MapRoad m{.title = " bathymetry       ", .lo = 10.0f, .cu = " m", .ci_text = ci_m, .range_text = range61,
                  .line_pass = true};
        m.cfmt = fmt_unit(f2, " m");
        road(m, run.util1.data(), qqin);
    }
    field_map("flxqq ", " w/m^2", surflx.data(),
              {.title = " surf. heat flux  ", .lo = 2, .hi = 50, .echo = "surflx= ", .cu = " w/m^2",
               .ci_text = "('ci ',f5.1,' w/m^2')", .range_text = "(f7.1,' to',f8.1)"});
    field_map("empqq ", " mm/day", emnp.data(),
              {.title = " surf. evap-precip", .lo = 2, .hi = 500, .echo = "  emnp= ", .cu = " mm/day",
               .ci_text = "('ci ',f5.1,' mm/day')", .range_text = "(f7.1,' to',f8.1)"});
    field_map("ttrqq ", " deg/day", ttrend.data(),
              {.title = " surf. temp. trend", .lo = 2, .hi = 50, .echo = "ttrend= ", .cu = " deg/day",
               .cf1 = "(f10.3)", .cf2 = "(f10.3)", .ci_text = "('ci ',f5.3,' deg/day')",
               .range_text = "(f7.3,' to',f8.3)"});
    field_map("strqq ", " psu/day", strend.data(),
              {.title = " surf. saln. trend", .lo = 2, .hi = 50, .echo = "strend= ", .cu = " psu/day",
               .cf1 = "(f10.3)", .cf2 = "(f10.3)", .ci_text = "('ci ',f5.3,' psu/day')",
               .range_text = "(f7.3,' to',f8.3)"});
    group_break();
}

// Ice coverage, thickness and temperature; a group break.
void ice_maps() {
    field_map("icvqq ", style.ice_cover_unit, covice.data(),
              {.title = "     ice coverage ", .lo = 0.01f, .hi = 1, .echo = "covice = ", .cu = " ", .cf1 = "(f10.2)",
               .cf2 = "(f10.3)", .ci_text = "('ci ',f5.2)", .range_text = "(f5.3,' to',f6.3)"});
    field_map("ithqq ", " m", thkice.data(),
              {.title = "    ice thickness ", .lo = 0.01f, .hi = 10, .echo = "thkice = ", .cu = " m", .cf1 = "(f10.2)",
               .cf2 = "(f10.2)", .ci_text = "('ci ',f5.2,' m')", .range_text = "(f5.2,' to',f6.2)"});
    field_map("ictqq ", " deg", temice.data(),
              {.title = "   ice temperture ", .lo = 0.1f, .hi = 5, .cu = " deg", .cf1 = "(f10.3)", .cf2 = "(f10.2)",
               .ci_text = "('ci ',f6.3,' deg')", .range_text = "(f6.2,' to',f6.2)"});
    group_break();
}

// Barotropic speed, components or arrows, and stream function (of the
// transports in uflux, vflux); a group break.
void barotropic_maps() {
    std::string fs, f2;
    const char* fcms = fmt_unit(fs, " cm/s");
    const char* fsv = fmt_unit(f2, " sv");
    float qqin = 0.0f, bspd = -1.0f, qqsf = 0.0f, centre = 0.0f;
    int which = 0;
    run.thresh = 0.0f;
    blkinr2(qqin, which, "bspdqq", fcms, "bsfqq ", fsv);
    if (which == 1) {
        bspd = qqin;
        if (run.kpalet >= 2 && bspd > 0.0f) blkinr(centre, "center", fcms);
        blkinr(run.thresh, "bthrsh", fcms);
        blkinr(qqsf, "bsfqq ", fsv);
    } else {
        qqsf = qqin;
    }
    if (bspd >= 0.0f) {
        build_speed(ubaro.data(), vbaro.data());
        MapRoad m{.title = "    baro. speed   ", .lo = 0.01f, .hi = 100, .echo = "bspeed = ", .cu = " cm/s",
                  .ci_text = ci_cms, .range_text = range61};
        m.held = &centre;
        m.read_centre = false;
        road(m, run.util1.data(), bspd);
    }
    flow_maps(ubaro.data(), vbaro.data(), false);
    if (qqsf >= 0.0f) {
        run.label.replace(32, 18, fixed_length("barotropic strmf. ", 18));
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                const int im = std::max(i - 1, 1), jm = std::max(j - 1, 1);
                // No transport where a depth has no value, as on land.
                run.uflux(i, j) = iu(i, j) == 1 && p(i, j, kk + 1) != flag && p(im, j, kk + 1) != flag
                                      ? std::min(p(i, j, kk + 1), p(im, j, kk + 1)) * ubaro(i, j)
                                      : 0.0f;
                run.vflux(i, j) = iv(i, j) == 1 && p(i, j, kk + 1) != flag && p(i, jm, kk + 1) != flag
                                      ? std::min(p(i, j, kk + 1), p(i, jm, kk + 1)) * vbaro(i, j)
                                      : 0.0f;
            }
        stream_function(run.uflux, run.vflux);
        MapRoad m{.title = "barotropic strmf. ", .lo = 1, .hi = 50, .cu = " Sv", .ci_text = "('ci ',f4.1,' sv')",
                  .range_text = range61, .strmf = true};
        m.cfmt = fsv;
        road(m, run.util1.data(), qqsf);
    }
    group_break();
}

// The mixed-layer maps from a frame of their own: velocities by mthrsh, the
// boundary- and mixed-layer thicknesses, temperature, salinity, density.
void mixed_layer_maps() {
    std::string fs;
    run.nquad = -1;
    blkinr(run.thresh, "mthrsh", fmt_unit(fs, " cm/s"));
    flow_maps(umix.data(), vmix.data(), true);
    field_map("bltqq ", " m", dpbl.data(),
              {.title = "bnd.layr.thickness", .lo = 10, .cu = " m", .ci_text = ci_m, .range_text = range61,
               .line_pass = true});
    field_map("mltqq ", " m", dpmixl.data(),
              {.title = "mix.layr.thickness", .lo = 10, .cu = " m", .ci_text = ci_m, .range_text = range61,
               .line_pass = true});
    field_map("sstqq ", " deg", tmix.data(),
              {.title = "mix.layr.temp     ", .lo = 0.1f, .hi = 5, .cu = " deg", .cf1 = "(f10.3)", .cf2 = "(f10.2)",
               .ci_text = "('ci ',f6.3,' deg')", .range_text = "(f5.2,' to',f6.2)"});
    field_map("sssqq ", " psu", smix.data(),
              {.title = "mix.layr.saln     ", .lo = 0.02f, .hi = 2, .cu = " psu", .cf1 = "(f10.3)", .cf2 = "(f10.2)",
               .ci_text = "('ci ',f5.3,' psu')", .range_text = "(f6.2,' to',f7.2)"});
    field_map("ssdqq ", " sig", thmix.data(),
              {.title = "mix.layr.dens     ", .lo = 0.1f, .hi = 0.5f, .cu = " sig", .cf1 = "(f10.3)", .cf2 = "(f10.2)",
               .ci_text = "('ci ',f5.3,' sig')", .range_text = "(f5.2,' to',f6.2)"});
}

// ---------------------------------------------------------- layer groups

// A text for a quoted format literal: a quote inside is doubled.
std::string quote_doubled(std::string_view text) {
    std::string s;
    for (char c : text) {
        s += c;
        if (c == '"') s += c;
    }
    return s;
}

// The deck-line format of a tracer: the units follow the number directly.
std::string tracer_line_format(int ktr) {
    return rt::fmt_string("(a,a,a)", {"(\"blkinr: \",a6,\" =\",f11.4,\"",
                                      quote_doubled(trim(run.ctrc_units[ktr])) + style.tracer_unit_end, "\")"});
}

namespace {

bool interface_at_bottom(int i, int j, int k) { return p(i, j, k + 1) + 0.01f > p(i, j, kk + 1); }

// The blanking of the layer velocity maps: thin (mthin) or off density (mdens).
void velocity_mask(int k) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (run.util1(i, j) == flag) continue;
            if ((run.mthin && thin(i, j, k)) || (run.mdens && off_density(i, j, k))) run.util1(i, j) = flag;
        }
}

}  // namespace

// The 18-character title of a layer map: by target density (kin > 0) or layer number.
std::string layer_title(int k, int kin, const char* sig, const char* lay, std::string_view extra) {
    if (extra.empty()) return kin > 0 ? rt::fmt_string(sig, {theta(k)}) : rt::fmt_string(lay, {k});
    return kin > 0 ? rt::fmt_string(sig, {theta(k), extra}) : rt::fmt_string(lay, {k, extra});
}

// Layer speed, then components and speed at half interval, or arrows.
void layer_velocity_maps(int k, int kf, int kin) {
    std::string ft, tt;
    const float* uk = u.ptr(1, 1, 2 * k);
    const float* vk = v.ptr(1, 1, 2 * k);
    const char* fcms = fmt_unit(ft, " cm/s");
    if (k == kf) {
        float value = 0;
        int which = 0;
        blkinr2(value, which, "spdqq ", fcms, "vthrsh", fcms);
        if (which == 1) {
            run.spdqq = value;
            if (run.kpalet >= 2 && run.spdqq > 0.0f) blkinr(run.qqcspd, "center", fcms);
            blkinr(run.thresh, "vthrsh", fcms);
        } else {
            run.thresh = value;
            run.spdqq = -1.0f;
        }
    }
    const char* spd_sig = run.baclin ? "('sig=',f5.2,' bcl.spd.')" : "('sig=',f5.2,' speed   ')";
    const char* spd_lay = run.baclin ? "('layer=',i2.2,'  bcl.spd.')" : "('layer=',i2.2,'  speed   ')";
    if (run.spdqq >= 0.0f) {
        build_speed(uk, vk);
        velocity_mask(k);
        tt = layer_title(k, kin, spd_sig, spd_lay);
        MapRoad m{.title = tt.c_str(), .lo = 0.01f, .hi = 100, .echo = "speed  = ", .cu = " cm/s", .ci_text = ci_cms,
                  .range_text = range61, .colour_auto = false};
        m.held = &run.qqcspd;
        m.read_centre = false;
        road(m, run.util1.data(), run.spdqq);
    }
    if (run.thresh < 0.0f) {
        float qqin = -run.thresh;
        std::string t1 = layer_title(k, kin, run.baclin ? "('sig=',f5.2,' u-b.vel.')" : "('sig=',f5.2,' u-veloc.')",
                                     run.baclin ? "('layer=',i2.2,'  u-b.vel.')" : "('layer=',i2.2,'  u-veloc.')");
        std::string t2 = layer_title(k, kin, run.baclin ? "('sig=',f5.2,' v-b.vel.')" : "('sig=',f5.2,' v-veloc.')",
                                     run.baclin ? "('layer=',i2.2,'  v-b.vel.')" : "('layer=',i2.2,'  v-veloc.')");
        std::string t3 = layer_title(k, kin, spd_sig, spd_lay);
        const MapRoad base{
            .lo = 0.01f, .hi = 100, .cu = " cm/s", .ci_text = ci_cms, .range_text = range61, .colour_auto = false};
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
        velocity_mask(k);
        road(mu, run.util1.data(), qqin);
        build_vcomp(vk);
        velocity_mask(k);
        road(mv, run.util1.data(), qqin);
        qqin = qqin * 0.5f;
        build_speed(uk, vk);
        velocity_mask(k);
        road(ms, run.util1.data(), qqin);
    } else if (run.thresh > 0.0f) {
        tt = layer_title(k, kin, run.baclin ? "('sig=',f5.2,' bcl.vel.')" : "('sig=',f5.2,' velocity')",
                         run.baclin ? "('layer=',i2.2,'  bcl.vel.')" : "('layer=',i2.2,'  velocity')");
        arrow_map(tt.c_str(), uk, vk, [k](int i, int j, float du, float dv) {
            if (!arrow_clear_of_land(i, j, du, dv)) return false;
            return !run.mthin || p(i, j, k + 1) >= p(i, j, k) + 0.01f;
        });
    }
}

bool layer_map_wanted(float& qqv, bool first, const char* name, const char* fmt) {
    if (first && name) blkinr(qqv, name, fmt);
    return qqv >= 0.0f;
}

void layer_map_road(MapRoad m, float& qqv, float& centre, bool first, const char* cfmt) {
    m.cfmt = cfmt;
    m.held = &centre;
    m.read_centre = first;
    road(m, run.util1.data(), qqv);
}

// Vertical velocity (cm/day) and interface depth (m), each with a line pass.
void layer_wvel_and_interface_maps(int k, int kf, int kin) {
    const bool first = k == kf;
    const bool blank_thin = style.thin_w_and_interface && run.mthin;
    std::string fw, fm, tt;
    fmt_unit(fw, " cm/day");
    fmt_unit(fm, " m");
    if (first) {
        float value = 0;
        int which = 0;
        blkinr2(value, which, "wvelqq", fw.c_str(), "infqq ", fm.c_str());
        if (which == 1) {
            run.qqwvel = std::max(value, -1.0f);
        } else {
            run.qqinf = value;
            run.qqwvel = -99.0f;
        }
    }
    if (run.qqwvel >= 0.0f) {
        vertical_velocity_down_to(k);
        tt = layer_title(k, kin, "('sig=',f5.2,' w.veloc ')", "('layer=',i2.2,'  w.veloc ')");
        MapRoad m{.title = tt.c_str(), .lo = 10, .cu = " cm/day", .cf1 = "(f10.2)", .cf2 = "(f10.1)",
                  .ci_text = "('ci ',f5.2,' cm/day')", .range_text = range61, .line_pass = true};
        m.cfmt = fw.c_str();
        m.held = &run.qqciwf;
        m.read_centre = first;
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                const float x = run.w(i, j, 2 * k);
                run.util1(i, j) = x == flag || (blank_thin && thin(i, j, k)) ? flag : x * 8.64e6f;
            }
        road(m, run.util1.data(), run.qqwvel);
    }
    if (first && run.qqwvel != -99.0f) blkinr(run.qqinf, "infqq ", fm.c_str());
    tt = layer_title(k, kin, "('sig=',f5.2,'  i.depth')", "('layer=',i2.2,'   i.depth')");
    layer_field_map({.title = tt.c_str(), .lo = 10, .cu = " m", .ci_text = ci_m, .range_text = range61, .line_pass = true},
                    run.qqinf, run.qqcinf, first,
                    nullptr, fm.c_str(), fm.c_str(), [k](int i, int j) { return p(i, j, k + 1); },
                    [k, blank_thin](int i, int j) { return blank_thin && interface_at_bottom(i, j, k); });
}

// Thickness, temperature, salinity and density.
void layer_scalar_maps(int k, int kf, int kin) {
    const bool first = k == kf;
    auto blanked = [k](int i, int j) { return layer_blank(i, j, k); };
    std::string fm, fd, fs, fc, fsig, tt;
    fmt_unit(fm, " m");
    tt = layer_title(k, kin, "('sig=',f5.2,'  thknss ')", "('layer=',i2.2,'   thknss ')");
    layer_field_map({.title = tt.c_str(), .lo = 10, .cu = " m", .ci_text = ci_m, .range_text = range61, .line_pass = true},
                    run.qqthk, run.qqcthk, first,
                    "thkqq ", fm.c_str(), fm.c_str(), [k](int i, int j) { return dp(i, j, k); },
                    [k](int i, int j) { return top_at_bottom(i, j, k); });
    fmt_unit(fd, " deg");
    tt = layer_title(k, kin, "('sig=',f5.2,'  temp   ')", "('layer=',i2.2,'   temp   ')");
    layer_field_map({.title = tt.c_str(), .lo = 0.1f, .hi = 0.5f, .cu = " deg", .cf1 = "(f10.3)", .cf2 = "(f10.2)",
                     .ci_text = "('ci ',f6.3,' deg')", .range_text = "(f5.2,' to',f6.2)"},
                    run.qqtem, run.qqctem, first, "temqq ", fd.c_str(), fd.c_str(),
                    [k](int i, int j) { return temp(i, j, 2 * k); }, blanked);
    fmt_unit(fs, " psu");
    tt = layer_title(k, kin, "('sig=',f5.2,' salinity')", "('layer=',i2.2,'  salinity')");
    layer_field_map({.title = tt.c_str(), .cu = " psu", .cf1 = "(f10.3)", .cf2 = "(f10.2)",
                     .ci_text = "('ci ',f5.3,' psu')", .range_text = "(f5.2,' to',f6.2)"},
                    run.qqsal, run.qqcsal,
                    first, "salqq ", fs.c_str(), fs.c_str(), [k](int i, int j) { return saln(i, j, 2 * k); }, blanked);
    fmt_unit(fc, "kg/m^3");
    fmt_unit(fsig, " sig");
    tt = layer_title(k, kin, "('sig=',f5.2,' density ')", "('layer=',i2.2,'  density ')");
    layer_field_map({.title = tt.c_str(), .lo = 0.01f, .hi = 0.5f, .cu = " sig", .cf1 = "(f10.3)",
                     .cf2 = kin > 0 ? "(f10.3)" : "(f10.2)", .ci_text = "('ci ',f5.3,' sig')",
                     .range_text = kin > 0 ? "(f6.3,' to',f6.3)" : "(f6.2,' to',f6.2)"},
                    run.qqtth, run.qqctth, first, "tthqq ", fsig.c_str(), fc.c_str(),
                    [k](int i, int j) { return th3d(i, j, 2 * k); }, blanked);
}

void layer_tracer_maps(int k, int kf, int kin) {
    for (int ktr = 1; ktr <= ntracr; ++ktr) {
        const std::string cline = tracer_line_format(ktr);
        const std::string cfrmt = fixed_length("(" + trim(run.ctrc_format[ktr]) + ")", 10);
        const std::string units = trim(run.ctrc_units[ktr]);
        const std::string tt = layer_title(k, kin, "('sig=',f5.2,1x,a8)", "('layer=',i2.2,2x,a8)",
                                           fixed_length(run.ctrc_title[ktr], 8));
        // The own label texts: the tracer's format (8 characters) and units.
        const std::string f8 = fixed_length(run.ctrc_format[ktr], 8), quoted = quote_doubled(units);
        const std::string ci = "(\"ci \"," + f8 + ",1x,\"" + quoted + "\")", range = "(" + f8 + ",\" to\"," + f8 + ")";
        layer_field_map({.title = tt.c_str(), .lo = 0.1f, .hi = 0.5f, .cu = units.c_str(), .cf1 = cfrmt.c_str(),
                         .cf2 = cfrmt.c_str(), .ci_text = ci.c_str(), .range_text = range.c_str(), .tracer = true},
                        run.qqtrc[ktr], run.qqctrc[ktr], k == kf, "trcqq ", cline.c_str(), cline.c_str(),
                        [k, ktr](int i, int j) { return trcr(i, j, 2 * k, ktr); },
                        [k](int i, int j) { return layer_blank(i, j, k); });
    }
}

// Layer stream function of the layer transports.
void layer_strmf_map(int k, int kf, int kin) {
    const bool first = k == kf;
    std::string fsv;
    fmt_unit(fsv, " sv");
    if (first) blkinr(run.qqsfn, "sfnqq ", fsv.c_str());
    if (run.qqsfn < 0.0f) return;
    const std::string tt = layer_title(k, kin, "('sig=',f5.2,'   strmf ')", "('layer=',i2.2,'    strmf ')");
    run.label.replace(32, 18, fixed_length(tt, 18));
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            const int im = std::max(i - 1, 1), jm = std::max(j - 1, 1);
            // No transport where a thickness has no value, as on land.
            run.uflux(i, j) = iu(i, j) == 1 && dp(i, j, k) != flag && dp(im, j, k) != flag
                                  ? 0.5f * u(i, j, 2 * k) * (dp(i, j, k) + dp(im, j, k))
                                  : 0.0f;
            run.vflux(i, j) = iv(i, j) == 1 && dp(i, j, k) != flag && dp(i, jm, k) != flag
                                  ? 0.5f * v(i, j, 2 * k) * (dp(i, j, k) + dp(i, jm, k))
                                  : 0.0f;
        }
    stream_function(run.uflux, run.vflux);
    MapRoad m{.title = tt.c_str(), .lo = 0.25f, .cu = " Sv", .ci_text = "('ci ',f4.1,' sv')", .range_text = range61,
              .strmf = true, .strmf_scan_all = style.layer_strmf_scan_all};
    std::string fc;
    m.cfmt = style.layer_strmf_centre ? fmt_unit(fc, style.layer_strmf_centre) : "(\"blkinr: \",a6,\" =\",f11.4)";
    m.held = &run.qqcsfn;
    m.read_centre = first;
    road(m, run.util1.data(), run.qqsfn);
}

namespace {

// |n|, with the one value whose magnitude has no int held at the largest.
int safe_abs(int n) { return n == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(n); }

}  // namespace

void layer_maps(int k, int kf, int kin) {
    need_layer(k);
    layer_velocity_maps(k, kf, kin);
    layer_wvel_and_interface_maps(k, kf, kin);
    layer_scalar_maps(k, kf, kin);
    layer_tracer_maps(k, kf, kin);
    if (style.layer_extra) style.layer_extra(k, kf, kin);
    layer_strmf_map(k, kf, kin);
}

void layer_groups() {
    for (;;) {
        int kin = 0, kl = 0;
        blkini(kin, "kf    ");
        if (kin == 0) break;
        const int kf = safe_abs(kin);
        blkini(kl, "kl    ");
        kl = safe_abs(kl);
        if (kl > run.kkin) {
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

}  // namespace archive_maps
