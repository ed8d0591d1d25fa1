// The cell plot's sub-domain: grid, bathymetry, sea mask and the columns
// and rows that hold data.
#include "tileplot_units.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "cpmpxy_cell.h"
#include "getdepth.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/units.h"

namespace tileplot {

using namespace mod_plot;

namespace {

// The sub-domain's rows beyond the grid's top row come from the fold
// across the top edge, its columns beyond the last column from the
// periodic wrap. On a grid that has no real fold (or does not close in i)
// these are no data: the reversed (or far) points would carry their values
// to interpolated places across the map. A seam is real when each point
// beyond it lies next to the last point inside, at most twice as far as
// the spacing before it.
float gap(int i0, int j0, int i1, int j1) {
    // Angle between the two points on the sphere (degrees).
    auto unit = [](int i, int j, double v[3]) {
        const double lo = double(plon(i, j)) * M_PI / 180.0, la = double(plat(i, j)) * M_PI / 180.0;
        v[0] = std::cos(la) * std::cos(lo);
        v[1] = std::cos(la) * std::sin(lo);
        v[2] = std::sin(la);
    };
    double a[3], b[3];
    unit(i0, j0, a);
    unit(i1, j1, b);
    const double c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    return static_cast<float>(std::acos(std::clamp(c, -1.0, 1.0)) * 180.0 / M_PI);
}

bool seam_is_real(bool rows, int first) {
    if (first < 3) return true;  // nothing inside to compare with
    const int n = rows ? ii : jj;
    for (int k = 1; k <= n; ++k) {
        const float beyond = rows ? gap(k, first, k, first - 1) : gap(first, k, first - 1, k);
        const float inside = rows ? gap(k, first - 1, k, first - 2) : gap(first - 1, k, first - 2, k);
        if (!(beyond <= 2.0f * inside + 1.0e-4f)) return false;
    }
    return true;
}

void data_extent(Cells& c) {
    c.ii_data = ii;
    c.jj_data = jj;
    const std::int64_t cf = std::int64_t(mod_xc::idm) - iorign + 2;  // first wrapped column
    const std::int64_t rf = std::int64_t(mod_xc::jdm) - jorign + 2;  // first folded row
    if (cf <= ii && !seam_is_real(false, static_cast<int>(cf))) c.ii_data = static_cast<int>(cf) - 1;
    if (mod_xc::jdm > 6 && rf <= jj && !seam_is_real(true, static_cast<int>(rf))) c.jj_data = static_cast<int>(rf) - 1;
    if (c.ii_data < ii)
        rt::text_write(6, " grid not periodic: the sub-domain's columns beyond i = " + std::to_string(c.ii_data) +
                              " are no data");
    if (c.jj_data < jj)
        rt::text_write(6, " grid without a top-edge fold: the sub-domain's rows beyond j = " + std::to_string(c.jj_data) +
                              " are no data");
    log_flush();
}

}  // namespace

// The sub-domain's grid, bathymetry and sea mask; the grid and the mask
// magnified once for the run.
void grid_setup(const Settings& st, Cells& c) {
    plot_alloc_field();
    c.work.alloc(mod_xc::idm, mod_xc::jdm);
    Array2<float> wksr(ii, jj);
    c.plon_m.alloc(st.iimag, st.jjmag);
    c.plat_m.alloc(st.iimag, st.jjmag);
    c.ip_m.alloc(st.iimag, st.jjmag);
    dpthfil = "regional.depth";
    getdepth(c.work);
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            const bool sea = depths(i, j) > 0.0f;
            ip(i, j) = sea ? 1 : 0;
            wksr(i, j) = sea ? 1.0f : rt::spval;
        }
    field_magnify(plon.data(), ii, jj, c.plon_m.data(), st.iimag, st.jjmag, st.magnfy, true);
    field_magnify(plat.data(), ii, jj, c.plat_m.data(), st.iimag, st.jjmag, st.magnfy);
    field_magnify(wksr.data(), ii, jj, c.ip_m.data(), st.iimag, st.jjmag, st.magnfy);
    data_extent(c);
    c.acell.alloc(st.iicell, st.jjcell);
    c.icell.alloc(st.iicell, st.jjcell);
    c.lcell.alloc(st.iicell, st.jjcell);
    c.a_m.alloc(st.iimag, st.jjmag);
}

}  // namespace tileplot
