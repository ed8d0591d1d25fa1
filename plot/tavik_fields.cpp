/*
 * Turns the fields read from an archive into the ones the maps draw, rewriting the shared mod_plot
 * arrays in place. The derive routine runs the steps in order: it completes the edges, zeroes the
 * fluxes and ice, converts each layer, then has the vertical velocity, the surface fields and the
 * averages made. The surface step relies on the layer step, because it tests the first layer's
 * thickness for the flag.
 */
#include "tavik_fields.h"

#include "archive_maps.h"
#include "getdtm.h"
#include "mod_plot.h"
#include "rt/fortran.h"

namespace tavik_fields {

namespace {

using namespace mod_plot;
using namespace archive_maps;
using rt::flag;

// a / b, and 0 where b is 0: a field without a divisor shows nothing.
float ratio(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// Total velocities, thicknesses and interfaces in metres, land flagged.
void layer_units() {
    // Layer k sits in slot 2 * k of the velocity, density, salinity, temperature and tracer arrays
    // (layer 3 in slot 6), but at k in dp, with its lower interface at k + 1 in p.
    for (int k = 1; k <= kk; ++k)
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                // The mixed-layer velocities have no layer index, so the barotropic part is added
                // on the first pass only; later passes would add it again.
                if (k == 1) {
                    umix(i, j) = iu(i, j) == 1 ? umix(i, j) + ubaro(i, j) : 0.0f;
                    vmix(i, j) = iv(i, j) == 1 ? vmix(i, j) + vbaro(i, j) : 0.0f;
                }
                if (iu(i, j) == 1) {
                    // With baclin set the layers keep their velocity without the barotropic part,
                    // though umix above still gains it.
                    if (!run.baclin) u(i, j, 2 * k) = u(i, j, 2 * k) + ubaro(i, j);
                } else {
                    u(i, j, 2 * k) = 0.0f;
                }
                if (iv(i, j) == 1) {
                    if (!run.baclin) v(i, j, 2 * k) = v(i, j, 2 * k) + vbaro(i, j);
                } else {
                    v(i, j, 2 * k) = 0.0f;
                }
                if (sea(i, j)) {
                    thickness_in_metres(i, j, k);
                    th3d(i, j, 2 * k) = th3d(i, j, 2 * k) + run.thbase;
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

// Surface fields in display units; the older archive has no fluxes, so the
// trends and E-P come out 0 wherever their divisor is not 0.
void surface_fields() {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (sea(i, j)) {
                srfht(i, j) = srfht(i, j) / 0.09806f;
                // The mixed layer is the first: without its thickness, its
                // depths and trends have no value.
                const bool none = dp(i, j, 1) == flag;
                // Converted before the trends below, which divide by this depth in metres: 98060
                // becomes 10.
                dpbl(i, j) = none ? flag : dpbl(i, j) / 9806.0f;
                dpmixl(i, j) = none ? flag : dpmixl(i, j) / 9806.0f;
                thmix(i, j) = thmix(i, j) + run.thbase;
                ttrend(i, j) = none ? flag : ratio(surflx(i, j) * 0.001f * 86400.0f / 3990.0f, dpbl(i, j));
                strend(i, j) = none ? flag : ratio(salflx(i, j) * 0.001f * 86400.0f, dpbl(i, j));
                emnp(i, j) = ratio(salflx(i, j) * 0.001f * 8.64e7f, saln(i, j, 2));
                // Cover was zeroed in derive, so sea points get these ice defaults.
                if (covice(i, j) == 0.0f) {
                    thkice(i, j) = 0.0f;
                    temice(i, j) = -1.8f;
                }
            } else {
                for (auto* a : {&srfht, &surflx, &salflx, &ttrend, &strend, &emnp, &covice, &thkice, &temice, &dpbl,
                                &dpmixl, &tmix, &smix, &thmix})
                    (*a)(i, j) = flag;
            }
            // With a single layer the bottom interface is the sea floor itself, replacing what
            // layer_units left there.
            if (kk == 1) p(i, j, kk + 1) = sea(i, j) ? depths(i, j) : flag;
        }
}

}  // namespace

void complete_edges(float thbase) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            // Only column ii and row jj pass, the corner once.
            if (i < ii && j < jj) continue;
            th3d(i, j, 2) = th3d(i, j, 2) - thbase;
            // Stored less thbase because layer_units adds it back at sea points: a target of 27
            // with thbase 25 is held as 2.
            for (int k = 2; k <= kk; ++k) th3d(i, j, 2 * k) = theta(k) - thbase;
            mixed_layer_from_first_layer(i, j);
        }
}

// Not repeatable: a second call would add the barotropic velocities and divide the depths again.
void derive() {
    complete_edges(run.thbase);
    for (auto* a : {&surflx, &salflx, &covice, &thkice, &temice}) a->fill(0.0f);
    if (ntracr > 0) trcr.fill(0.0f);
    layer_units();
    vertical_velocity();
    surface_fields();
    averages_and_smoothing();
}

}  // namespace tavik_fields
