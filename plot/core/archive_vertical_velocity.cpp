// The vertical velocity of the layers, from the divergence of the layer
// velocities downwards, built once and layer by layer as readers need it.
#include "archive_maps.h"

#include <algorithm>
#include <cstddef>

#include "archive_core.h"
#include "conrec.h"
#include "frames/array_roles.h"
#include "mod_plot.h"
#include "psmoo.h"
#include "rt/array.h"
#include "rt/fortran.h"

namespace core {

using namespace mod_plot;
using rt::flag;

namespace {

// The divergence of layer k's velocity at pressure point (i, j).
float divergence(int i, int j, int k) {
    const float s = scpx(i, j) * scpy(i, j);
    return (u(i + 1, j, 2 * k) * scuy(i + 1, j) - u(i, j, 2 * k) * scuy(i, j)) / s +
           (v(i, j + 1, 2 * k) * scvx(i, j + 1) - v(i, j, 2 * k) * scvx(i, j)) / s;
}

// The first layer: half its thickness times its divergence, which is kept
// for the layer below.
void first_layer(Run& run, Array2<float>& div_above) {
    for (int j = 1; j <= jj - 1; ++j)
        for (int i = 1; i <= ii - 1; ++i) {
            if (ip(i, j) != 1) {
                run.w(i, j, 2) = flag;
                continue;
            }
            div_above(i, j) = divergence(i, j, 1);
            run.w(i, j, 2) = dp(i, j, 1) == flag ? flag : div_above(i, j) * (dp(i, j, 1) * 0.5f);
        }
    // The last column and row have no divergence: no value, which
    // the smoothing below passes over.
    for (int i = 1; i <= ii; ++i) run.w(i, jj, 2) = flag;
    for (int j = 1; j <= jj; ++j) run.w(ii, j, 2) = flag;
}

// The slopes of interface k at the velocity points; a row of selects (the
// slope kept where there is no velocity point), so that the rows run as
// vectors.
void interface_slopes(int k, const rt::View2<float>& dpdx, const rt::View2<float>& dpdy) {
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
}

// Layer k below the layer above: its vertical velocity at the layer above's
// plus half the change of transport across the interface; the layer's
// divergence replaces the one above at sea points.
void layer_below(Run& run, int k, const rt::View2<float>& dpdx, const rt::View2<float>& dpdy, Array2<float>& div_above,
                 const Array2<float>& w_above) {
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
            w = ((nl < n) & interface_void_at(pk[nl], dep[nl])) ? flag : w;
            w = interface_void_at(pk[n + 1], dep[n + 1]) ? flag : w;
            w = (has_below & interface_void_at(pkb[n], depb[n])) ? flag : w;
            w = interface_void_at(pkn[n], depn[n]) ? flag : w;
            div[n] = water ? below : div[n];
            wk[n] = w;
        };
        point(0, 0);
#if defined(__clang__)
#pragma clang loop vectorize(assume_safety)
#else
#pragma GCC ivdep
#endif
        for (int n = 1; n < ii - 1; ++n) point(n, n - 1);
    }
    for (int i = 1; i <= ii; ++i) run.w(i, jj, 2 * k) = flag;
    for (int j = 1; j <= jj; ++j) run.w(ii, j, 2 * k) = flag;
}

}  // namespace

// Vertical velocity of each layer (m/s) from the divergence of the layer
// velocities, downwards layer by layer; each layer smoothed once (twice with
// smooth) after the layer below has taken its unsmoothed value. It has no
// value (flag) where a thickness or an interface it is built from has none.
void vertical_velocity_down_to(Run& run, int kmax) {
    kmax = std::min(kmax, run.kkin);
    if (run.vvel.done >= kmax) return;
    need_layers(run, kmax);
    Array2<float>& div_above = run.vvel.div_above;
    Array2<float>& w_above = run.vvel.w_above;
    // What the next layer needs of the layer above, kept from one layer to
    // the next until the last is built.
    if (run.vvel.done == 0) {
        div_above.alloc(ii, jj);
        if (run.kkin > 1) w_above.alloc(ii, jj);
        for (auto* a : {&div_above, &w_above})
            if (a->allocated())
                array_roles::tag(array_roles::Role::carried, a->data(), std::size_t(a->size()) * sizeof(float));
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
    for (int k = run.vvel.done + 1; k <= kmax; ++k) {
        prefault_field(run.w.ptr(1, 1, 2 * k));
        if (k == 1) {
            first_layer(run, div_above);
        } else {
            interface_slopes(k, dpdx, dpdy);
            layer_below(run, k, dpdx, dpdy, div_above, w_above);
        }
        if (k < run.kkin) std::copy_n(run.w.ptr(1, 1, 2 * k), std::size_t(ii) * std::size_t(jj), w_above.data());
        psmoo(run.w.ptr(1, 1, 2 * k), run.work.data());
        if (run.deck.smooth) psmoo(run.w.ptr(1, 1, 2 * k), run.work.data());
    }
    run.vvel.done = kmax;
    if (run.vvel.done == run.kkin) {
        array_roles::clear(array_roles::Role::carried);
        for (auto* a : {&div_above, &w_above}) a->dealloc();
    }
}

// The smoothing and the thin-layer window change the velocities and the
// interfaces that the vertical velocity is made of: with either, every layer
// is built now. Otherwise a layer is built when a map or a section first
// reads it.
void vertical_velocity(Run& run) {
    if (run.deck.smooth || run.deck.mthin) vertical_velocity_down_to(run, run.kkin);
}

void every_layer(Run& run) { vertical_velocity_down_to(run, run.kkin); }

}  // namespace core
