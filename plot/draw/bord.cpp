/*
 * Builds latitude, longitude and land-mask fields once, then draws them as contours in the current
 * mapping. build fills file-level arrays and contour ranges that draw_layer reads, so it has to
 * run first; bordplt sees to that through lfirst, then contours the layer or plays an earlier
 * call's tape. The arrays are sized at build while draw_layer passes the current ii as row length,
 * so a change of grid size needs bordplt_reset first.
 */
#include "bord.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "conrec.h"
#include "mod_plot.h"
#include "ncar.h"
#include "rt/array.h"
#include "rt/fmt.h"
#include "rt/fortran.h"

namespace {

// Built on the first call, kept for the run.
rt::Array2<float> landlat, landlon, mcoast;
bool lmcoast = false;
float qlatlon = 0, qlatlo = 0, qlathi = 0, qlonlo = 0, qlonhi = 0;
bool lfirst = true;

void build(int lalogr) {
    using namespace mod_plot;
    const float flag = rt::flag;
    landlat.alloc(ii, jj);
    landlon.alloc(ii, jj);
    mcoast.alloc(ii, jj);
    lmcoast = false;
    const std::int64_t a = std::abs(std::int64_t(lalogr));  // also for -2^31
    // Code 15 gives 15 degrees, 1250 gives 2.5.
    qlatlon = a <= 999 ? float(a) : float(a - 1000) / 100.0f;
    qlatlo = 999;
    qlathi = -999;
    qlonlo = 999;
    qlonhi = -999;

    for (int j = 1; j <= jj; ++j) {
        float p = plon(1, j);
        int nspval = 0;
        for (int i = 1; i <= ii; ++i) {
            float x = plon(i, j);
            if (x - p >= qlatlon + 180.0f)
                x -= 360.0f;
            else if (x - p <= qlatlon - 180.0f)
                x += 360.0f;
            // The shifted value is the reference for the next point, which keeps the row
            // continuous across the date line: with spacing 10, 175, -175, -170 becomes 175, 185,
            // 190.
            p = x;

            if (lalogr < 0 || coast(i, j) == 0.0f) {
                landlat(i, j) = plat(i, j);
                qlatlo = std::min(qlatlo, plat(i, j));
                qlathi = std::max(qlathi, plat(i, j));

                float lon;
                if (i == 1 || landlon(i - 1, j) == flag || std::fabs(x - landlon(i - 1, j)) < 350.0f) {
                    lon = x;
                } else if (nspval == 0) {
                    lon = flag;  // the line is broken at the row's first jump
                    nspval += 1;
                } else {
                    // The row already has its one break, so a further jump is closed by a whole
                    // turn: 355 after 0 becomes -5.
                    lon = x - landlon(i - 1, j) >= 350.0f ? x - 360.0f : x + 360.0f;
                    nspval += 1;
                }
                landlon(i, j) = lon;
                if (lon != flag) {
                    // The range is taken before the polar cut below, so points flagged there still
                    // widen it.
                    qlonlo = std::min(qlonlo, lon);
                    qlonhi = std::max(qlonhi, lon);
                }
                // Near the poles only the meridians near 0 and 180 reach the pole.
                if (std::fabs(plat(i, j)) > 90.0f - qlatlon && lon != flag) {
                    // With spacing 10 and a latitude beyond 80, longitude -175 gives m = 175 and
                    // stays, while 90 is flagged.
                    const float m = std::fmod(std::fabs(lon), 360.0f);
                    if (!(m < qlatlon || std::fabs(m - 180.0f) < qlatlon || std::fabs(m - 360.0f) < qlatlon))
                        landlon(i, j) = flag;
                }
            } else {
                landlat(i, j) = flag;
                landlon(i, j) = flag;
            }

            mcoast(i, j) = depths(i, j) > 0.0f ? 1.0f : 0.0f;
            if (mcoast(i, j) != coast(i, j)) lmcoast = true;
        }
    }

    // A spacing of 0 (code 0, or 1000) means no grid lines.
    if (qlatlon != 0.0f) {
        // Rounding can land up to half a spacing inside the data, hence the full spacing outward:
        // with spacing 10, a lowest latitude of 37 rounds to 40 and becomes 30.
        qlatlo = float(rt::nint(qlatlo / qlatlon)) * qlatlon - qlatlon;
        qlathi = float(rt::nint(qlathi / qlatlon)) * qlatlon + qlatlon;
        qlonlo = float(rt::nint(qlonlo / qlatlon)) * qlatlon - qlatlon;
        qlonhi = float(rt::nint(qlonhi / qlatlon)) * qlatlon + qlatlon;
        rt::fmt_write(6, "(a,3f10.2)", {"bordplt - qlatlo,qlathi,qlatlon = ", qlatlo, qlathi, qlatlon});
        rt::fmt_write(6, "(a,3f10.2)", {"bordplt - qlonlo,qlonhi,qlatlon = ", qlonlo, qlonhi, qlatlon});
    } else {
        rt::fmt_write(6, "(a)", {"bordplt - no grid over land"});
    }
    lfirst = false;
}

}  // namespace

namespace {

// The layer's drawing calls, taped when it was first drawn in a place:
// later panels in the same place and drawing state get the tape played.
std::vector<ncar::Tape> places;

void draw_layer() {
    using mod_plot::ii;
    using mod_plot::ii1;
    using mod_plot::jj1;
    if (lmcoast) conrec(mcoast.data(), ii, ii1, jj1, -0.5f, 0.5f, 1.0f, 1, -1, 0, 101);
    conrec(mod_plot::coast.data(), ii, ii1, jj1, -0.5f, 0.5f, 1.0f, 1, -1, 0, 100);
    conrec(mod_plot::coast.data(), ii, ii1, jj1, -0.5f, 1.5f, 1.0f, 1, -1, 0, -9);
    if (qlatlon != 0.0f) {
        conrec(landlat.data(), ii, ii1, jj1, qlatlo, qlathi, qlatlon, 1, -1, 0, -9);
        conrec(landlon.data(), ii, ii1, jj1, qlonlo, qlonhi, qlatlon, 1, -1, 0, -9);
    }
}

}  // namespace

void bordplt(int lalogr) {
    if (lfirst) build(lalogr);
    // While drawing calls are being recorded (tests) the layer is drawn anew.
    if (ncar::recording() || ncar::taping()) {
        draw_layer();
        return;
    }
    for (const ncar::Tape& tape : places)
        if (ncar::tape_fits(tape)) {
            ncar::tape_play(tape);
            return;
        }
    ncar::Tape tape;
    ncar::tape_start(tape);
    draw_layer();
    // When tape_stop returns false the tape is dropped, and the next call here contours and tapes
    // again.
    if (ncar::tape_stop()) places.push_back(std::move(tape));
}

// The tapes have to go with the fields, or a fitting one would replay the old layer. The range
// values may stay, since build sets them anew.
void bordplt_reset() {
    places.clear();
    landlat.dealloc();
    landlon.dealloc();
    mcoast.dealloc();
    lmcoast = false;
    qlatlon = 0;
    lfirst = true;
}

const rt::Array2<float>& bordplt_landlat() { return landlat; }
const rt::Array2<float>& bordplt_landlon() { return landlon; }
int bordplt_tapes() { return int(places.size()); }
