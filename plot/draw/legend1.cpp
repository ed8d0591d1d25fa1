#include "legend1.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "arrow1.h"
#include "horplt.h"
#include "ncar.h"
#include "records.h"
#include "rt/fmt.h"

namespace {

// The legend's extent in the frame when drawn at (x, y): the three arrows
// (shafts of 1.2, 1.2 and 0.6 times fullgth, the top one with a barb of a
// fifth of its shaft, heads 0.1 fullgth to either side) and their labels
// with a margin of half a cell, the room between the lines of a label
// block, so that the arrows of the map beside the box stop clear of the
// labels' last letters.
TextBox legend_box(float x, float y, float e, float fullgth, float csn, float width) {
    const float cell = ncar::pcloqu_cell(csn);
    TextBox b;
    b.x0 = ncar::cufx(x - 0.6f * fullgth);
    const float pad = 0.5f * cell;
    b.x1 = std::max(ncar::cufx(x + 0.6f * fullgth), ncar::cufx(x + 1.5f * fullgth) + width + pad);
    b.y0 = std::min(ncar::cufy(y - e - 0.1f * fullgth), ncar::cufy(y - e) - 0.5f * cell - pad);
    b.y1 = std::max(ncar::cufy(y + e + 0.24f * fullgth), ncar::cufy(y + e) + 0.5f * cell + pad);
    return b;
}

// Whether two boxes meet: they stand less than g apart both ways.
bool meets(const TextBox& a, const TextBox& b, float g) {
    return a.x0 < b.x1 + g && b.x0 < a.x1 + g && a.y0 < b.y1 + g && b.y0 < a.y1 + g;
}

constexpr float margin = 0.005f;

// The shift that brings [lo, hi] into [a, b].
float into(float lo, float hi, float a, float b) {
    if (lo < a) return a - lo;
    if (hi > b) return b - hi;
    return 0.0f;
}

}  // namespace

namespace {

// The legend's rows: the y offset from its centre, the arrow's half length
// and the speed.
struct Rows {
    float r[3][3];
};
Rows legend_rows(float e, float thresh, float fullgth) {
    return {{{e, fullgth, 2.0f * thresh}, {0.0f, 0.5f * fullgth, thresh}, {-e, 0.25f * fullgth, 0.5f * thresh}}};
}

// The rows' spacing in user y.
float row_spacing(const ncar::Mapping& m) { return (m.wt - m.wb) * 0.012f / (m.vt - m.vb) * 2.5f; }

// The width of the widest label at text size csn.
float label_width(const Rows& rows, float csn) {
    float width = 0.0f;
    for (const auto& row : rows.r)
        width =
            std::max(width, ncar::pcloqu_extent(0.0f, rt::fmt_string("(f5.2,' cm/s')", {row[2]}), csn, -1.0f).second);
    return width;
}

// A text the legend keeps clear of: its box and the room kept.
struct Kept {
    TextBox box;
    float g;
};

}  // namespace

void legend1(float x, float y, float thresh, float fullgth, const FrameRecord& rec) {
    const LegendPlace at = legend1_place(x, y, thresh, fullgth, rec);
    legend1_cover(at);
    legend1_arrows(at, thresh, fullgth);
}

LegendPlace legend1_place(float x, float y, float thresh, float fullgth, const FrameRecord& rec, std::size_t later) {
    const float csn0 = perframe.nperfr == 4 ? -0.63f : -0.9f;
    const ncar::Mapping m = ncar::getset();
    const float e = row_spacing(m);
    const Rows rows = legend_rows(e, thresh, fullgth);

    // The legend keeps inside its panel's part of the frame and clear of
    // the panel's labels and of the texts written on it: it moves as far as
    // it must, away from a text it would meet (the other way where its part
    // of the frame ends); where it finds no such place, its texts are drawn
    // smaller, step by step.
    const TextBox room = rec.place.room;
    const float rx0 = std::max(room.x0, 0.0f) + margin, rx1 = std::min(room.x1, 1.0f) - margin;
    const float ry0 = std::max(room.y0, 0.0f) + margin, ry1 = std::min(room.y1, 1.0f) - margin;
    // The texts around it. Its background box, drawn after them and a
    // stroke's width wider than its box, keeps ink_clearance clear of their
    // ink. From the texts written after the box it keeps a little less
    // than the margins of both background boxes, so that the two overlap
    // and no arrow of the map shows between the legend and a label block.
    std::vector<Kept> texts;
    {
        const std::vector<TextBox> inks = frame_inks(rec), cells = frame_texts(rec);
        const float pitch = ncar::pcloqu_pitch(0.0f);
        for (std::size_t k = 0; k < inks.size(); ++k)
            texts.push_back(k < later ? Kept{inks[k], pitch + ink_clearance} : Kept{cells[k], 1.75f * pitch});
    }
    // The legend stands inside the map's border or off the map, never across
    // the border.
    const FrameBox& map = rec.map;
    bool keep_border = true;
    // (Its own comparisons: the map widened by the inset where the label
    // block widens the box, the same rule in the rounding it was made in.)
    auto crosses = [&](const TextBox& b) {
        if (!keep_border) return false;
        const bool inside =
            b.x0 >= map.x0 + inset && b.x1 <= map.x1 - inset && b.y0 >= map.y0 + inset && b.y1 <= map.y1 - inset;
        return !inside && b.x0 < map.x1 + inset && map.x0 - inset < b.x1 && b.y0 < map.y1 + inset &&
               map.y0 - inset < b.y1;
    };
    // The shift (frame units) of the legend at text size csn; false where
    // it meets a text wherever it goes.
    auto place = [&](float csn, float& dx, float& dy) {
        const float width = label_width(rows, csn);
        TextBox b = legend_box(x, y, e, fullgth, csn, width);
        dx = into(b.x0, b.x1, rx0, rx1), dy = into(b.y0, b.y1, ry0, ry1);
        b.x0 += dx, b.x1 += dx, b.y0 += dy, b.y1 += dy;
        // Across the map's border it comes inside it, where it is small
        // enough.
        if (keep_border && b.x1 - b.x0 <= map.x1 - map.x0 - 2.0f * inset && b.x0 < map.x1 && b.x1 > map.x0) {
            const float s = into(b.x0, b.x1, map.x0 + inset, map.x1 - inset);
            dx += s, b.x0 += s, b.x1 += s;
        }
        if (keep_border && b.y1 - b.y0 <= map.y1 - map.y0 - 2.0f * inset && b.y0 < map.y1 && b.y1 > map.y0) {
            const float s = into(b.y0, b.y1, map.y0 + inset, map.y1 - inset);
            dy += s, b.y0 += s, b.y1 += s;
        }
        TextBox start = b;
        // Moves b up (+1) or down (-1) past every text it meets; false where
        // its part of the frame ends first.
        auto clear = [&](int way) {
            b = start;
            for (bool moved = true; moved;) {
                moved = false;
                for (const auto& [t, g] : texts) {
                    if (!meets(b, t, g)) continue;
                    const float step = way > 0 ? t.y1 + g - b.y0 : t.y0 - g - b.y1;
                    b.y0 += step, b.y1 += step;
                    moved = true;
                }
                if (b.y0 < ry0 || b.y1 > ry1) return false;
            }
            return !crosses(b);
        };
        // Up or down from where it stands, or from places further right or
        // left in its part of the frame.
        const TextBox first = b;
        constexpr float step = 0.01f;
        for (int k = 0; k <= 200; ++k) {
            const float sx = (k % 2 == 1 ? 1.0f : -1.0f) * float((k + 1) / 2) * step;
            if (first.x0 + sx < rx0 && first.x1 + sx > rx1) break;
            if (first.x0 + sx < rx0 || first.x1 + sx > rx1) continue;
            start = first;
            start.x0 += sx, start.x1 += sx;
            b = start;
            bool met = false;
            for (const auto& [t, g] : texts) {
                if (!meets(b, t, g)) continue;
                met = true;
                // Away from the first text met, or the other way.
                const int way = 0.5f * (t.y0 + t.y1) < 0.5f * (b.y0 + b.y1) ? 1 : -1;
                if (!clear(way) && !clear(-way)) break;
                met = false;
                break;
            }
            if (met || crosses(b)) continue;
            dx += sx;
            dy += b.y0 - first.y0;
            return true;
        }
        return false;
    };
    float csn = csn0, dx = 0.0f, dy = 0.0f;
    // Smaller down to the smallest labels of the layouts; where the map's
    // border leaves no place, across it (it still keeps clear of every text).
    bool found = false;
    for (const bool border : {true, false}) {
        keep_border = border;
        found = place(csn, dx, dy);
        for (float f = 0.8f; f > 0.3f && !found && std::fabs(csn0) * f >= legible_size; f *= 0.8f) {
            csn = csn0 * f;
            found = place(csn, dx, dy);
        }
        if (found) break;
        csn = csn0;
    }
    if (!found) place(csn, dx, dy);
    if (dx != 0.0f) x += dx * (m.wr - m.wl) / (m.vr - m.vl);
    if (dy != 0.0f) y += dy * (m.wt - m.wb) / (m.vt - m.vb);

    return {x, y, csn, legend_box(x, y, e, fullgth, csn, label_width(rows, csn))};
}

void legend1_cover(const LegendPlace& at) { clear_behind(at.box); }

void legend1_arrows(const LegendPlace& at, float thresh, float fullgth) {
    const Rows rows = legend_rows(row_spacing(ncar::getset()), thresh, fullgth);
    for (const auto& row : rows.r) {
        const float yr = at.y + row[0];
        arrow1(at.x - row[1], yr, at.x + row[1], yr, fullgth);
        ncar::pcloqu(at.x + 1.5f * fullgth, yr, rt::fmt_string("(f5.2,' cm/s')", {row[2]}), at.csn, 0.0f, -1.0f);
    }
}
