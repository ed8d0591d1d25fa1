// The set-up of an archive plot run: work arrays and label layout of the
// sub-domain, its range on the log, the island-free depths and the start of
// the graphics.
#include "archive_maps.h"

#include <algorithm>

#include "bigrd1.h"
#include "colors.h"
#include "frames/array_roles.h"
#include "mod_plot.h"
#include "ncar.h"
#include "opngks.h"
#include "records.h"
#include "rt/fmt.h"
#include "rt/freefmt.h"
#include "sections.h"
#include "tabbrix.h"

namespace core {

using namespace mod_plot;

// Work arrays of the sub-domain, once its size is known.
void alloc_work(Run& run) {
    run.mx = std::max(ii, jj);
    run.w.alloc(ii, jj, 2 * kk);
    // No interface below the first and no layer of the vertical velocity built yet.
    run.interfaces_done = 0;
    run.vvel = {};
    for (auto* a : {&run.strmf, &run.vort, &run.uflux, &run.vflux, &run.util1, &run.depth1})
        a->alloc(ii, jj);
    run.work.alloc(run.mx, std::max(jj, 80));
    // Every map writes these whole before it reads them.
    array_roles::clear(array_roles::Role::scratch);
    for (auto* a : {&run.strmf, &run.vort, &run.uflux, &run.vflux, &run.util1, &run.work})
        array_roles::tag(array_roles::Role::scratch, a->data(), std::size_t(a->size()) * sizeof(float));
}

namespace {

// Character sizes by maps per frame, label positions by loclab, and the
// maps-per-frame line on the log.
void label_layout(Run& run) {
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
    if (run.deck.loclab == 0 && !run.style.loclab_point) fail({"error - unknown loclab = ", run.deck.loclab});
    switch (run.deck.loclab) {
        case 0:
            run.xlab0 = static_cast<float>(run.deck.ilabel);
            run.ylab0 = static_cast<float>(run.deck.jlabel);
            run.ylab1 = static_cast<float>(run.deck.jlabel) - 3 * c;
            run.ylab2 = static_cast<float>(run.deck.jlabel) - 6 * c;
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
            fail({"error - unknown loclab = ", run.deck.loclab});
    }
    run.xlab1 = run.xlab2 = run.xlab0;
    if (run.style.legend_at_interval) {
        run.xlabv = run.xlab1;
        run.ylabv = run.ylab1;
    } else {
        run.xlabv = run.xlab2 - 2 * c - 1.5f * static_cast<float>(run.deck.i_th);
        run.ylabv = run.ylab2;
    }
    rt::fmt_write(6, "(a,i3,a)", {"... plotting", perframe.nperfr, " maps per frame"});
    log_flush();
}

}  // namespace

void allocate_and_lay_out(Run& run) {
    plot_alloc();
    alloc_work(run);
    dpthfil = "regional.depth";
    label_layout(run);
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) p(i, j, 1) = 0.0f;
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

void island_free_depths(Run& run) {
    for (int j = 1; j <= jj1; ++j)
        for (int i = 1; i <= ii1; ++i) run.depth1(i, j) = depths(i, j);
    tabbrix(run.depth1.data(), run.deck.film);
    bigrd1(run.depth1);
}

// Workstation, palette bookkeeping, colour table; no clipping from here on.
// The maps' palette leaves room for a section palette when sections
// follow: a maps' palette that fits beside none stops the run before its
// first picture; one that does not fit beside the section palette the deck
// chooses stops it where the sections select it.
void start_graphics(Run& run, int gray) {
    opngks();
    perframe.bars = run.deck.kpalet > 1;
    colopt.nbase = 0;
    colopt.ibase.fill(0);
    colors(gray, run.deck.kpalet, sections::drawn(run.kkin == 1));
    ncar::set_clip(0);
}

}  // namespace core
