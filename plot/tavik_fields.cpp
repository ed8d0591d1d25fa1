#include "tavik_fields.h"

#include <algorithm>
#include <cstdint>

#include "contur.h"
#include "getdtm.h"
#include "mod_plot.h"
#include "psmoo.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace tavik_fields {

namespace {

using namespace mod_plot;
using rt::Array3;
using rt::flag;

bool sea(int i, int j) { return depths(i, j) > 0.0f; }

// a / b, and 0 where b is 0: a field without a divisor shows nothing.
float ratio(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// Every layer field that is averaged, smoothed and copied like temperature.
template <class F>
void scalar_fields(int k2, F f) {
    f(temp, 0, k2);
    f(saln, 0, k2);
    f(th3d, 0, k2);
}

// Total velocities, thicknesses and interfaces in metres, land flagged.
void layer_units(const Settings& s) {
    for (int k = 1; k <= kk; ++k)
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                if (k == 1) {
                    umix(i, j) = iu(i, j) == 1 ? umix(i, j) + ubaro(i, j) : 0.0f;
                    vmix(i, j) = iv(i, j) == 1 ? vmix(i, j) + vbaro(i, j) : 0.0f;
                }
                if (iu(i, j) == 1) {
                    if (!s.baclin) u(i, j, 2 * k) = u(i, j, 2 * k) + ubaro(i, j);
                } else {
                    u(i, j, 2 * k) = 0.0f;
                }
                if (iv(i, j) == 1) {
                    if (!s.baclin) v(i, j, 2 * k) = v(i, j, 2 * k) + vbaro(i, j);
                } else {
                    v(i, j, 2 * k) = 0.0f;
                }
                if (sea(i, j)) {
                    dp(i, j, k) = dp(i, j, k) / 9806.0f;
                    p(i, j, k + 1) = p(i, j, k) + dp(i, j, k);
                    th3d(i, j, 2 * k) = th3d(i, j, 2 * k) + s.thbase;
                } else {
                    saln(i, j, 2 * k) = flag;
                    temp(i, j, 2 * k) = flag;
                    th3d(i, j, 2 * k) = flag;
                    dp(i, j, k) = flag;
                    p(i, j, k + 1) = flag;
                    for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k, n) = flag;
                }
            }
}

// Divergence of layer m's velocity at the p point (i, j).
float divergence(int i, int j, int m) {
    const float s = scpx(i, j) * scpy(i, j);
    return (u(i + 1, j, 2 * m) * scuy(i + 1, j) - u(i, j, 2 * m) * scuy(i, j)) / s +
           (v(i, j + 1, 2 * m) * scvx(i, j + 1) - v(i, j, 2 * m) * scvx(i, j)) / s;
}

// Vertical velocity at the middle of each layer (m/s), built downwards
// from the divergence of the layers and the slopes of their interfaces.
// The slope sweeps start at the second point (the first has no neighbour
// inside the sub-domain); the edge rule fills the first.
void vertical_velocity(Work& wk, bool smooth) {
    auto& w = wk.w;
    auto& dpdx = wk.dpdx;
    auto& dpdy = wk.dpdy;
    for (int j = 1; j <= jj1; ++j)
        for (int i = 1; i <= ii1; ++i) w(i, j, 2) = ip(i, j) == 1 ? divergence(i, j, 1) * (0.5f * dp(i, j, 1)) : flag;
    // No value outside the drawn window: the smoother takes these as blanks.
    for (int i = 1; i <= ii; ++i) w(i, jj, 2) = flag;
    for (int j = 1; j <= jj; ++j) w(ii, j, 2) = flag;
    for (int k = 2; k <= kk; ++k) {
        for (int j = 1; j <= jj1; ++j)
            for (int i = 2; i <= ii1; ++i)
                if (iu(i, j) == 1)
                    dpdx(i, j) = (p(i, j, k) * scpy(i, j) - p(i - 1, j, k) * scpy(i - 1, j)) / (scux(i, j) * scuy(i, j));
        for (int j = 2; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i)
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
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) {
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
    // Smoothed once, and once more when the deck smooths the fields.
    for (int k = 1; k <= kk; ++k) {
        psmoo(w.ptr(1, 1, 2 * k), wk.work.data());
        if (smooth) psmoo(w.ptr(1, 1, 2 * k), wk.work.data());
    }
}

// Surface fields in display units; the older archive has no fluxes, so the
// trends and E-P come out 0 wherever their divisor is not 0.
void surface_fields(float thbase) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (sea(i, j)) {
                srfht(i, j) = srfht(i, j) / 0.09806f;
                dpbl(i, j) = dpbl(i, j) / 9806.0f;
                dpmixl(i, j) = dpmixl(i, j) / 9806.0f;
                thmix(i, j) = thmix(i, j) + thbase;
                ttrend(i, j) = ratio(surflx(i, j) * 0.001f * 86400.0f / 3990.0f, dpbl(i, j));
                strend(i, j) = ratio(salflx(i, j) * 0.001f * 86400.0f, dpbl(i, j));
                emnp(i, j) = ratio(salflx(i, j) * 0.001f * 8.64e7f, saln(i, j, 2));
                if (covice(i, j) == 0.0f) {
                    thkice(i, j) = 0.0f;
                    temice(i, j) = -1.8f;
                }
            } else {
                for (auto* a : {&srfht, &surflx, &salflx, &ttrend, &strend, &emnp, &covice, &thkice, &temice, &dpbl,
                                &dpmixl, &tmix, &smix, &thmix})
                    (*a)(i, j) = flag;
            }
            if (kk == 1) p(i, j, kk + 1) = sea(i, j) ? depths(i, j) : flag;
        }
}

// Each value of layers 2..kk replaced by the thickness-weighted mean of the
// layered field over a 1 cm window around the layer's middle; slot 2k-1
// holds the running sum. A sea point with no water in the window stops.
void thin_scalars() {
    for (int k = 2; k <= kk; ++k)
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) {
                if (!sea(i, j)) continue;
                scalar_fields(0, [&](Array3<float>& f, int, int) { f(i, j, 2 * k - 1) = 0.0f; });
                for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k - 1, n) = 0.0f;
                const float zmid = 0.5f * (p(i, j, k) + p(i, j, k + 1));
                const float zbot = zmid + 0.005f, ztop = zmid - 0.005f;
                float sum = 0.0f;
                for (int m = 1; m <= kk; ++m) {
                    const float q = std::max(0.0f, std::min(p(i, j, m + 1), zbot) - std::max(p(i, j, m), ztop));
                    sum = sum + q;
                    scalar_fields(0, [&](Array3<float>& f, int, int) { f(i, j, 2 * k - 1) += q * f(i, j, 2 * m); });
                    for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k - 1, n) += q * trcr(i, j, 2 * m, n);
                }
                if (!(sum > 0.0f)) {
                    rt::fmt_write(6, "(/a,2i5,a/)",
                                  {"error - subregion point i,j =", i, j,
                                   " is sea in the bathymetry but land in the archive"});
                    rt::text_write(6, "");
                    rt::text_flush(6);
                    rt::close_graphics();
                    rt::stop();
                }
                scalar_fields(0, [&](Array3<float>& f, int, int) { f(i, j, 2 * k) = f(i, j, 2 * k - 1) / sum; });
                for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k, n) = trcr(i, j, 2 * k - 1, n) / sum;
            }
}

// The thin-layer window of the velocities, from the smoothed interfaces; a
// window with no water keeps the point's own value.
void thin_velocities() {
    for (int k = 2; k <= kk; ++k) {
        for (int j = 1; j <= jj1; ++j)
            for (int i = 2; i <= ii1; ++i) {
                if (!(std::min(depths(i, j), depths(i - 1, j)) > 0.0f)) continue;
                u(i, j, 2 * k - 1) = 0.0f;
                const float zmid = 0.25f * (p(i, j, k) + p(i - 1, j, k) + p(i, j, k + 1) + p(i - 1, j, k + 1));
                const float zbot = zmid + 0.005f, ztop = zmid - 0.005f;
                float sum = 0.0f;
                for (int m = 1; m <= kk; ++m) {
                    const float q = std::max(0.0f, std::min(0.5f * (p(i, j, m + 1) + p(i - 1, j, m + 1)), zbot) -
                                                       std::max(0.5f * (p(i, j, m) + p(i - 1, j, m)), ztop));
                    sum = sum + q;
                    u(i, j, 2 * k - 1) = u(i, j, 2 * k - 1) + q * u(i, j, 2 * m);
                }
                if (sum > 0.0f) u(i, j, 2 * k) = u(i, j, 2 * k - 1) / sum;
            }
        for (int j = 2; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) {
                if (!(std::min(depths(i, j), depths(i, j - 1)) > 0.0f)) continue;
                v(i, j, 2 * k - 1) = 0.0f;
                const float zmid = 0.25f * (p(i, j, k) + p(i, j - 1, k) + p(i, j, k + 1) + p(i, j - 1, k + 1));
                const float zbot = zmid + 0.005f, ztop = zmid - 0.005f;
                float sum = 0.0f;
                for (int m = 1; m <= kk; ++m) {
                    const float q = std::max(0.0f, std::min(0.5f * (p(i, j, m + 1) + p(i, j - 1, m + 1)), zbot) -
                                                       std::max(0.5f * (p(i, j, m) + p(i, j - 1, m)), ztop));
                    sum = sum + q;
                    v(i, j, 2 * k - 1) = v(i, j, 2 * k - 1) + q * v(i, j, 2 * m);
                }
                if (sum > 0.0f) v(i, j, 2 * k) = v(i, j, 2 * k - 1) / sum;
            }
    }
}

// Smoothing of the layer fields (thickness-weighted below the first), the
// velocities as transports, the interfaces and the boundary- and
// mixed-layer thicknesses. Sea-surface height, fluxes and ice are left.
void smooth_fields(const Settings& s, Work& wk) {
    float* scratch = wk.work.data();
    auto& util1 = wk.util1;
    auto& uflux = wk.uflux;
    auto& vflux = wk.vflux;
    scalar_fields(2, [&](Array3<float>& f, int, int k2) { psmoo(f.ptr(1, 1, k2), scratch); });
    psmoo(tmix.data(), scratch);
    psmoo(smix.data(), scratch);
    psmoo(thmix.data(), scratch);
    for (int n = 1; n <= ntracr; ++n) psmoo(trcr.ptr(1, 1, 2, n), scratch);

    for (int k = 2; k <= kk; ++k) {
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) {
                if (sea(i, j)) {
                    util1(i, j) = std::max(s.film, dp(i, j, k));
                    scalar_fields(0, [&](Array3<float>& f, int, int) { f(i, j, 2 * k - 1) = f(i, j, 2 * k) * util1(i, j); });
                    for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k - 1, n) = trcr(i, j, 2 * k, n) * util1(i, j);
                } else {
                    scalar_fields(0, [&](Array3<float>& f, int, int) { f(i, j, 2 * k - 1) = flag; });
                    for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k - 1, n) = flag;
                }
            }
        psmoo(util1.data(), scratch);
        scalar_fields(0, [&](Array3<float>& f, int, int) { psmoo(f.ptr(1, 1, 2 * k - 1), scratch); });
        for (int n = 1; n <= ntracr; ++n) psmoo(trcr.ptr(1, 1, 2 * k - 1, n), scratch);
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i)
                if (sea(i, j)) {
                    scalar_fields(0, [&](Array3<float>& f, int, int) { f(i, j, 2 * k) = f(i, j, 2 * k - 1) / util1(i, j); });
                    for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k, n) = trcr(i, j, 2 * k - 1, n) / util1(i, j);
                }
    }

    // The mixed-layer weight: where the two thicknesses add up to 0 or less
    // there is no transport to divide, and the velocity is 0.
    auto unweight = [](float flux, float weight) { return weight > 0.0f ? flux / weight : 0.0f; };
    float* pbot = p.ptr(1, 1, kk + 1);
    for (int k = 1; k <= kk; ++k) {
        for (int j = 1; j <= jj1; ++j)
            for (int i = 2; i <= ii1; ++i) {
                if (k == 1) umix(i, j) = umix(i, j) * (dpmixl(i, j) + dpmixl(i - 1, j));
                uflux(i, j) = u(i, j, 2 * k) * std::max(0.01f, dp(i, j, k) + dp(i - 1, j, k));
            }
        for (int j = 2; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) {
                if (k == 1) vmix(i, j) = vmix(i, j) * (dpmixl(i, j) + dpmixl(i, j - 1));
                vflux(i, j) = v(i, j, 2 * k) * std::max(0.01f, dp(i, j, k) + dp(i, j - 1, k));
            }
        if (k == 1) {
            usmoo(umix.data(), scratch);
            vsmoo(vmix.data(), scratch);
        }
        usmoo(uflux.data(), scratch);
        vsmoo(vflux.data(), scratch);
        psmoo(dp.ptr(1, 1, k), scratch);
        for (int j = 1; j <= jj1; ++j)
            for (int i = 2; i <= ii1; ++i) {
                if (k == 1) umix(i, j) = unweight(umix(i, j), dpmixl(i, j) + dpmixl(i - 1, j));
                u(i, j, 2 * k) = uflux(i, j) / std::max(0.01f, dp(i, j, k) + dp(i - 1, j, k));
            }
        for (int j = 2; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) {
                if (k == 1) vmix(i, j) = unweight(vmix(i, j), dpmixl(i, j) + dpmixl(i, j - 1));
                v(i, j, 2 * k) = vflux(i, j) / std::max(0.01f, dp(i, j, k) + dp(i, j - 1, k));
            }
        if (k < kk) psmo1(p.ptr(1, 1, k + 1), scratch, pbot);
        if (k == 1) {
            psmo1(dpbl.data(), scratch, pbot);
            psmo1(dpmixl.data(), scratch, pbot);
        }
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i)
                if (sea(i, j)) dp(i, j, k) = p(i, j, k + 1) - p(i, j, k);
    }
}

// Slot 2k-1 of the scalar layer fields and of w: a copy of slot 2k on
// 1..ii1 by 1..jj1, one row of i at a time.
void second_slots(Work& wk) {
    auto copy = [](float* to, const float* from) {
        for (int j = 1; j <= jj1; ++j) std::copy(from + std::int64_t(j - 1) * ii, from + std::int64_t(j - 1) * ii + ii1,
                                                 to + std::int64_t(j - 1) * ii);
    };
    for (int k = 1; k <= kk; ++k) {
        copy(wk.w.ptr(1, 1, 2 * k - 1), wk.w.ptr(1, 1, 2 * k));
        scalar_fields(0, [&](Array3<float>& f, int, int) { copy(f.ptr(1, 1, 2 * k - 1), f.ptr(1, 1, 2 * k)); });
        for (int n = 1; n <= ntracr; ++n) copy(trcr.ptr(1, 1, 2 * k - 1, n), trcr.ptr(1, 1, 2 * k, n));
    }
}

}  // namespace

void complete_edges(float thbase) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (i < ii && j < jj) continue;
            th3d(i, j, 2) = th3d(i, j, 2) - thbase;
            for (int k = 2; k <= kk; ++k) th3d(i, j, 2 * k) = theta(k) - thbase;
            mixed_layer_from_first_layer(i, j);
        }
}

void derive(const Settings& s, Work& wk) {
    complete_edges(s.thbase);
    for (auto* a : {&surflx, &salflx, &covice, &thkice, &temice}) a->fill(0.0f);
    if (ntracr > 0) trcr.fill(0.0f);
    layer_units(s);
    vertical_velocity(wk, s.smooth);
    surface_fields(s.thbase);
    const float qq = contur(srfht.data(), ii, ii1, jj1);
    rt::free_write(6, {"srfht = ", conrng.amn, conrng.amx, qq});
    if (s.mthin) thin_scalars();
    if (s.smooth) smooth_fields(s, wk);
    if (s.mthin) thin_velocities();
    second_slots(wk);
}

}  // namespace tavik_fields
