#include "tavikproc_fields.h"

#include <algorithm>

#include "archive_maps.h"
#include "getdtm.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "pellune.h"
#include "rt/fortran.h"

namespace tavikproc_fields {

namespace {

using namespace mod_plot;
using namespace core;
using rt::flag;

// a / b, and 0 where b is 0: a field without a divisor shows nothing.
float ratio(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// Layer k's velocities total (unless baclin), its other fields in display
// units, land flagged; the mixed-layer velocity with layer 1. The
// thicknesses and interfaces are set apart (thicknesses_down_to).
void layer_units(Run& run, int k) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (k == 1) {
                umix(i, j) = iu(i, j) == 1 ? umix(i, j) + ubaro(i, j) : 0.0f;
                vmix(i, j) = iv(i, j) == 1 ? vmix(i, j) + vbaro(i, j) : 0.0f;
            }
            if (iu(i, j) == 1) {
                if (!run.deck.baclin) u(i, j, 2 * k) = u(i, j, 2 * k) + ubaro(i, j);
            } else {
                u(i, j, 2 * k) = 0.0f;
            }
            if (iv(i, j) == 1) {
                if (!run.deck.baclin) v(i, j, 2 * k) = v(i, j, 2 * k) + vbaro(i, j);
            } else {
                v(i, j, 2 * k) = 0.0f;
            }
            if (sea(i, j)) {
                th3d(i, j, 2 * k) = th3d(i, j, 2 * k) + run.deck.thbase;
            } else {
                saln(i, j, 2 * k) = flag;
                temp(i, j, 2 * k) = flag;
                th3d(i, j, 2 * k) = flag;
                for (int n = 1; n <= ntracr; ++n) trcr(i, j, 2 * k, n) = flag;
            }
        }
}

// A layer below the first: its density on column ii and row jj (the
// reader sets the rest).
void layer_edges(Run& run, int k) {
    const float t = theta(k) - run.deck.thbase;
    for (int j = 1; j <= jj; ++j) th3d(ii, j, 2 * k) = t;
    for (int i = 1; i <= ii; ++i) th3d(i, jj, 2 * k) = t;
}

// A layer's thicknesses and interfaces down to it; the fields the archive
// reader held back: read again, then their edges and units.
void load_layer(Run& run, int k) {
    thicknesses_down_to(run, k);
    if (!getdtm_held(k)) return;
    getdtm_layer(k);
    layer_edges(run, k);
    layer_units(run, k);
}

// Surface fields in display units; the older archive has no fluxes, so the
// trends and E-P come out 0 wherever their divisor is not 0.
void surface_fields(Run& run) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (sea(i, j)) {
                srfht(i, j) = srfht(i, j) / 0.09806f;
                // The mixed layer is the first: without its thickness, its
                // depths and trends have no value.
                const bool none = dp(i, j, 1) == flag;
                dpbl(i, j) = none ? flag : dpbl(i, j) / 9806.0f;
                dpmixl(i, j) = none ? flag : dpmixl(i, j) / 9806.0f;
                thmix(i, j) = thmix(i, j) + run.deck.thbase;
                ttrend(i, j) = none ? flag : ratio(surflx(i, j) * 0.001f * 86400.0f / 3990.0f, dpbl(i, j));
                strend(i, j) = none ? flag : ratio(salflx(i, j) * 0.001f * 86400.0f, dpbl(i, j));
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

// The barotropic velocity on the plot grid's last column and top row,
// where the archive holds no value: a face there between sea and land (or
// land and land) carries no flow, 0 as the layer velocities get from their
// masks; a sea face keeps the void, which says there is no value.
void barotropic_edge_faces(Run&) {
    for (int j = 1; j <= jj; ++j) {
        if (iu(ii, j) != 1) ubaro(ii, j) = 0.0f;
        if (iv(ii, j) != 1) vbaro(ii, j) = 0.0f;
    }
    for (int i = 1; i <= ii; ++i) {
        if (iu(i, jj) != 1) ubaro(i, jj) = 0.0f;
        if (iv(i, jj) != 1) vbaro(i, jj) = 0.0f;
    }
}

// The values getdtm leaves unset on column ii and row jj, by the reader's
// own rules: layer 1's density less thbase, the mixed-layer fields from
// layer 1. Before the thicknesses are put in metres. (The layers below the
// first, which the reader holds back, get their target density there when
// they are read.)
void complete_edges(float thbase) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (i < ii && j < jj) continue;
            th3d(i, j, 2) = th3d(i, j, 2) - thbase;
            mixed_layer_from_first_layer(i, j);
        }
}

// The sub-domain's points that the older archive cannot hold, where the
// turn of its grid leaves the data void, in the run's unheld.
void mark_unheld(Run& run) {
    Array2<float> none(mod_xc::jdm, mod_xc::idm), turned(mod_xc::idm, mod_xc::jdm), plane(ii, jj);
    pellune_p(none.data(), mod_xc::idm, mod_xc::jdm, iorign, jorign, plane.data(), ii, jj, 1.0f, turned.data());
    run.unheld.alloc(ii, jj);
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) run.unheld(i, j) = plane(i, j) > rt::spval_half;
}

// The archive the deck names, by getdtm: its time and layers, the values
// it leaves unset on the last column and row, the points it cannot hold;
// the calendar of the deck. The older archive holds no fluxes, no ice and
// no tracers: those fields are 0.
void read_archive(Run& run) {
    getdtm(trim(run.deck.flnm), run.time, true, run.deck.thbase);
    run.kkin = kk;
    complete_edges(run.deck.thbase);
    mark_unheld(run);
    run.yrflag = std::max(run.deck.yrflgi, 0);
    for (auto* a : {&surflx, &salflx, &covice, &thkice, &temice}) a->fill(0.0f);
    if (ntracr > 0) trcr.fill(0.0f);
}

}  // namespace

const ArchiveForm archive = {.read = read_archive,
                             .held = {.load_layer = load_layer,
                                      .thickness_held = getdtm_thickness_held,
                                      .read_thickness = getdtm_thickness},
                             .masked_edges = barotropic_edge_faces,
                             .layer_held = getdtm_held,
                             .layer_units = layer_units,
                             .surface_fields = surface_fields};

}  // namespace tavikproc_fields
