// The derived fields of an archive plot run: the sequence through the
// program's field units, the layers in memory, the thin-layer averages and
// the smoothing.
#include "archive_maps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "archive_core.h"
#include "contur.h"
#include "mod_plot.h"
#include "psmoo.h"
#include "records.h"
#include "rt/array.h"
#include "rt/fortran.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace core {

using namespace mod_plot;
using rt::flag;

void need_layer(Run& run, int k) {
    if (run.reader.load_layer) run.reader.load_layer(run, k);
}

void need_layers(Run& run, int kmax) {
    for (int k = 1; k <= kmax; ++k) need_layer(run, k);
}

// A mixed-layer velocity back from its flux form.
// No flux to divide where the thickness is 0 (or, in the style that asks for
// it, below 0): the velocity is 0 there.
float unflux(const Run& run, float flux, float thickness) {
    const bool divide = run.style.mixed_weight_positive ? thickness > 0.0f : thickness != 0.0f;
    return divide ? flux / thickness : 0.0f;
}

namespace {

// The sea-surface height's range on the log.
void surface_height_range(Run& run) {
    run.qq = contur(srfht.data(), ii, ii1, jj1);
    rt::free_write(6, {"srfht = ", conrng.amn, conrng.amx, run.qq});
}

// Applies fn to each layered scalar field but the tracers (temperature,
// salinity, density); the tracers' loops stand beside each call.
template <class Fn>
void layered_scalars(Fn&& fn) {
    fn(temp);
    fn(saln);
    fn(th3d);
}

}  // namespace

// Layers 2 and deeper thinner than 1 cm take the mean of the layered scalar
// fields over a 1 cm window around their middle; a sea point of the
// bathymetry without water in the archive stops the run.
void thin_layer_scalars(Run& run) {
    if (!run.deck.mthin) return;
    for (int k = 2; k <= run.kkin; ++k)
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) {
                // Without every interface there is no window: the layers keep their values.
                if (!sea(i, j) || interface_void(i, j, run.kkin + 1)) continue;
                layered_scalars([&](Array3<float>& f) { f(i, j, 2 * k - 1) = 0.0f; });
                for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k - 1, n) = 0.0f;
                float sum = 0.0f;
                const float pmid = (p(i, j, k) + p(i, j, k + 1)) * 0.5f;
                const float phi = pmid + 0.005f, plo = pmid - 0.005f;
                for (int k1 = 1; k1 <= run.kkin; ++k1) {
                    const float delp =
                        std::max(0.0f, std::min(p(i, j, k1 + 1), phi) - std::max(p(i, j, k1), plo));
                    layered_scalars([&](Array3<float>& f) { f(i, j, 2 * k - 1) += delp * f(i, j, 2 * k1); });
                    for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k - 1, n) += delp * trcr(i, j, 2 * k1, n);
                    sum += delp;
                }
                if (!(sum > 0.0f)) {
                    const std::string message =
                        rt::fmt_message(6, "(/a,2i5,a/)",
                                        {"error - subregion point i,j =", i, j,
                                         " is sea in the bathymetry but land in the archive"});
                    rt::text_write(6, "");
                    log_flush();
                    rt::stop(message);
                }
                layered_scalars([&](Array3<float>& f) { f(i, j, 2 * k) = f(i, j, 2 * k - 1) / sum; });
                for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k, n) = trcr(i, j, 2 * k - 1, n) / sum;
            }
}

namespace {

// Smoothing, first part: the first layer's and the mixed layer's scalars.
void smooth_surface_layer(Run& run) {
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
void smooth_layer_scalars(Run& run) {
    for (int k = 2; k <= run.kkin; ++k) {
        // The products wherever the smoother reads: every sea point, also
        // on the last column and row (land there lies in no run).
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                if ((i > ii1 || j > jj1) && !sea(i, j)) continue;
                if (sea(i, j) && dp(i, j, k) != flag) {
                    run.util1(i, j) = std::max(dp(i, j, k), 0.001f);
                    layered_scalars(
                        [&](Array3<float>& f) { f(i, j, 2 * k - 1) = f(i, j, 2 * k) * run.util1(i, j); });
                    for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k - 1, n) = trcr(i, j, 2 * k, n) * run.util1(i, j);
                } else {
                    // A sea point without a thickness keeps its values and lends none.
                    if (sea(i, j)) run.util1(i, j) = flag;
                    layered_scalars([&](Array3<float>& f) { f(i, j, 2 * k - 1) = flag; });
                    for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k - 1, n) = flag;
                }
            }
        psmoo(run.util1.data(), run.work.data());
        layered_scalars([&](Array3<float>& f) { psmoo(f.ptr(1, 1, 2 * k - 1), run.work.data()); });
        for (int n = 1; n <= ntracr; ++n) psmoo(trcr.ptr(1, 1, 2 * k - 1, n), run.work.data());
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i)
                if (sea(i, j) && run.util1(i, j) != flag) {
                    layered_scalars(
                        [&](Array3<float>& f) { f(i, j, 2 * k) = f(i, j, 2 * k - 1) / run.util1(i, j); });
                    for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k, n) = trcr(i, j, 2 * k - 1, n) / run.util1(i, j);
                }
    }
}

// ----------------------------------------------- smoothing, third part

// The velocities kept at the faces where no transport is formed, with their
// places in umix or vmix; put back after the smoothing.
struct KeptVelocities {
    std::vector<std::pair<std::size_t, float>> u, v;
};

// A velocity beside a sea point without a thickness has no transport:
// flag, which the smoothing passes over, and the velocity is kept.
bool no_transport(int i, int j, int i2, int j2, int k) {
    return sea(i, j) && sea(i2, j2) && (dp(i, j, k) == flag || dp(i2, j2, k) == flag);
}
// So has a mixed-layer velocity beside a sea point without a mixed-layer
// depth (the flag or a data void).
bool no_mixed_transport(int i, int j, int i2, int j2) {
    return sea(i, j) && sea(i2, j2) && (rt::no_value(dpmixl(i, j)) || rt::no_value(dpmixl(i2, j2)));
}
// The transports are formed (and the velocities divided back) at every
// velocity point the smoothers read: inside the last column and row at
// every point, on them where the mask has a velocity point. The first
// column's u points (the first row's v points) have no thickness west
// (south) of them in the sub-domain: flag, so that the smoothing keeps
// their velocities and lends none.
bool u_formed(int i, int j) { return i >= 2 && ((i <= ii1 && j <= jj1) || iu(i, j) == 1); }
bool v_formed(int i, int j) { return j >= 2 && ((i <= ii1 && j <= jj1) || iv(i, j) == 1); }

// The first column's u points and the first row's v points: no transport.
void first_column_and_row(Run& run, KeptVelocities& kept) {
    for (int j = 1; j <= jj; ++j) {
        run.uflux(1, j) = flag;
        if (iu(1, j) == 1) {
            kept.u.emplace_back(umix.ptr(1, j) - umix.data(), umix(1, j));
            umix(1, j) = flag;
        }
    }
    for (int i = 1; i <= ii; ++i) {
        run.vflux(i, 1) = flag;
        if (iv(i, 1) == 1) {
            kept.v.emplace_back(vmix.ptr(i, 1) - vmix.data(), vmix(i, 1));
            vmix(i, 1) = flag;
        }
    }
}

// Layer k's transports in uflux and vflux; at the first layer also the
// mixed layer's, in place in umix and vmix.
void form_transports(Run& run, int k, KeptVelocities& kept) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 2; i <= ii; ++i) {
            if (!u_formed(i, j)) continue;
            if (k == 1) {
                const bool closed = no_mixed_transport(i, j, i - 1, j);
                if (closed) kept.u.emplace_back(umix.ptr(i, j) - umix.data(), umix(i, j));
                umix(i, j) = closed ? flag : (dpmixl(i, j) + dpmixl(i - 1, j)) * umix(i, j);
            }
            run.uflux(i, j) = no_transport(i, j, i - 1, j, k)
                                  ? flag
                                  : std::max(0.01f, dp(i, j, k) + dp(i - 1, j, k)) * u(i, j, 2 * k);
        }
    for (int j = 2; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (!v_formed(i, j)) continue;
            if (k == 1) {
                const bool closed = no_mixed_transport(i, j, i, j - 1);
                if (closed) kept.v.emplace_back(vmix.ptr(i, j) - vmix.data(), vmix(i, j));
                vmix(i, j) = closed ? flag : (dpmixl(i, j) + dpmixl(i, j - 1)) * vmix(i, j);
            }
            run.vflux(i, j) = no_transport(i, j, i, j - 1, k)
                                  ? flag
                                  : std::max(0.01f, dp(i, j, k) + dp(i, j - 1, k)) * v(i, j, 2 * k);
        }
}

// The smoothed transports divided back into velocities by the smoothed
// thicknesses; at the first layer the kept velocities put back.
void velocities_from_transports(Run& run, int k, const KeptVelocities& kept) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 2; i <= ii; ++i) {
            if (!u_formed(i, j)) continue;
            if (k == 1) umix(i, j) = unflux(run, umix(i, j), dpmixl(i, j) + dpmixl(i - 1, j));
            if (!no_transport(i, j, i - 1, j, k))
                u(i, j, 2 * k) = run.uflux(i, j) / std::max(0.01f, dp(i, j, k) + dp(i - 1, j, k));
        }
    for (int j = 2; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (!v_formed(i, j)) continue;
            if (k == 1) vmix(i, j) = unflux(run, vmix(i, j), dpmixl(i, j) + dpmixl(i, j - 1));
            if (!no_transport(i, j, i, j - 1, k))
                v(i, j, 2 * k) = run.vflux(i, j) / std::max(0.01f, dp(i, j, k) + dp(i, j - 1, k));
        }
    if (k == 1) {
        for (auto [at, vel] : kept.u) umix.data()[at] = vel;
        for (auto [at, vel] : kept.v) vmix.data()[at] = vel;
    }
}

// The interface below layer k smoothed (at the first layer also the
// boundary- and mixed-layer thicknesses), bounded by the bottom, and the
// layer's thickness made anew from its interfaces. An interface below a
// thickness without a value stays without one.
void interfaces_after(Run& run, int k) {
    if (k < run.kkin) psmo1(p.ptr(1, 1, k + 1), run.work.data(), p.ptr(1, 1, kk + 1));
    if (k == 1) {
        psmo1(dpbl.data(), run.work.data(), p.ptr(1, 1, kk + 1));
        psmo1(dpmixl.data(), run.work.data(), p.ptr(1, 1, kk + 1));
    }
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (!sea(i, j)) continue;
            if (dp(i, j, k) == flag || p(i, j, k) == flag) {
                if (k < run.kkin) p(i, j, k + 1) = flag;
            } else {
                dp(i, j, k) = p(i, j, k + 1) - p(i, j, k);
            }
        }
}

}  // namespace

// Smoothing, third part: velocities as transports, thicknesses, interfaces
// and the boundary- and mixed-layer thicknesses (bounded by the bottom).
void smooth_flow(Run& run) {
    KeptVelocities kept;
    first_column_and_row(run, kept);
    for (int k = 1; k <= run.kkin; ++k) {
        form_transports(run, k, kept);
        if (k == 1) {
            usmoo(umix.data(), run.work.data());
            vsmoo(vmix.data(), run.work.data());
        }
        usmoo(run.uflux.data(), run.work.data());
        vsmoo(run.vflux.data(), run.work.data());
        psmoo(dp.ptr(1, 1, k), run.work.data());
        velocities_from_transports(run, k, kept);
        interfaces_after(run, k);
    }
}

namespace {

// Thin-layer window of the velocities of layers 2 and deeper.
void thin_layer_velocities(Run& run) {
    if (!run.deck.mthin) return;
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

}  // namespace

void averages_and_smoothing(Run& run) {
    if (run.deck.smooth || run.deck.mthin) need_layers(run, run.kkin);
    surface_height_range(run);
    thin_layer_scalars(run);
    if (run.deck.smooth) {
        smooth_surface_layer(run);
        smooth_layer_scalars(run);
        smooth_flow(run);
    }
    thin_layer_velocities(run);
}

// The whole sequence, once per run, after the workstation is open: the
// thicknesses and interfaces down to the first layer, the units of the
// layers the reader did not hold back (those it held get theirs when they
// are loaded), the vertical velocity, the surface fields, then the
// averaging and smoothing the deck asks for.
void derive(Run& run) {
    const ArchiveForm& archive = *run.style.archive;
    if (archive.masked_edges) archive.masked_edges(run);
    thicknesses_down_to(run, 1);
    for (int k = 1; k <= run.kkin; ++k)
        if (!archive.layer_held(k)) archive.layer_units(run, k);
    vertical_velocity(run);
    archive.surface_fields(run);
    averages_and_smoothing(run);
}

void graphics_and_fields(Run& run) {
    start_graphics(run, run.deck.gray);
    derive(run);
}

}  // namespace core
