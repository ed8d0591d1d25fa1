/*
 * Turns the fields getdat leaves into the display fields that maps and sections draw, through a
 * table of functions handed to the core. The archive is read first, because its type and layer
 * count choose the branches of the conversions. Those work in place on the shared mod_plot arrays,
 * so each set of values must be converted once per read: a second pass would add thbase and the
 * barotropic velocity again. Layers sit at the even index 2 * k.
 */
#include "quormproc_fields.h"

#include <algorithm>

#include "archive_maps.h"
#include "getdat.h"
#include "mod_plot.h"
#include "rt/fortran.h"

namespace quormproc_fields {

namespace {

using namespace mod_plot;
using namespace core;
using rt::flag;
constexpr float void_half = rt::spval_half;  // values above 2^99 are void

// Layer k's velocities total (instantaneous archives) or baroclinic (mean
// archives with baclin), its other fields in display units, the flag on
// land; the eddy kinetic energy of a standard-deviation archive.
void layer_units(Run& run, int k) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (iu(i, j) == 1) {
                if (run.artype == 1 && !run.deck.baclin) u(i, j, 2 * k) += ubaro(i, j);
                else if (run.artype == 2 && run.deck.baclin) u(i, j, 2 * k) -= ubaro(i, j);
            } else {
                // Zero rather than the flag, because the kinetic energy below sums neighbouring
                // faces without testing the mask.
                u(i, j, 2 * k) = 0.0f;
            }
            if (iv(i, j) == 1) {
                if (run.artype == 1 && !run.deck.baclin) v(i, j, 2 * k) += vbaro(i, j);
                else if (run.artype == 2 && run.deck.baclin) v(i, j, 2 * k) -= vbaro(i, j);
            } else {
                v(i, j, 2 * k) = 0.0f;
            }
            // umix and vmix have no layer index, so their barotropic part is added in the pass for
            // layer 1 alone. The zeros set here also serve surface_fields, which sums neighbouring
            // faces untested.
            if (k == 1) {
                if (iu(i, j) == 1) {
                    if (run.artype == 1) umix(i, j) += ubaro(i, j);
                } else {
                    umix(i, j) = 0.0f;
                }
                if (iv(i, j) == 1) {
                    if (run.artype == 1) vmix(i, j) += vbaro(i, j);
                } else {
                    vmix(i, j) = 0.0f;
                }
            }
            if (sea(i, j)) {
                // Tracer 1 alone is scaled, by the divisor that turns mixed-layer depths into
                // metres; further tracers stay as read.
                if (run.artype >= 3 && ntracr >= 1) trcr(i, j, 2 * k, 1) = trcr(i, j, 2 * k, 1) / 9806.0f;
                th3d(i, j, 2 * k) = th3d(i, j, 2 * k) + run.deck.thbase;
                if (run.artype >= 2) ke(i, j, 2 * k) = ke(i, j, 2 * k) * 10000.0f;
            } else {
                for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k, n) = flag;
                th3d(i, j, 2 * k) = flag;
                if (run.artype >= 2) ke(i, j, 2 * k) = flag;
                temp(i, j, 2 * k) = flag;
                saln(i, j, 2 * k) = flag;
            }
        }
    // Replaces the ke scaled above by half the squared speed at the p point, from the mean of
    // opposite faces. Halving each sum and then the energy gives the factor 0.125: faces of 0.2
    // and 0.2 m/s with sv = 0 give 0.16 * 0.125 = 0.02, or 200 cm^2/s^2. The last row and column
    // have no far face and keep the archive's value.
    if (run.artype == 3)
        for (int j = 1; j < jj; ++j)
            for (int i = 1; i < ii; ++i)
                if (sea(i, j)) {
                    const float su = u(i, j, 2 * k) + u(i + 1, j, 2 * k);
                    const float sv = v(i, j, 2 * k) + v(i, j + 1, 2 * k);
                    ke(i, j, 2 * k) = (su * su + sv * sv) * 0.125f * 10000.0f;
                }
}

// A layer's thicknesses and interfaces down to it; the fields the archive
// reader held back: its records read again, then its units.
void load_layer(Run& run, int k) {
    thicknesses_down_to(run, k);
    // The interfaces are needed either way, but a layer not held back gets no new records, so its
    // units must not be applied here.
    if (!getdat_held(k)) return;
    getdat_layer(k);
    layer_units(run, k);
}

// Surface, mixed-layer and ice fields in display units, the flag on land.
void surface_fields(Run& run) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (sea(i, j)) {
                // Must precede the scaling by 10000 below, which these energies share with those
                // read from the archive.
                if (run.artype == 3 && i < ii && j < jj) {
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
                // The void tests come before this division because it hides a void: 2^100 / 9806
                // is about 2^87, under the 2^99 limit.
                dpbl(i, j) = dpbl(i, j) / 9806.0f;
                dpmixl(i, j) = dpmixl(i, j) / 9806.0f;
                thmix(i, j) = thmix(i, j) + run.deck.thbase;
                if (run.artype == 3) {
                    ttrend(i, j) = 0.0f;
                    strend(i, j) = 0.0f;
                    emnp(i, j) = salflx(i, j) * 0.001f * 86400000.0f / 35.0f;
                } else {
                    // dpmixl is already in metres here. The floor of 0.1 m keeps a zero depth from
                    // dividing by zero; surflx = 100 over 50 m gives about 0.043 per day.
                    ttrend(i, j) = ((surflx(i, j) * 0.001f) * 86400.0f / 3990.0f) / std::max(0.1f, dpmixl(i, j));
                    strend(i, j) = (salflx(i, j) * 0.001f * 86400.0f) / std::max(0.1f, dpmixl(i, j));
                    emnp(i, j) = salflx(i, j) * 0.001f * 86400000.0f / std::max(0.1f, saln(i, j, 2));
                    // A void depth would otherwise yield a trend near zero that looks like data.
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
            // With a single layer, or fewer than kk, the bottom interface is taken from the
            // bathymetry: kk = 10 with kkin = 4 sets it, kk = kkin = 10 leaves it as it stands.
            if (run.kkin == 1 || kk > run.kkin) p(i, j, kk + 1) = sea(i, j) ? depths(i, j) : flag;
        }
}

// The archive the deck names, by getdat: its times, type, experiment,
// calendar and the layers it holds.
void read_archive(Run& run) {
    bool icegln = false;
    getdat(trim(run.deck.flnm), run.time3, run.artype, true, icegln, run.iexpt, run.yrflag, run.kkin);
    run.time = run.time3[2];
}

}  // namespace

// The extern declaration in the header gives this const object external linkage; without it the
// name would be local to this source.
const ArchiveForm archive = {.read = read_archive,
                             .held = {.load_layer = load_layer,
                                      .thickness_held = getdat_thickness_held,
                                      .read_thickness = getdat_thickness},
                             .layer_held = getdat_held,
                             .layer_units = layer_units,
                             .surface_fields = surface_fields};

}  // namespace quormproc_fields
