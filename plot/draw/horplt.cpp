#include "horplt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bord.h"
#include "colbar.h"
#include "conrec.h"
#include "frame_layout.h"
#include "label_block.h"
#include "mod_xc.h"
#include "ncar.h"
#include "records.h"
#include "rt/array.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/stop.h"

namespace {


// Labels keep this far from the frame edge.
constexpr float edge = 0.0f;

// The frame box of a text drawn at the user point (x, y) in the mapping in
// force.
TextBox box_of(float x, float y, std::string_view text, float size, float centre) {
    return line_box(ncar::cufx(x), ncar::cufy(y), text, size, centre);
}

}  // namespace

float x_in_frame(float x, std::string_view text, float size, float centre) {
    const auto [lo, hi] = ncar::pcloqu_extent(ncar::cufx(x), text, size, centre);
    float d = 0.0f;
    if (lo < edge)
        d = edge - lo;
    else if (hi > 1.0f - edge)
        d = 1.0f - edge - hi;
    if (d != 0.0f) {
        const ncar::Mapping m = ncar::getset();
        x += d * (m.wr - m.wl) / (m.vr - m.vl);
    }
    return x;
}

namespace {

// A column label: drawn, and its box kept, unless it would meet a row
// label at the panel's corner (the row label is kept) or a column label
// drawn before it.
void column_label(FrameRecord& rec, float x, float y, std::string_view text, float size) {
    x = x_in_frame(x, text, size, 0.0f);
    const TextBox b = box_of(x, y, text, size, 0.0f);
    // Above or below a row label it keeps a line's pitch away, and beside
    // it, or beside another column label, a blank's width.
    const float g = ncar::pcloqu_gap(size), c = ncar::pcloqu_cell(size);
    const TextBox reach{b.x0 - c, b.x1 + c, b.y0 - g, b.y1 + g};
    for (const TextBox& r : rec.rows)
        if (overlaps(reach, r)) return;
    const TextBox wide{b.x0 - c, b.x1 + c, b.y0, b.y1};
    for (const TextBox& r : rec.texts)
        if (overlaps(wide, r)) return;
    ncar::pcloqu(x, y, text, size, 0.0f, 0.0f);
    rec.texts.push_back(b);
    rec.text_inks.push_back(ink_box(b, text));
}

// A row label: drawn, and its box kept, unless it would leave less than a
// third of its height and a stroke between it and a row label drawn
// before it, so that stacked labels never touch (rows closer than that
// show every other, or every third, ...).
void row_label(FrameRecord& rec, float x, float y, std::string_view text, float size, float centre) {
    x = x_in_frame(x, text, size, centre);
    const TextBox b = box_of(x, y, text, size, centre);
    const float g = ncar::pcloqu_cell(size) / 3.0f + ncar::pcloqu_pitch(0.0f);
    const TextBox reach{b.x0, b.x1, b.y0 - g, b.y1 + g};
    for (const TextBox& r : rec.rows)
        if (overlaps(reach, r)) return;
    ncar::pcloqu(x, y, text, size, 0.0f, centre);
    rec.rows.push_back(b);
    rec.row_inks.push_back(ink_box(b, text));
}

// What the phases of one map panel share: the frame's boxes (the layout,
// the panel's place, its texts and its bar), the call's grid and labels,
// and the panel's place and mapping as the frame's layout gave them.
struct MapPanel {
    FrameRecord& rec;
    rt::View2<const float> lon, lat;
    int idm, ii1, ii, jj;
    int nperfr;
    int panel;  // the panel's place in the frame, before the counter moves on
    bool whole;
    float offset;
    int lalolb, lalogr;
    int ipalet;  // the palette (above 1 with its colour bar)
    std::string_view label;
    float top;         // the map's top edge, in grid units
    float r = 0.0f, s = 0.0f;  // the grid's aspect
    PanelPlace pl{};   // the layout's own place of the panel
    float xmid = 0.0f, ymid = 0.0f, siz = 0.0f;
    float vl = 0.0f, vr = 0.0f, vb = 0.0f, vt = 0.0f;
};

// Row labels: latitudes where a multiple of lalolb is crossed
// along the column they are drawn beside, or every |lalolb|-th row;
// none above the map's top edge, where no row of the map is.
std::vector<std::pair<float, std::string>> row_labels(const MapPanel& p, int icol) {
    std::vector<std::pair<float, std::string>> rows;
    if (p.lalolb > 0) {
        const float step = float(p.lalolb);
        for (int j = 1; j <= p.jj - 1; ++j) {
            const float a = p.lat(icol, j), b = p.lat(icol, j + 1);
            const float t = rt::sign(step, a) * float(rt::nint(std::fabs(a) / step));
            if (!(std::fabs(b - a) > 0.0001f)) continue;
            const float f = (t - a) / (b - a);
            if (!(f >= 0.0f && f < 1.0f)) continue;
            if (float(j) + f > p.top) continue;
            const int ilat = rt::nint(t);
            if (ilat == 0)
                rows.emplace_back(float(j) + f, rt::fmt_string("(a3)", {" EQ"}));
            else
                rows.emplace_back(float(j) + f, rt::fmt_string("(i2,a1)", {std::abs(ilat), ilat < 0 ? "S" : "N"}));
        }
    } else if (p.lalolb < 0) {
        const std::int64_t w = -std::int64_t(p.lalolb);  // also for -2^31
        for (std::int64_t k = 1; k <= p.jj / w; ++k)
            if (float(k * w) <= p.top) rows.emplace_back(float(k * w), rt::fmt_string("(i4)", {k * w}));
    }
    return rows;
}

// The frame's layout and the panel's place in it; the panel's mapping set.
void lay_out_panel(MapPanel& p, int lp) {
    FrameRecord& rec = p.rec;
    const int ii = p.ii, jj = p.jj;
    const float offset = p.offset;
    const float r = std::min(1.0f, float(ii - 1) / float(jj - 1));
    const float s = std::min(1.0f, float(jj - 1) / float(ii - 1));
    // The widest row label on either side, at the layout's size.
    const PanelPlace pl = panel_place(p.panel);
    float widest = 0.0f, widest_left = 0.0f;
    for (const auto& [y, t] : row_labels(p, ii))
        widest = std::max(widest, ncar::pcloqu_extent(0.0f, t, pl.csn, -1.0f).second);
    for (const auto& [y, t] : row_labels(p, 1))
        widest_left = std::max(widest_left, -ncar::pcloqu_extent(0.0f, t, pl.csn, 1.0f).first);
    const float uw = 0.009f * float(ii - 1), ww = float(ii - 2) + 2.0f * offset;
    // The frame's layout, the same for every pass of every map of the frame:
    // with bars where the run's maps carry them, whatever this pass draws.
    rec.parts = FrameParts{p.whole, 0.009f * float(ii - 1) / std::max(1.0f, float(ii - 2)), r, s,
                           label_reach(uw, ww, 1.0f, widest), widest_left > 0.0f ? 0.0009f + widest_left : 0.0f,
                           p.lalolb != 0, perframe.bars || p.ipalet > 1, perframe.locbar};
    FrameParts own = rec.parts;
    own.bars = p.ipalet > 1;
    rec.parts.locbar = bar_place(rec.parts);
    const float logged = layout_size(own);
    rec.place = frame_panel(rec.parts, p.panel);
    const float xmid = rec.place.place.xmid, ymid = rec.place.place.ymid, siz = rec.place.place.siz;
    {
        const float xl = pl.xmid - logged * r, xr = pl.xmid + logged * r;
        const float yb = pl.ymid - logged * s, yt = pl.ymid + logged * s;
        rt::fmt_write(lp, "(a,4f9.3)", {"horplt calling SET with arguments", xl, xr, yb, yt});
    }
    const float vl = xmid - siz * r, vr = xmid + siz * r;
    const float vb = ymid - siz * s, vt = ymid + siz * s;
    ncar::record_mark("panel", vl, vr, vb, vt);
    rec.map = {vl, vr, vb, vt};
    ncar::set(vl, vr, vb, vt, 1.0f - offset, float(ii - 1) + offset, 1.0f - offset, float(jj - 1) + offset, 1);
    p.r = r, p.s = s, p.pl = pl;
    p.xmid = xmid, p.ymid = ymid, p.siz = siz;
    p.vl = vl, p.vr = vr, p.vb = vb, p.vt = vt;
}

// The title at its size, or smaller where it would run out of the
// frame (one panel) or into the neighbouring column (u: the label unit).
void panel_title(const MapPanel& p, float u) {
    FrameRecord& rec = p.rec;
    const float xt = float(p.ii / 2);
    const float half = p.whole || p.nperfr == 2 ? 0.5f : (p.nperfr == 9 ? 0.165f : 0.25f);
    const float csb = p.pl.csb;
    // A panel the frame's fit moved keeps its title to its own part of
    // the frame: as wide as that part allows, moved along it as far as it
    // must to stay inside.
    float tx = xt, tsize;
    if (rec.place.fitted) {
        const float lo = rec.place.room.x0 + 0.005f, hi = rec.place.room.x1 - 0.005f;
        tsize = ncar::pcloqu_fit(p.label, csb, hi - lo);
        const auto [t0, t1] = ncar::pcloqu_extent(ncar::cufx(xt), p.label, tsize, 0.0f);
        const float d = t0 < lo ? lo - t0 : (t1 > hi ? hi - t1 : 0.0f);
        const ncar::Mapping mp = ncar::getset();
        tx = xt + d * (mp.wr - mp.wl) / (mp.vr - mp.vl);
    } else {
        tsize = ncar::pcloqu_fit(p.label, csb, ncar::centred_room(ncar::cufx(xt), half));
    }
    ncar::pcloqu(tx, float(p.jj - 1) + p.offset - 1.8f * csb * u, p.label, tsize, 0.0f, 0.0f);
    rec.texts.push_back(box_of(tx, float(p.jj - 1) + p.offset - 1.8f * csb * u, p.label, tsize, 0.0f));
    rec.text_inks.push_back(ink_box(rec.texts.back(), p.label));
}

// The row labels on the side the layout gives (right for a panel in the
// right half of the frame), unless the labels would cross the frame edge
// there and the other side has room; where neither has, they are drawn
// smaller on the side with more room. The room right of the panel before
// a bar beside it.
float panel_row_labels(const MapPanel& p, float u) {
    FrameRecord& rec = p.rec;
    const int ii = p.ii;
    const float offset = p.offset, csn = p.pl.csn;
    float bar_at = bar_gap(p.nperfr);
    const float xr = float(ii - 1) + offset + 0.3f * u, xl = 1.0f - offset - 0.1f * u;
    const float gap = p.ipalet > 1 && rec.parts.locbar == 10 ? bar_gap(p.nperfr) : 1.0f;
    bool right = rec.place.labels_right;
    auto rows = row_labels(p, right ? ii : 1);
    float wr = 0.0f, wl = 0.0f;  // the labels' visible width on either side
    for (const auto& [y, t] : rows) {
        const auto [r0, r1] = ncar::pcloqu_extent(ncar::cufx(xr), t, csn, -1.0f);
        const auto [l0, l1] = ncar::pcloqu_extent(ncar::cufx(xl), t, csn, 1.0f);
        wr = std::max(wr, r1 - ncar::cufx(xr));
        wl = std::max(wl, ncar::cufx(xl) - l0);
    }
    const float room_r = std::min(1.0f - edge, p.vr + gap) - ncar::cufx(xr);
    const float room_l = ncar::cufx(xl) - edge;
    const bool fits_r = wr <= 1.0f - edge - ncar::cufx(xr), fits_l = wl <= room_l;
    float rsize = csn;
    if (!(right ? fits_r : fits_l)) {
        const bool other = right ? fits_l : wr <= room_r;
        if (other || (right ? room_l > room_r : room_r > room_l)) right = !right;
        if (!other) rsize = csn * (right ? room_r / wr : room_l / wl);
        rows = row_labels(p, right ? ii : 1);
    }
    const float xrow = right ? xr : xl;
    const float crow = right ? -1.0f : 1.0f;
    for (const auto& [y, t] : rows) row_label(rec, xrow, y, t, rsize, crow);
    if (right) {
        float w = 0.0f;
        for (const auto& [y, t] : rows) w = std::max(w, ncar::pcloqu_extent(0.0f, t, rsize, -1.0f).second);
        bar_at = bar_offset(p.nperfr, label_reach(u, float(ii - 2) + 2.0f * offset, p.vr - p.vl, w));
    }
    return bar_at;
}

// Column labels below the map: longitudes where a multiple of lalolb is
// crossed along the first row, or every |lalolb|-th column.
void panel_column_labels(const MapPanel& p, float u) {
    const float ycol = 1.0f - p.offset - 1.2f * u;
    const float csn = p.pl.csn;
    if (p.lalolb > 0) {
        const float step = float(p.lalolb);
        // Columns up to the last one that has a right-hand neighbour in
        // the arrays.
        const int ilast = std::min(p.ii1, p.idm - 1);
        for (int i = 1; i <= ilast; ++i) {
            const float a = p.lon(i, 1);
            const float b = longitude_beside(a, p.lon(i + 1, 1));
            const float t = rt::sign(step, a) * float(rt::nint(std::fabs(a) / step));
            if (!(std::fabs(b - a) > 0.0001f)) continue;
            const float f = (t - a) / (b - a);
            if (!(f >= 0.0f && f < 1.0f)) continue;
            const int l = rt::mod(rt::nint(t) + 1260, 360) - 180;
            const std::string lab = rt::fmt_string("(i3,a1)", {std::abs(l), l < 0 ? "W" : "E"});
            const std::string_view text = rt::trim_left(lab);
            column_label(p.rec, float(i) + f, ycol, text, csn);
        }
    } else if (p.lalolb < 0) {
        const std::int64_t w = -std::int64_t(p.lalolb);  // also for -2^31
        for (std::int64_t k = 1; k <= p.ii / w; ++k) {
            const std::int64_t index = k * w;
            const std::string text = std::string(rt::trim_left(rt::fmt_string("(i4)", {index})));
            column_label(p.rec, float(index), ycol, text, csn);
        }
    }
}

// The colour bar's box at the frame's bar place, in the frame (m: the
// panel's mapping; bar_at: the room right of the panel before a bar beside
// it).
FrameBox bar_place_box(const MapPanel& p, const ncar::Mapping& m, float bar_at, int lp) {
    FrameRecord& rec = p.rec;
    const int nperfr = p.nperfr;
    const float ymid = p.ymid;
    const float g = bar_share(nperfr);
    const bool big = nperfr < 5;
    // A bar centred on the frame, or on the panel's column where other
    // panels stand in its row: their bars would share the frame's middle.
    float centred_lo = 0.35f, centred_hi = 0.65f;
    if (!p.whole && nperfr > 2) {
        const float half = 0.3f * (nperfr == 9 ? 0.165f : 0.25f);
        centred_lo = p.xmid - half, centred_hi = p.xmid + half;
    }
    float xa, xb, ya, yb;
    switch (rec.parts.locbar) {
        case 10:
            xa = m.vr + bar_at;
            xb = bar_at == bar_gap(nperfr) ? m.vr + (big ? 0.12f : 0.06f) : xa + bar_width(nperfr);
            ya = m.vb, yb = m.vt;
            // Row labels that reach the bar at its gap: it stands the
            // clearance right of them, as of labels that reach further.
            for (const TextBox& t : rec.rows)
                if (reaches_ink({xa, xb, ya, yb}, t)) xa = t.x1 + clearance;
            break;
        case 20: {
            // Below the column labels, where they reach further down than
            // the bar's gap.
            float top = m.vb - (big ? 0.04f : 0.02f);
            for (const TextBox& t : rec.texts)
                if (t.y1 <= m.vb && t.x1 > m.vl && t.x0 < m.vr && t.y0 - clearance < top) top = t.y0 - clearance;
            xa = m.vl; xb = m.vr; ya = top - (big ? 0.08f : 0.04f); yb = top;
            break;
        }
        case 11: xa = m.vr - 0.08f; xb = m.vr; ya = g * m.vt + (1 - g) * m.vb; yb = m.vt; break;
        case 12: xa = m.vr - 0.08f; xb = m.vr; ya = m.vb; yb = g * m.vb + (1 - g) * m.vt; break;
        case 13: xa = m.vl; xb = m.vl + 0.08f; ya = m.vb; yb = g * m.vb + (1 - g) * m.vt; break;
        case 14: xa = m.vl; xb = m.vl + 0.08f; ya = g * m.vt + (1 - g) * m.vb; yb = m.vt; break;
        case 15: xa = m.vr - 0.08f; xb = m.vr; ya = ymid - 0.12f; yb = ymid + 0.12f; break;
        case 16: xa = m.vl; xb = m.vl + 0.08f; ya = ymid - 0.12f; yb = ymid + 0.12f; break;
        case 21: xa = g * m.vr + (1 - g) * m.vl; xb = m.vr; ya = m.vt - 0.08f; yb = m.vt; break;
        case 22: xa = g * m.vr + (1 - g) * m.vl; xb = m.vr; ya = m.vb; yb = m.vb + 0.08f; break;
        case 23: xa = m.vl; xb = g * m.vl + (1 - g) * m.vr; ya = m.vb; yb = m.vb + 0.08f; break;
        case 24: xa = m.vl; xb = g * m.vl + (1 - g) * m.vr; ya = m.vt - 0.08f; yb = m.vt; break;
        case 25: xa = centred_lo; xb = centred_hi; ya = m.vt - 0.08f; yb = m.vt; break;
        case 26: xa = centred_lo; xb = centred_hi; ya = m.vb; yb = m.vb + 0.08f; break;
        default:
            rt::fmt_stop(lp, "(a,i5)", {"error - unknown locbar = ", perframe.locbar}, "(horplt)");
    }
    return {xa, xb, ya, yb};
}

// The panel's colour bar: at its place, kept to the panel where it must,
// its labels to their room.
void panel_bar(const MapPanel& p, float bar_at, float qq, int lp) {
    FrameRecord& rec = p.rec;
    rt::fmt_write(lp, "(a,3f8.3)", {"                      fflo,ffhi,qq =", range.fflo, range.ffhi, qq});
    const ncar::Mapping m = ncar::getset();
    // Plain variables, not a structured binding: the lambdas below capture
    // them, which older compilers refuse for bindings.
    const FrameBox placed = bar_place_box(p, m, bar_at, lp);
    float xa = placed.x0, xb = placed.x1, ya = placed.y0, yb = placed.y1;
    const int locbar = rec.parts.locbar;
    const bool inside = locbar != 10 && locbar != 20;
    // A bar inside the panel at its right side or its top: it is kept to,
    // and grows from, that side.
    const bool near_end = locbar == 11 || locbar == 12 || locbar == 15 || locbar == 21 || locbar == 24 || locbar == 25;
    // A bar inside the panel takes at most half of the map across it, so
    // that the map stays in sight beside it.
    if (inside) {
        const float w = 0.5f * (m.vr - m.vl), h = 0.5f * (m.vt - m.vb);
        const bool upright = locbar <= 16;
        if (upright && xb - xa > w) {
            if (near_end) xa = xb - w; else xb = xa + w;
        } else if (!upright && yb - ya > h) {
            if (near_end) ya = yb - h; else yb = ya + h;
        }
    }
    // A bar inside the panel keeps to it where, on a panel smaller than
    // the bar, it would cover the title or the labels around the panel.
    bool covers = false;
    for (const TextBox& t : frame_texts(rec)) covers = covers || overlaps({xa, xb, ya, yb}, t, 0.001f);
    if (inside && covers) {
        xa = std::max(xa, m.vl), xb = std::min(xb, m.vr);
        ya = std::max(ya, m.vb), yb = std::min(yb, m.vt);
    }
    // The box holds the bar's labels: it takes their width (upright) or
    // length (flat) into it, as far as its room allows, before they are
    // drawn smaller or thinned to it, the end of their last character's
    // cell a quarter of a cell from its outline (a label's extent ends a
    // tenth of a cell before its last cell does, and a digit's strokes
    // reach that end). Its room: for a bar inside the panel, half of the
    // map across the bar (the box grows into the map); for one beside or
    // below, the frame and the next panel of the row, or the title of the
    // panel below.
    const bool flat = xb - xa > yb - ya;
    const float trail = 0.35f * ncar::pcloqu_cell(bar_label_size(p.nperfr));
    const float need = colbar_least_side(range.fflo, range.ffhi, qq, flat, trail);
    if (inside) {
        const float across = flat ? m.vt - m.vb : m.vr - m.vl;
        // Never as far as turning it the other way.
        const float along = flat ? 0.999f * (xb - xa) : 0.999f * (yb - ya);
        float& lo = flat ? ya : xa;
        float& hi = flat ? yb : xb;
        auto grow = [&](float side) {
            if (!(side > hi - lo)) return;
            const float lo0 = lo, hi0 = hi;
            if (near_end) lo = hi - side; else hi = lo + side;
            // Not over a text around the map (a bar wider than the map).
            for (const TextBox& t : frame_texts(rec))
                if (overlaps({xa, xb, ya, yb}, t, 0.001f)) lo = lo0, hi = hi0;
        };
        // An upright bar takes its labels' width, up to half of the map; a
        // flat one keeps its height and its labels fit by size and
        // thinning. Either grows, up to the whole map, where its labels
        // would show fewer than two values.
        if (!flat && need > hi - lo) grow(std::min({need, 0.5f * across, along}));
        const float two = colbar_two_values_side(range.fflo, range.ffhi, qq, flat, flat ? xb - xa : yb - ya);
        if (two > hi - lo) grow(std::min({two, across, along}));
        // And where no labels that read as the key must (over half the
        // ramp, at even steps, each its level) would fit, as far as they
        // need.
        const float reads = colbar_reading_side(range.fflo, range.ffhi, qq, flat, flat ? xb - xa : yb - ya);
        if (reads > hi - lo) grow(std::min({reads, across, along}));
    } else {
        const int next = panel_right_of(rec.parts, p.panel), under = panel_below(rec.parts, p.panel);
        const float right = next >= 0 ? panel_left_edge(rec.parts, next) - clearance : 1.0f - 0.005f;
        const float bottom = under >= 0 ? panel_title_top(rec.parts, under) + clearance : 0.005f;
        if (!flat && need > xb - xa) xb = std::max(xb, std::min({xa + need, right, 0.999f * (yb - ya) + xa}));
        if (flat && need > yb - ya) ya = std::min(ya, std::max({yb - need, bottom, yb - 0.999f * (xb - xa)}));
        // Where its labels would show fewer than two values there, it takes
        // the clearance too, up to a stroke from the next panel's texts.
        const float two = colbar_two_values_side(range.fflo, range.ffhi, qq, flat, flat ? xb - xa : yb - ya);
        const float stroke = ncar::pcloqu_pitch(0.0f);
        if (!flat && two > xb - xa)
            xb = std::max(xb, std::min({xa + two, right + clearance - stroke, 0.999f * (yb - ya) + xa}));
        if (flat && two > yb - ya)
            ya = std::min(ya, std::max({yb - two, bottom - clearance + stroke, yb - 0.999f * (xb - xa)}));
        const float reads = colbar_reading_side(range.fflo, range.ffhi, qq, flat, flat ? xb - xa : yb - ya);
        if (!flat && reads > xb - xa)
            xb = std::max(xb, std::min({xa + reads, right + clearance - stroke, 0.999f * (yb - ya) + xa}));
        if (flat && reads > yb - ya)
            ya = std::min(ya, std::max({yb - reads, bottom - clearance + stroke, yb - 0.999f * (xb - xa)}));
    }
    // A bar inside the panel that reaches a text around it by a sliver
    // gives the sliver back: it is drawn after the text.
    if (inside) {
        FrameBox box{xa, xb, ya, yb};
        for (const TextBox& t : frame_texts(rec))
            if (reaches_ink(box, t)) clear_of_ink(box, t);
        xa = box.x0, xb = box.x1, ya = box.y0, yb = box.y1;
    }
    rec.bar.label_right = xb - trail, rec.bar.label_bottom = ya + trail;
    colbar(xa, xb, ya, yb, range.fflo, range.ffhi, qq, p.ipalet, rec.bar);
}

}  // namespace

void horplt_mask(const MapRequest& m, int& nquad, FrameRecord& rec) {
    const float *array = m.array, *plon = m.plon, *plat = m.plat, *amask = m.amask;
    const int idm = m.idm, jdm = m.jdm, ii1 = m.ii1, jj1 = m.jj1, ldash = m.ldash;
    const float qlo = m.qlo, qhi = m.qhi, qq = m.qq, offset = m.offset;
    const std::string_view label = m.label;
    const bool outln = m.outln, lmskplt = m.lmskplt;
    const int lalolb = m.lalolb, lalogr = m.lalogr, ipalet = m.ipalet;
    const int lp = linepr.lp;
    rt::fmt_write(lp, "(a,4i6)", {"horplt called with idm,jdm,ii1,jj1 =", idm, jdm, ii1, jj1});
    const int ii = std::min(ii1 + 1, idm);
    const int jj = std::min(jj1 + 1, jdm);
    rt::fmt_write(lp, "(a,3f10.3)", {"                       qlo,qhi,qq =", qlo, qhi, qq});
    check_field_levels(array, idm, ii1, jj1, qlo, qhi, qq, label);

    // The layout is checked on every call, also for a whole-frame panel.
    const int nperfr = perframe.nperfr;
    if (nperfr != 1 && nperfr != 2 && nperfr != 4 && nperfr != 6 && nperfr != 9) {
        rt::fmt_stop(lp, "(a,i3)", {"nperfr must be 1,2,4,6,9, cannot be ", nperfr}, "(horplt)");
    }
    MapPanel p{rec, rt::View2<const float>(plon, idm, jdm), rt::View2<const float>(plat, idm, jdm), idm, ii1, ii, jj,
               nperfr, nquad, nquad < 0 || nperfr == 1, offset, lalolb, lalogr, ipalet, label, float(jj - 1) + offset};

    if (outln) {
        rec.rows.clear();
        rec.texts.clear();
        rec.row_inks.clear();
        rec.text_inks.clear();
        rec.bar.drawn = false;
        rt::fmt_write(lp, "(' horiz. map: ',a)", {label});
        nquad = rt::mod(nquad + 1, nperfr);
    }

    lay_out_panel(p, lp);

    range.fflo = qlo;
    range.ffhi = qhi;
    conrec(array, idm, ii1, jj1, qlo, qhi, qq, 1, -1, ldash, ipalet);
    if (lmskplt) conrec(amask, idm, ii1, jj1, -0.5f, 0.5f, 1.0f, 1, -1, 0, 102);

    if (qlo > 0.999f * qq && qq > 0.999f * qhi) return;

    float bar_at = bar_gap(nperfr);  // the room right of the panel before a bar beside it
    if (outln) {
        const float u = 0.009f * float(ii - 1) / (2.0f * p.siz * p.r);
        panel_title(p, u);
        bar_at = panel_row_labels(p, u);
        panel_column_labels(p, u);
        bordplt(lalolb < 0 ? 0 : lalogr);
    }

    ncar::perim(1, 1, 1, 1);

    if (ipalet > 1) panel_bar(p, bar_at, qq, lp);
}

void horplt(const float* array, const float* plon, const float* plat, int idm, int jdm, int ii1, int jj1,
            float qlo, float qhi, float qq, int ldash, std::string_view label, float offset, int& nquad,
            bool outln, int lalolb, int lalogr, int ipalet, FrameRecord& frame) {
    static const float dummy[1] = {0.0f};
    horplt_mask({.array = array, .plon = plon, .plat = plat, .idm = idm, .jdm = jdm, .ii1 = ii1, .jj1 = jj1,
                 .qlo = qlo, .qhi = qhi, .qq = qq, .ldash = ldash, .label = label, .offset = offset, .outln = outln,
                 .lalolb = lalolb, .lalogr = lalogr, .amask = dummy, .lmskplt = false, .ipalet = ipalet},
                nquad, frame);
}

float longitude_beside(float a, float b) {
    const float d = b - a;
    if (d >= 720.0f)
        b -= 720.0f;
    else if (d >= 360.0f)
        b -= 360.0f;
    else if (d <= -720.0f)
        b += 720.0f;
    else if (d <= -360.0f)
        b += 360.0f;
    return b;
}

void horplt_texts(std::initializer_list<PanelText> texts, FrameRecord& rec) {
    const PanelBlock block = horplt_texts_place(texts, rec);
    horplt_texts_cover(block);
    horplt_texts_write(block);
}

namespace {

// Where a placed text of a block is written (user coordinates).
std::pair<float, float> placed_at(const PanelText& t, const PlacedLine& p, const ncar::Mapping& m) {
    const float x = p.dx != 0.0f ? t.x + p.dx * (m.wr - m.wl) / (m.vr - m.vl) : t.x;
    const float y = p.dy != 0.0f ? t.y + p.dy * (m.wt - m.wb) / (m.vt - m.vb) : t.y;
    return {x, y};
}

}  // namespace

PanelBlock horplt_texts_place(std::initializer_list<PanelText> texts, FrameRecord& rec) {
    PanelBlock block{std::vector<PanelText>(texts), {}, {}, rec.rows.size() + rec.texts.size()};
    std::vector<BlockLine> lines;
    for (const PanelText& t : texts) lines.push_back({ncar::cufx(t.x), ncar::cufy(t.y), t.text, t.size, t.value});
    block.at = label_block_place(lines, rec);
    block.box = label_block_box(lines, block.at);
    const ncar::Mapping m = ncar::getset();
    for (std::size_t k = 0; k < block.texts.size(); ++k) {
        const PanelText& t = block.texts[k];
        if (!block.at[k].kept) continue;
        const auto [x, y] = placed_at(t, block.at[k], m);
        rec.texts.push_back(box_of(x, y, t.text, block.at[k].size, 0.0f));
        rec.text_inks.push_back(ink_box(rec.texts.back(), t.text));
    }
    return block;
}

void horplt_texts_cover(const PanelBlock& block) { clear_behind(block.box); }

void horplt_texts_write(const PanelBlock& block) {
    const ncar::Mapping m = ncar::getset();
    for (std::size_t k = 0; k < block.texts.size(); ++k) {
        const PanelText& t = block.texts[k];
        if (!block.at[k].kept) continue;
        const auto [x, y] = placed_at(t, block.at[k], m);
        ncar::pcloqu(x, y, t.text, block.at[k].size, 0.0f, 0.0f);
    }
}

void clear_behind(const TextBox& b) {
    if (!(b.x0 < b.x1) || !(b.y0 < b.y1)) return;
    // Lines drawn before and still held in the pen's buffer go out first,
    // so that the box covers them too.
    ncar::flush();
    // A margin of a stroke's width keeps the glyphs' edges clear too.
    const float g = ncar::pcloqu_pitch(0.0f);
    const float x0 = ncar::cfux(std::max(b.x0 - g, 0.0f)), x1 = ncar::cfux(std::min(b.x1 + g, 1.0f));
    const float y0 = ncar::cfuy(std::max(b.y0 - g, 0.0f)), y1 = ncar::cfuy(std::min(b.y1 + g, 1.0f));
    const float x[5] = {x0, x1, x1, x0, x0};
    const float y[5] = {y0, y0, y1, y1, y0};
    ncar::record_mark("cover", ncar::cufx(x0), ncar::cufx(x1), ncar::cufy(y0), ncar::cufy(y1));
    ncar::set_fill_colour(0);
    ncar::fill_area(5, x, y);
    ncar::set_fill_colour(1);
}


