#include "frame_layout.h"

#include <algorithm>
#include <cmath>

#include "ncar.h"
#include "records.h"
#include "rt/fortran.h"

namespace {

// The frame's panels in columns and rows.
int columns(const FrameParts& f) {
    if (f.whole) return 1;
    const int nperfr = perframe.nperfr;
    return nperfr == 9 ? 3 : (nperfr == 4 || nperfr == 6 ? 2 : 1);
}
int rows(const FrameParts& f) {
    if (f.whole) return 1;
    const int nperfr = perframe.nperfr;
    return nperfr == 1 ? 1 : (nperfr == 2 || nperfr == 4 ? 2 : 3);
}

// Labels and texts keep this far from the frame edge.
constexpr float margin = 0.005f;

bool beside(const FrameParts& f) { return f.bars && f.locbar == 10; }
bool below(const FrameParts& f) { return f.bars && f.locbar == 20; }

// How far the title reaches above the panel, and the column labels (and a
// bar below) below it.
float title_room(const FrameParts& f, const PanelPlace& pl) {
    return 1.8f * std::fabs(pl.csb) * f.unit + 0.5f * ncar::pcloqu_cell(pl.csb);
}
float bottom_room(const FrameParts& f, const PanelPlace& pl) {
    float b = f.column_labels ? 1.2f * f.unit + 0.5f * ncar::pcloqu_cell(pl.csn) : 0.0f;
    if (below(f)) {
        const int nperfr = perframe.nperfr;
        b = std::max(b, bar_gap(nperfr) + bar_width(nperfr) + colbar_overhang(0.0f, 1.0f, 0.0f, bar_width(nperfr)));
    }
    return b;
}
// The room right and left of the panel: row labels, and a bar beside it.
float right_room(const FrameParts& f, bool labels_right) {
    const float labels = labels_right ? f.reach_right : 0.0f;
    if (!beside(f)) return labels;
    const int nperfr = perframe.nperfr;
    return bar_offset(nperfr, labels) + bar_width(nperfr) + colbar_overhang(0.0f, bar_width(nperfr), 0.0f, 1.0f);
}
float left_room(const FrameParts& f, bool labels_right) { return labels_right ? 0.0f : f.reach_left; }

// The panel's part of the frame: its cell of the frame's columns and rows.
FrameBox cell(const FrameParts& f, int n) {
    const int c = columns(f), r = rows(f);
    const int col = f.whole ? 0 : rt::mod(n, c), row = f.whole ? 0 : n / c;
    return {float(col) / float(c), float(col + 1) / float(c), 1.0f - float(row + 1) / float(r),
            1.0f - float(row) / float(r)};
}

// How far panel n reaches at the layout's own place with half-size siz:
// its map, title, row and column labels and a bar beside or below it.
FrameBox reach(const FrameParts& f, int n, float siz) {
    const PanelPlace pl = panel_place(f.whole ? -1 : n);
    const bool right = pl.xmid >= 0.5f;
    return {pl.xmid - siz * f.r - left_room(f, right), pl.xmid + siz * f.r + right_room(f, right),
            pl.ymid - siz * f.s - bottom_room(f, pl), pl.ymid + siz * f.s + title_room(f, pl)};
}

// Whether every panel of the frame, at the layout's own places and half-
// size siz, lies inside the frame and clear of the panels beside and
// below it. Row labels at the frame's edge are not counted there: the
// panel moves them in, or to its other side.
bool fits(const FrameParts& f, float siz) {
    const int count = f.whole ? 1 : perframe.nperfr;
    for (int n = 0; n < count; ++n) {
        const FrameBox b = reach(f, n, siz);
        FrameParts bare = f;
        bare.reach_left = bare.reach_right = 0.0f;
        const FrameBox own = reach(bare, n, siz);
        if (own.x0 < 0.0f || own.x1 > 1.0f || b.y0 < 0.0f || b.y1 > 1.0f) return false;
        const int next = panel_right_of(f, n), under = panel_below(f, n);
        if (next >= 0 && b.x1 > reach(f, next, siz).x0) return false;
        if (under >= 0 && b.y0 < reach(f, under, siz).y1) return false;
    }
    return true;
}

// The largest half-size at which every panel of the frame fits its cell.
float fitted_size(const FrameParts& f) {
    const int count = f.whole ? 1 : perframe.nperfr;
    float siz = panel_place(f.whole ? -1 : 0).siz;
    for (int n = 0; n < count; ++n) {
        const PanelPlace pl = panel_place(f.whole ? -1 : n);
        const bool right = pl.xmid >= 0.5f;
        const FrameBox b = cell(f, n);
        const float w = b.x1 - b.x0 - 2.0f * margin - left_room(f, right) - right_room(f, right);
        const float h = b.y1 - b.y0 - 2.0f * margin - title_room(f, pl) - bottom_room(f, pl);
        siz = std::min({siz, w / (2.0f * f.r), h / (2.0f * f.s)});
    }
    return std::max(siz, 0.0f);
}

}  // namespace

bool overlaps(const FrameBox& a, const FrameBox& b, float tol) {
    return a.x0 < b.x1 - tol && b.x0 < a.x1 - tol && a.y0 < b.y1 - tol && b.y0 < a.y1 - tol;
}

bool reaches_ink(const FrameBox& box, const FrameBox& text) {
    const float ink = 0.5f * ncar::pcloqu_pitch(0.0f);
    return box.x0 < text.x1 + ink && text.x0 - ink < box.x1 && box.y0 < text.y1 + ink && text.y0 - ink < box.y1;
}

void clear_of_ink(FrameBox& box, const FrameBox& text) {
    const float clear = 0.75f * ncar::pcloqu_pitch(0.0f);
    // How far each side would move in to leave the ink and a quarter of a
    // stroke beyond it outside the box: the least of them.
    const float left = text.x1 + clear - box.x0, right = box.x1 - (text.x0 - clear);
    const float bottom = text.y1 + clear - box.y0, top = box.y1 - (text.y0 - clear);
    const float least = std::min({left, right, bottom, top});
    if (least == left)
        box.x0 += left;
    else if (least == right)
        box.x1 -= right;
    else if (least == bottom)
        box.y0 += bottom;
    else
        box.y1 -= top;
}

FrameBox ink_box(const FrameBox& cell, std::string_view text) {
    // Reaches above and below the cell's middle, in cells.
    float up = 0.54f, down = 0.54f;
    auto among = [](char c, std::string_view set) { return set.find(c) != std::string_view::npos; };
    for (const char c : text) {
        if (among(c, "[](){}|$_")) up = std::max(up, 0.58f), down = std::max(down, 0.58f);
        if (among(c, ",;Q")) down = std::max(down, 0.65f);
        if (among(c, "gjpqy")) down = std::max(down, 0.8f);
    }
    const float h = cell.y1 - cell.y0, mid = 0.5f * (cell.y0 + cell.y1);
    const float stroke = 0.5f * ncar::pcloqu_pitch(0.0f);
    return {cell.x0 - stroke, cell.x1 + stroke, mid - down * h - stroke, mid + up * h + stroke};
}

bool on_map(const FrameBox& b, const FrameBox& m) {
    return b.x0 >= m.x0 + inset && b.x1 <= m.x1 - inset && b.y0 >= m.y0 + inset && b.y1 <= m.y1 - inset;
}

bool across_border(const FrameBox& b, const FrameBox& map) {
    return !on_map(b, map) && overlaps({b.x0 - inset, b.x1 + inset, b.y0 - inset, b.y1 + inset}, map);
}

float border_shift(float lo, float hi, float m0, float m1) {
    const float lo_in = m0 + inset, hi_in = m1 - inset;
    if (!(lo < hi && hi - lo <= hi_in - lo_in && lo < m1 && hi > m0)) return 0.0f;
    if (lo < lo_in) return lo_in - lo;
    if (hi > hi_in) return hi_in - hi;
    return 0.0f;
}

PanelPlace panel_place(int nquad) {
    const int nperfr = perframe.nperfr;
    if (nquad < 0 || nperfr == 1) return {0.5f, 0.5f, 0.46f, -0.9f, -1.5f};
    const int n = nquad;
    switch (nperfr) {
        case 2: return {0.46f, float(1 - 2 * n) * 0.25f + 0.49f, 0.43f, -0.9f, -1.5f};
        case 4:
            return {float(2 * rt::mod(n, 2) - 1) * 0.25f + 0.5f, float(1 - 2 * (n / 2)) * 0.25f + 0.49f, 0.22f,
                    -0.63f, -1.05f};
        case 6:
            return {float(2 * rt::mod(n, 2) - 1) * 0.25f + 0.5f, float(2 - n / 2) * 0.33f + 0.16f, 0.14f, -legible_size,
                    -0.6f};
        default:  // 9
            return {float(rt::mod(n, 3)) * 0.33f + 0.16f, float(2 - n / 3) * 0.33f + 0.16f, 0.14f, -legible_size, -0.6f};
    }
}

float bar_gap(int nperfr) { return nperfr < 5 ? 0.04f : 0.02f; }
float bar_share(int nperfr) { return nperfr < 4 ? 0.7f : (nperfr == 4 ? 0.4f : 0.25f); }
float bar_width(int nperfr) { return nperfr < 5 ? 0.08f : 0.04f; }

float label_reach(float u, float w, float pw, float widest) {
    return widest > 0.0f ? 0.3f * u * pw / w + widest : 0.0f;
}

float bar_offset(int nperfr, float reach) { return reach > bar_gap(nperfr) ? reach + clearance : bar_gap(nperfr); }

float bar_label_size(int nperfr) { return nperfr < 4 ? 0.9f : (nperfr == 4 ? 0.7f : 0.4f); }

void bar_box_widen(float& a, float& b) {
    constexpr float min_side = 0.04f;
    if (b - a >= min_side) return;
    const float c = 0.5f * (a + b);
    a = c - 0.5f * min_side;
    b = c + 0.5f * min_side;
}

float colbar_overhang(float xa, float xb, float ya, float yb) {
    bar_box_widen(xa, xb);
    bar_box_widen(ya, yb);
    const float reach = 6.0f * ncar::pcloqu_cell(bar_label_size(perframe.nperfr));
    const float ax1 = xa + 0.015f, ax2 = xb - 0.015f;
    const float ay1 = ya + 0.015f, ay2 = yb - 0.015f;
    if (xb - xa > yb - ya) {
        const float bottom = 0.3f * ay1 + 0.7f * ay2;
        return std::max(0.0f, ya - (bottom + 0.2f * (ay2 - bottom) - reach));
    }
    return std::max(0.0f, ax1 + 0.27f * (ax2 - ax1) + reach - xb);
}

// The panel's half-size: the layout's, made smaller only where the panel
// would not fit. Two maps a frame keep to their half of the frame with
// their title and labels (a grid up to twice as wide as tall is not
// changed); a colour bar beside or below the panel keeps, with its labels,
// to the frame and clear of the neighbouring panel, its labels and its
// title. All panels of a frame take the size of the one with least room.
float layout_size(const FrameParts& f) {
    const int nperfr = perframe.nperfr;
    const float r = f.r, s = f.s, reach = f.reach_right;
    const int count = f.whole ? 1 : nperfr;
    float siz = panel_place(f.whole ? -1 : 0).siz;
    for (int n = 0; n < count; ++n) {
        const PanelPlace pl = panel_place(f.whole ? -1 : n);
        if (!f.whole && nperfr == 2) siz = std::min(siz, 0.215f / s);
        if (beside(f)) {
            const bool right = pl.xmid >= 0.5f;
            const float need = bar_offset(nperfr, right ? reach : 0.0f) + bar_width(nperfr) +
                               colbar_overhang(0.0f, bar_width(nperfr), pl.ymid - siz * s, pl.ymid + siz * s);
            // The next panel of the row, if any.
            const PanelPlace next = panel_place(n + 1);
            const bool last = f.whole || nperfr == 2 || n + 1 == nperfr || next.ymid != pl.ymid;
            if (last) {
                const float vr = 1.0f - margin - need;
                if (pl.xmid + siz * r > vr) siz = (vr - pl.xmid) / r;
            } else if (pl.xmid + siz * r + need + clearance > next.xmid - siz * r) {
                siz = (next.xmid - pl.xmid - need - clearance) / (2.0f * r);
            }
        } else if (below(f)) {
            const float need = bar_gap(nperfr) + bar_width(nperfr) +
                               colbar_overhang(pl.xmid - siz * r, pl.xmid + siz * r, 0.0f, bar_width(nperfr));
            // The panel below, if any, with the top of its title.
            const int step = nperfr == 9 ? 3 : (nperfr == 2 ? 1 : 2);
            const bool last = f.whole || n + step >= nperfr;
            if (last) {
                const float vb = margin + need;
                if (pl.ymid - siz * s < vb) siz = (pl.ymid - vb) / s;
            } else {
                const PanelPlace under = panel_place(n + step);
                const float title = 1.8f * std::fabs(under.csb) * 0.009f + 0.5f * ncar::pcloqu_cell(under.csb);
                if (pl.ymid - siz * s - need - clearance < under.ymid + siz * s + title)
                    siz = (pl.ymid - under.ymid - need - clearance - title) / (2.0f * s);
            }
        }
    }
    return siz;
}

PanelLayout frame_panel(const FrameParts& f, int n) {
    const PanelPlace own = panel_place(f.whole ? -1 : n);
    PanelLayout out{own, false, own.xmid >= 0.5f, cell(f, n)};
    const float kept = layout_size(f);
    if (!(kept < own.siz) && fits(f, kept)) {
        out.place.siz = kept;
        return out;
    }
    // The layout's sizes were made smaller about fixed centres: the panels
    // move to the middle of the room their cells leave beside their texts
    // and take the largest size that room allows.
    const float siz = fitted_size(f);
    const FrameBox b = out.room;
    const bool right = out.labels_right;
    const float x0 = b.x0 + margin + left_room(f, right), x1 = b.x1 - margin - right_room(f, right);
    const float y0 = b.y0 + margin + bottom_room(f, own), y1 = b.y1 - margin - title_room(f, own);
    out.place.xmid = 0.5f * (x0 + x1);
    out.place.ymid = 0.5f * (y0 + y1);
    out.place.siz = siz;
    out.fitted = true;
    return out;
}

namespace {

// A bar beside a map lower than twice the bar's width, or below a map
// narrower than twice its height, would lie the other way (its labels
// outside its box): it goes below, or beside, the map instead.
int beside_or_below(const FrameParts& f, int locbar) {
    FrameParts g = f;
    g.locbar = locbar;
    const float siz = frame_panel(g, 0).place.siz;
    const float w = 2.0f * siz * f.r, h = 2.0f * siz * f.s;
    const float across = bar_width(perframe.nperfr);
    if (locbar == 10 && h < 2.0f * across && w > h) return 20;
    if (locbar == 20 && w < 2.0f * across && h > w) return 10;
    return locbar;
}

}  // namespace

int bar_place(const FrameParts& f) {
    const int locbar = f.locbar;
    const bool upright = locbar >= 11 && locbar <= 16;
    if (f.bars && (locbar == 10 || locbar == 20)) return beside_or_below(f, locbar);
    if (!f.bars || !(upright || (locbar >= 21 && locbar <= 26))) return locbar;
    // The bar's box inside a map of w by h (as the panel draws it): 0.08
    // across, at most half the map; along the map the share g leaves, or
    // 0.24 (0.3 of the frame or of its column, for 25 and 26).
    const int nperfr = perframe.nperfr;
    const float siz = frame_panel(f, 0).place.siz;
    const float w = 2.0f * siz * f.r, h = 2.0f * siz * f.s;
    const float g = bar_share(nperfr);
    const bool centred = locbar == 15 || locbar == 16 || locbar == 25 || locbar == 26;
    const float column = f.whole || nperfr <= 2 ? 0.3f : 0.6f * (nperfr == 9 ? 0.165f : 0.25f);
    const float across = std::min(0.08f, 0.5f * (upright ? w : h));
    const float along = upright ? (centred ? std::min(0.24f, h) : (1.0f - g) * h)
                                : (centred ? std::min(column, w) : (1.0f - g) * w);
    // It stays where both sides are at least the least side, and it runs
    // the way its place means (a box longer across than along would turn
    // the bar and its labels over).
    constexpr float least = 0.04f;
    if (across >= least && along >= least && along >= across) return locbar;
    return beside_or_below(f, upright ? 10 : 20);
}

int panel_right_of(const FrameParts& f, int n) {
    if (f.whole) return -1;
    const int c = columns(f);
    return c > 1 && rt::mod(n, c) < c - 1 && n + 1 < perframe.nperfr ? n + 1 : -1;
}

int panel_below(const FrameParts& f, int n) {
    if (f.whole) return -1;
    const int below_n = n + columns(f);
    return below_n < perframe.nperfr ? below_n : -1;
}

float panel_left_edge(const FrameParts& f, int n) {
    const PanelLayout p = frame_panel(f, n);
    return p.place.xmid - p.place.siz * f.r - left_room(f, p.labels_right);
}

float panel_title_top(const FrameParts& f, int n) {
    const PanelLayout p = frame_panel(f, n);
    return p.place.ymid + p.place.siz * f.s + title_room(f, p.place);
}

namespace {

std::vector<FrameBox> joined(const std::vector<FrameBox>& a, const std::vector<FrameBox>& b) {
    std::vector<FrameBox> all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

}  // namespace

std::vector<FrameBox> frame_texts(const FrameRecord& r) { return joined(r.rows, r.texts); }

std::vector<FrameBox> frame_inks(const FrameRecord& r) { return joined(r.row_inks, r.text_inks); }
