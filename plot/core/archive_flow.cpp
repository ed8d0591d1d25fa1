// The flow maps of the archive plot programs: speed and components on the
// pressure points, velocity arrows and the stream function of transports.
#include "archive_maps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "archive_core.h"
#include "arrow1.h"
#include "gosmer.h"
#include "horplt.h"
#include "legend1.h"
#include "mod_plot.h"
#include "psmoo.h"
#include "rt/array.h"
#include "rt/chars.h"
#include "rt/fortran.h"

namespace core {

using namespace mod_plot;
using rt::fixed_length;
using rt::flag;

// Velocity arrows on the staggered lattice; `keep` decides each arrow.
void arrow_map(Run& run, const char* title, const float* uu, const float* vv,
               const std::function<bool(int, int, float, float)>& keep, bool scale_first) {
    // The spacing also sets the arrow length through rth, so a value of 0 would shrink every arrow
    // to a point and a negative one would reverse it.
    if (run.deck.i_th < 1) fail({"error - i_th must be at least 1 for velocity arrows, i_th =", run.deck.i_th});
    run.label.replace(label_field, label_field_len, fixed_length(title, label_field_len));
    run.work.fill(0.0f);
    horplt(run.work.data(), plon.data(), plat.data(), ii, jj, ii1, jj1, 1.0f, 1.0f, 2.0f, 0, run.label.substr(label_field, label_end - label_field),
           0.0f, run.nquad, true, run.deck.lalolb, run.deck.lalogr, 0, run.frame);
    // One-based access to a flat array with i running fastest; the product is taken in 64 bits so
    // that a large grid can't overflow an int.
    auto U = [&](int i, int j) { return uu[(i - 1) + std::int64_t(j - 1) * ii]; };
    auto V = [&](int i, int j) { return vv[(i - 1) + std::int64_t(j - 1) * ii]; };
    const float rth = static_cast<float>(run.deck.i_th);
    arrow_lattice(ii1, jj1, run.deck.i_th, [&](int i, int j) {
        // Twice the mean velocity at the point, from the two faces on either side of it. The extra
        // 2 is taken up by the factor 4 below.
        const float su = U(i, j) + U(i + 1, j), sv = V(i, j) + V(i, j + 1);
        // Half the arrow's extent in grid cells. With i_th 5, thresh 20 and u 0.2 on both faces,
        // su is 0.4 and du is 5 * 100 * 0.4 / 80 = 2.5, so a speed equal to thresh spans one
        // lattice step of 5 cells. The two forms are equal in algebra but may round differently in
        // float, so they can't be merged without risking small shifts in the plot.
        const float du = scale_first ? rth * 100.0f * su / (4.0f * run.thresh) : rth * (su * 100.0f) / (run.thresh * 4.0f);
        const float dv = scale_first ? rth * 100.0f * sv / (4.0f * run.thresh) : rth * (sv * 100.0f) / (run.thresh * 4.0f);
        // The arrow is centred on its point, running from half an extent behind to half an extent
        // ahead.
        if (keep(i, j, du, dv))
            arrow1(static_cast<float>(i) - du, static_cast<float>(j) - dv, static_cast<float>(i) + du,
                   static_cast<float>(j) + dv, rth);
    });
    overlay(run);
    if (run.style.arrow_region) {
        // The region name and the legend: the legend placed among the
        // name's texts, its box drawn before them, so that it may meet the
        // name's box without painting over the name's letters.
        const std::string region = trim(run.deck.region);
        const PanelBlock name = horplt_texts_place({{run.xlab0, run.ylab0, region, run.csb}}, run.frame);
        const LegendPlace at = legend1_place(run.xlabv, run.ylabv, run.thresh, rth, run.frame, name.first);
        horplt_texts_cover(name);
        legend1_cover(at);
        horplt_texts_write(name);
        legend1_arrows(at, run.thresh, rth);
    } else {
        legend1(run.xlabv, run.ylabv, run.thresh, rth, run.frame);
    }
    advance_if_full(run);
}

bool arrow_clear_of_land(const Run& run, int i, int j, float du, float dv) {
    // One comparison makes two tests: the squared half-length and the four depths around the point
    // must all exceed film. With the 0.001 that deck_head sets, arrows with a half-length below
    // about 0.032 cells are dropped even in open water.
    const float m =
        std::min({du * du + dv * dv, depths(i - 1, j - 1), depths(i, j - 1), depths(i - 1, j), depths(i, j)});
    return m > run.deck.film;
}

// Speed and components on the pressure points from staggered velocities (cm/s).
void build_speed(Run& run, const float* uu, const float* vv) {
    auto U = [&](int i, int j) { return uu[(i - 1) + std::int64_t(j - 1) * ii]; };
    auto V = [&](int i, int j) { return vv[(i - 1) + std::int64_t(j - 1) * ii]; };
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            // The sums read i + 1 and j + 1, so the last column and last row have no full pair of
            // faces and are flagged like land.
            if (ip(i, j) != 0 && i < ii && j < jj) {
                const float su = U(i, j) + U(i + 1, j), sv = V(i, j) + V(i, j + 1);
                // The 50 is 100 for cm/s times one half for the mean of two faces: u 0.3 and v 0.4
                // on all faces give sums 0.6 and 0.8, hence 50 cm/s.
                run.util1(i, j) = 50.0f * std::sqrt(su * su + sv * sv);
            } else {
                run.util1(i, j) = flag;
            }
        }
}

// Only the last column lacks a second u face, so the last row keeps its values here, unlike in
// build_speed. The result replaces whatever util1 held.
void build_ucomp(Run& run, const float* uu) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i)
            run.util1(i, j) = ip(i, j) != 0 && i < ii
                              ? 50.0f * (uu[(i - 1) + std::int64_t(j - 1) * ii] + uu[i + std::int64_t(j - 1) * ii])
                              : flag;
}

// The counterpart for v: the second face lies in row j + 1, so the last row is flagged and the
// last column is kept.
void build_vcomp(Run& run, const float* vv) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i)
            run.util1(i, j) = ip(i, j) != 0 && j < jj
                              ? 50.0f * (vv[(i - 1) + std::int64_t(j - 1) * ii] + vv[(i - 1) + std::int64_t(j) * ii])
                              : flag;
}

// Stream function of the transports uflux, vflux onto util1 (pressure points).
void stream_function(Run& run, const Array2<float>& ut, const Array2<float>& vt) {
    // Row by row over row pointers, the sea test a select, so that a row
    // runs as vectors; the first column takes itself as its left neighbour.
    for (int j = 1; j <= jj; ++j) {
        // The first row takes itself as the row below, which makes its two u terms cancel.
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
            // The circulation around the q point: the change of v transport across i minus the
            // change of u transport across j, scaled by 1e-6.
            const float c = 1e-6f * (v0[n] * sy[n] - v0[nl] * sy[nl] - u0[n] * sx[n] + ub[n] * sxb[n]);
            vo[n] = sea[n] == 1 ? c : 0.0f;
        };
        point(0, 0);
        for (int n = 1; n < ii; ++n) point(n, n - 1);
    }
    // The stream function is first integrated directly: s climbs the first column from 0, and r
    // then runs along each row from s.
    float s = 0.0f;
    for (int j = 1; j <= jj - 1; ++j) {
        if (j >= 2) s = s - 0.5f * (ut(1, j) * scux(1, j) + ut(1, j - 1) * scux(1, j - 1));
        // Only the stored value is masked. The running sum carries on across points that are not
        // sea, so values beyond them stay connected.
        run.strmf(1, j) = iq(1, j) == 1 ? 1e-6f * s : 0.0f;
        float r = s, wprev = 0.0f;
        for (int i = 2; i <= ii; ++i) {
            const float wnew = vt(i, j) * scvy(i, j);
            // Trapezoid step: transports of 4 and 6 in neighbouring columns add 5.
            r = r + 0.5f * (wnew + wprev);
            wprev = wnew;
            run.strmf(i, j) = iq(i, j) == 1 ? 1e-6f * r : 0.0f;
        }
    }
    // The integration stops at row jj - 1, so the last row is set here before gosmer receives the
    // array.
    for (int i = 1; i <= ii; ++i) run.strmf(i, jj) = 0.0f;
    // util1 is borrowed as a field of ones for the call below, then overwritten by the means at
    // the end.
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
            // The division is done even where no q point is sea, so the count is held at 1 or
            // more; the select below then discards that result. Three sea values 2, 4 and 6 give
            // 12 / 3 = 4.
            const float m = sum / static_cast<float>(std::max(cnt, 1));
            mean[n] = sea[n] != 0 && cnt > 0 ? m : flag;
        }
        // The last column has no q points to its right, and the last row none above it, so both
        // are flagged.
        mean[ii - 1] = flag;
    }
    for (int i = 1; i <= ii; ++i) run.util1(i, jj) = flag;
}

// Component, speed and arrow maps switched by the threshold `thresh`
// (barotropic or mixed-layer velocities).
void flow_maps(Run& run, const float* uu, const float* vv, bool mixed) {
    // The sign of thresh picks the kind of map: negative draws both components and the speed,
    // positive draws arrows, and zero draws nothing.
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
        // All three maps share util1, so each field must be drawn before the next one is built.
        build_ucomp(run, uu);
        road(run, mu, run.util1.data(), qqin);
        build_vcomp(run, vv);
        road(run, mv, run.util1.data(), qqin);
        // The speed map gets half the value used for the components; a thresh of -20 starts qqin
        // at 20.
        qqin = qqin * 0.5f;
        build_speed(run, uu, vv);
        road(run, ms, run.util1.data(), qqin);
    } else if (run.thresh > 0.0f) {
        if (!mixed) {
            arrow_map(run, "    baro. velocity", uu, vv, [](int, int, float, float) { return true; },
                      run.style.baro_arrow_scale_first);
        } else {
            arrow_map(run, "mix.lyr. velocity ", uu, vv, [&run](int i, int j, float du, float dv) {
                if (!arrow_clear_of_land(run, i, j, du, dv)) return false;
                // Tested before mthin because read_field_options sets both for the stricter
                // choice; in the other order the density test would never be reached. It asks for
                // p to grow by at least 0.01 from index 1 to 2 and for th3d in layer 2 to lie
                // within 0.002 of theta(1).
                if (run.deck.mdens)
                    return p(i, j, 2) >= p(i, j, 1) + 0.01f && std::fabs(th3d(i, j, 2) - theta(1)) <= 0.002f;
                if (run.deck.mthin) return p(i, j, 2) >= p(i, j, 1) + 0.01f;
                return true;
            });
        }
    }
}

}  // namespace core
