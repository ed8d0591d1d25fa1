// The cell plot's map: the workstation, the projection, the label places
// and the screen cell of every magnified point.
#include "tileplot_units.h"

#include <cstdint>

#include "colors.h"
#include "cpmpxy_cell.h"
#include "mod_plot.h"
#include "ncar.h"
#include "opngks.h"
#include "records.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace tileplot {

using namespace mod_plot;

void open_workstation() { opngks(); }

namespace {

// NCAR Graphics' errors during the map set-up are recovered and end the run
// as an error (left alone, its fatal errors end the process with status
// 0). Each EZMAP call is checked at once, so that the first error is the
// one named, before a later call reports it as uncleared.
void map_errors_check() {
    int nerr = 0;
    if (ncar::nerro(nerr) != 0) {
        rt::text_write(6, "");
        const std::string message = rt::fmt_message(6, "(2a)", {"error - map set-up: ", ncar::semess(0)});
        rt::text_write(6, "");
        ncar::errof();
        log_flush();
        rt::stop(message);
    }
}

}  // namespace

Labels map_setup(const Settings& st) {
    // Colour table: the earth colours, then the palette.
    colopt.nbase = 0;
    colopt.ibase.fill(0);
    colors(0, st.kpalet);
    ncar::set_clip(0);

    if (st.locbar == 10)
        ncar::mappos(0.15f, 0.85f, 0.05f, 0.95f);
    else if (st.locbar == 20)
        ncar::mappos(0.05f, 0.95f, 0.15f, 0.85f);
    else
        ncar::mappos(0.05f, 0.95f, 0.05f, 0.95f);

    int irold = 0;
    ncar::entsr(irold, 1);
    if (st.proj == "ST" || st.jlts == "AN") ncar::mapsti("EL", 1);
    ncar::maproj(st.proj, st.cenlat, st.cenlon, st.rotmap);
    map_errors_check();
    // The limits go to EZMAP as the arrays it takes.
    float plm1[2] = {st.plm1[0], st.plm1[1]}, plm2[2] = {st.plm2[0], st.plm2[1]};
    float plm3[2] = {st.plm3[0], st.plm3[1]}, plm4[2] = {st.plm4[0], st.plm4[1]};
    ncar::mapset(st.jlts, plm1, plm2, plm3, plm4);
    map_errors_check();
    ncar::mapsti("LA", 0);
    ncar::mapsti("PE", 0);
    ncar::mapsti("GR", st.lalogr);
    map_errors_check();
    int ibits[16];
    std::fill(ibits, ibits + 16, 1);
    ncar::mapsti("DA", ipkbts(ibits, 16));
    ncar::mapint();
    map_errors_check();
    ncar::entsr(irold, irold);

    Labels lb;
    const ncar::Mapping m = ncar::getset();
    rt::free_write(6, {"xa,xb,ya,yb = ", m.vl, m.vr, m.vb, m.vt});
    log_flush();
    lb.xplab = ncar::cfux(0.5f);
    lb.yplab = ncar::cfuy(m.vt + 0.027f);
    float x = 0, y = 0;
    ncar::maptra(st.lablat, st.lablon, x, y);
    // A point the projection cannot show (MAPTRA gives 1e12) has no place
    // for the texts beside the map.
    lb.region_label = x < 1.0e11f;
    if (!lb.region_label) {
        rt::free_write(6, {"warning - the region label point is not on the map, lablon,lablat =", st.lablon, st.lablat,
                           "; no region, interval and range texts"});
        log_flush();
    }
    lb.xlab0 = lb.xlab1 = lb.xlab2 = x;
    lb.ylab0 = y;
    if (lb.region_label) {
        lb.ylab1 = ncar::cfuy(ncar::cufy(y) - 0.027f);
        lb.ylab2 = ncar::cfuy(ncar::cufy(y) - 0.054f);
    }
    return lb;
}

// The screen cell of every magnified point, once: the projection and the
// cell layout are the same for every frame.
void project_points(const Settings& st, Cells& c) {
    const ncar::Mapping m = ncar::getset();
    const std::int64_t n = std::int64_t(st.iimag) * st.jjmag;
    c.kcell.alloc(st.iimag, st.jjmag);
    const float* lon = c.plon_m.data();
    const float* lat = c.plat_m.data();
    int* cell = c.kcell.data();
    // Magnified points beyond the last column and row with data belong to
    // no cell.
    const std::int64_t im_last = std::int64_t(c.ii_data - 1) * st.magnfy + 1;
    const std::int64_t jm_last = std::int64_t(c.jj_data - 1) * st.magnfy + 1;
    for (std::int64_t k = 0; k < n; ++k) {
        if (k % st.iimag >= im_last || k / st.iimag >= jm_last) {
            cell[k] = -1;
            continue;
        }
        float x = 0, y = 0;
        ncar::maptra(lat[k], lon[k], x, y);
        if (!(x < 1.0e11f)) {  // not visible in the projection
            cell[k] = -1;
            continue;
        }
        // CUFX, CUFY of the map's linear mapping.
        const float fx = m.vl + (x - m.wl) / (m.wr - m.wl) * (m.vr - m.vl);
        const float fy = m.vb + (y - m.wb) / (m.wt - m.wb) * (m.vt - m.vb);
        cell[k] = cell_of(fx, fy, st.iicell, st.jjcell);
    }
    c.plon_m.dealloc();
    c.plat_m.dealloc();
}

}  // namespace tileplot
