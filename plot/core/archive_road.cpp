// The road of every map of the archive plot programs: interval, palette,
// panel, overlay, label block and frame advance; the group break.
#include "archive_maps.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "archive_core.h"
#include "blkin.h"
#include "contur.h"
#include "fram.h"
#include "horplt.h"
#include "mod_plot.h"
#include "records.h"
#include "rt/chars.h"
#include "rt/fortran.h"
#include "rt/freefmt.h"
#include "tracks.h"

namespace core {

using namespace mod_plot;
using rt::fixed_length;

namespace {

const std::string blank(40, ' ');  // an empty panel title

std::string panel_title(const Run& run, bool eddy) {
    if (eddy && run.artype == 3) return run.label.substr(label_field, label_eddy - label_field) + "eddy" +
               run.label.substr(label_after_eddy, label_end - label_after_eddy);
    return run.label.substr(label_field, label_end - label_field);
}

}  // namespace

void advance_if_full(Run& run) {
    if (run.nquad == 0) fram(run.ncount);
}

void group_break(Run& run) {
    if (run.nquad > 0) {
        fram(run.ncount);
        run.nquad = 0;
    }
}

void overlay(const Run& run) {
    const program_io::TrackSettings& t = run.deck.tracks;
    if (run.style.track_overlay && t.ltrack) tracks(plon.data(), plat.data(), ii, jj, t.ltrack_xy, program_io::track_file(t));
}

namespace {

// The panel with the palette range chosen, the overlay, the label block and the frame advance.
void draw_map(Run& run, const MapRoad& m, const float* field, int pi, int pj, float offset) {
    horplt(field, plon.data(), plat.data(), ii, jj, pi, pj, run.qqmn, run.qqmx, run.qq, m.stream ? -495 : 0,
           panel_title(run, m.eddy), offset, run.nquad, true, run.deck.lalolb, run.deck.lalogr, run.deck.kpalet,
           run.frame);
    overlay(run);
    run.style.labels(run, m);
    advance_if_full(run);
}

}  // namespace

// Interval, palette, panel, overlay, label block and frame advance of one map.
void road(Run& run, const MapRoad& m, const float* field, float qqin) {
    const int scan_i = m.stream_scan_all ? ii : ii1, scan_j = m.stream_scan_all ? jj : jj1;
    if (run.deck.kpalet >= 2 && qqin == 0.0f && run.style.colour_intervals && m.colour_auto) {
        run.qq = contur_colors(field, ii, ii1, jj1, rt::nint(run.deck.cntrs(run.deck.kpalet)));
        run.drawn_constant = !(run.qq > 0.0f);
    } else {
        run.qq = contur(field, ii, scan_i, scan_j, qqin);
        run.drawn_constant = !(run.qq > 0.0f);
        if (!std::isnan(m.lo)) run.qq = std::max(m.lo, run.qq);
        if (!std::isnan(m.hi)) run.qq = std::min(m.hi, run.qq);
    }
    if (qqin != 0.0f) run.qq = qqin;
    if (m.echo) rt::free_write(6, {m.echo, conrng.amn, conrng.amx, run.qq});
    run.label.replace(label_field, label_field_len, fixed_length(m.title, label_field_len));

    const int pi = m.stream ? ii : ii1, pj = m.stream ? jj : jj1;
    const float offset = m.stream ? 0.0f : run.style.offset;
    if (m.line_pass) {
        const float q5 = 0.2f * run.qq;
        horplt(field, plon.data(), plat.data(), ii, jj, pi, pj, q5, q5, q5, 495, blank, offset, run.nquad, false,
               run.deck.lalolb, run.deck.lalogr, 0, run.frame);
    }

    const float half = run.qq * 0.5f * (run.deck.kpalet >= 0 ? run.deck.cntrs(run.deck.kpalet) : 0.0f);
    if (run.deck.kpalet < 2) {
        run.qqmn = run.qqmx = 0.0f;
        if (m.stream) {
            run.qqmn = -15.5f * run.qq;
            run.qqmx = 15.5f * run.qq;
        }
    } else if (m.centre == MapRoad::zero) {
        run.qqmn = -half;
        run.qqmx = half;
    } else if (m.centre == MapRoad::speed) {
        run.qqmn = 0.0f;
        run.qqmx = run.qq * run.deck.cntrs(run.deck.kpalet);
    } else {
        if (qqin > 0.0f) {
            if (m.read_centre) {
                blkinr(run.qqc, "center", m.cfmt);
                if (m.held) *m.held = run.qqc;
            } else if (m.held) {
                run.qqc = *m.held;
            }
        } else if (!run.style.auto_centre) {
            // No automatic centre: the contouring chooses, a stream function
            // spans +-15.5 intervals.
            run.qqmn = m.stream ? -15.5f * run.qq : 0.0f;
            run.qqmx = m.stream ? 15.5f * run.qq : 0.0f;
            return draw_map(run, m, field, pi, pj, offset);
        } else {
            // A constant field has no interval: centre it on 0.
            // Rounded as nint does (halves away from zero), without an
            // integer conversion that a far-off range could overflow.
            run.qqc = run.qq != 0.0f ? std::round(((conrng.amn + conrng.amx) * 0.5f) / run.qq) * run.qq : 0.0f;
        }
        run.qqmn = run.qqc - run.qq * 0.5f * run.deck.cntrs(run.deck.kpalet);
        run.qqmx = run.qqc + run.qq * 0.5f * run.deck.cntrs(run.deck.kpalet);
    }
    // An automatic interval whose palette levels fall together beyond the
    // field's own range (past a power of two, where the steps of 32-bit
    // reals double): the field is drawn as a constant one.
    if (qqin == 0.0f && run.qq > 0.0f && (run.qqmn != 0.0f || run.qqmx != 0.0f) &&
        interval_within_rounding(run.qqmn, run.qqmx, run.qq)) {
        constant_field_line(conrng.amx);
        run.qq = run.qqmn = run.qqmx = 0.0f;
        run.drawn_constant = true;
    }
    draw_map(run, m, field, pi, pj, offset);
}

}  // namespace core
