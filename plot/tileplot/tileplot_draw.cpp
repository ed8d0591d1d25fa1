// The layers of a cell plot frame: the cells, the land, the texts and the
// colour bar.
#include "tileplot_units.h"

#include <string>

#include "colbar.h"
#include "cpmpxy_cell.h"
#include "mod_plot.h"
#include "ncar.h"
#include "records.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/freefmt.h"

namespace tileplot {

using namespace mod_plot;

namespace {

// The AREAS work space of the land fill, kept for the run (too large for
// the stack).
constexpr int lama = 2000000, mcra = 100000, mnog = 10;
int iama[lama];
float xcra[mcra], ycra[mcra];
int iaai[mnog], iagi[mnog];

// The interval and range texts: decimals by the size of the interval.
void label_texts(float qq, std::string& t1, std::string& t2) {
    // The range gets one decimal fewer than the interval. An interval of 0.02 is below 0.05, so it
    // prints as 0.020 and the range with two decimals; exactly 0.5 keeps the defaults.
    const char* f1 = "(f8.1)";
    const char* f2 = "(f8.0)";
    if (qq < 0.005f) {
        f1 = "(f8.4)";
        f2 = "(f8.3)";
    } else if (qq < 0.05f) {
        f1 = "(f8.3)";
        f2 = "(f8.2)";
    } else if (qq < 0.5f) {
        f1 = "(f8.2)";
        f2 = "(f8.1)";
    }
    const std::string text1 = rt::fmt_string(f1, {qq});
    const std::string text2 = rt::fmt_string(f2, {conrng.amn});
    const std::string text3 = rt::fmt_string(f2, {conrng.amx});
    t1 = trim(fixed_length("ci " + std::string(rt::trim_left(text1)), 20));
    t2 = trim(fixed_length(trim(rt::trim_left(text2)) + " to " + std::string(rt::trim_left(text3)), 20));
}

}  // namespace

// Expects field already scaled and masked by mark_field: cell_colours tests for exactly rt::spval,
// and field_magnify carries that value unchanged into sub-points near a missing corner. It leaves
// the range of the cell means in conrng, which draw_texts prints, so it must run first.
void draw_cells(const Settings& st, Cells& c, float qq, float qqmn) {
    field_magnify(field.data(), ii, jj, c.a_m.data(), st.iimag, st.jjmag, st.magnfy);
    CellPalette pal;
    pal.qqmn = qqmn;
    pal.qq = qq;
    // frames sets qqmn half of this many bands below the centre. With centre 10, qq 2 and 20
    // colours, qqmn is -10, and a mean of 11 falls in band 10, colour index ibase1 + 11.
    pal.ncolours = st.cntrs(st.kpalet);
    pal.ibase1 = colopt.ibase(1, st.kpalet);
    cell_colours(c.a_m.data(), c.ip_m.data(), c.kcell.data(), std::int64_t(st.iimag) * st.jjmag, st.iicell, st.jjcell, pal,
                 c.acell.data(), c.icell.data(), c.lcell.data(), conrng.amn, conrng.amx);
    rt::free_write(6, {"field = ", conrng.amn, conrng.amx, qq});
    // These corners must match the 0.05 to 0.95 frame that cell_of bins into, or the colours shift
    // against the map.
    ncar::cell_array(ncar::cfux(0.05f), ncar::cfuy(0.05f), ncar::cfux(0.95f), ncar::cfuy(0.95f), st.iicell, st.jjcell,
                     c.icell.data());
}

void draw_land() {
    // The area map must be initialised before the outlines go in, and filled before arscam scans
    // it. Lines are drawn last so the land fill does not cover them.
    ncar::arinam(iama, lama);
    ncar::mdlnam("Earth..3", 1, iama);
    ncar::arscam(iama, xcra, ycra, mcra, iaai, iagi, mnog, color_land);
    ncar::mdlndr("Earth..3", 1);
    ncar::mdplbl();
    ncar::mdpgrd();
}

void draw_texts(const Settings& st, const Labels& lb, const std::string& plabel, float qq) {
    rt::fmt_write(6, "(2a)", {" now plotting: ", trim(plabel)});
    log_flush();
    if (!trim(plabel).empty()) ncar::pcloqu(lb.xplab, lb.yplab, trim(plabel), -1.5f, 0.0f, 0.0f);
    // Without the region label, the interval and range are left out too.
    if (!lb.region_label) return;
    ncar::pcloqu(lb.xlab0, lb.ylab0, st.region, lb.csb, 0.0f, 0.0f);
    std::string t1, t2;
    label_texts(qq, t1, t2);
    ncar::pcloqu(lb.xlab1, lb.ylab1, t1, lb.csn, 0.0f, 0.0f);
    ncar::pcloqu(lb.xlab2, lb.ylab2, t2, lb.csn, 0.0f, 0.0f);
}

void draw_colour_bar(const Settings& st, float qqmn, float qqmx, float qq) {
    // The bar is placed relative to the current viewport: 10 puts it to the right, 20 below, and
    // other values draw none.
    const ncar::Mapping m = ncar::getset();
    BarRecord bar;  // its labels' room: the bar's own
    if (st.locbar == 10)
        colbar(m.vr + 0.04f, m.vr + 0.12f, m.vb, m.vt, qqmn, qqmx, qq, st.kpalet, bar);
    else if (st.locbar == 20)
        colbar(m.vl, m.vr, m.vb - 0.12f, m.vb - 0.04f, qqmn, qqmx, qq, st.kpalet, bar);
}

}  // namespace tileplot
