#include "label_block.h"

#include <algorithm>
#include <cmath>

#include "ncar_plotchar.h"

namespace {

constexpr float gap = 0.004f;     // between the block and a text it moves past
constexpr float margin = 0.005f;  // from the edge of the panel's part of the frame

bool blank(const BlockLine& t) { return t.text.find_first_not_of(' ') == std::string_view::npos; }

// The box of a line of the block, centred at (fx, fy). A leading minus sign
// is drawn out to its cell's edge, where beside the map's border, a bar's
// outline or the land under the block's box it would read as a tick: the
// box takes in its cell and a third of a cell before it, so that the line
// keeps its gap from the ink before it from there.
FrameBox block_line_box(float fx, float fy, std::string_view text, float size) {
    FrameBox b = line_box(fx, fy, text, size);
    const auto first = text.find_first_not_of(' ');
    if (first != std::string_view::npos && text[first] == '-') b.x0 -= 0.4f * ncar::pcloqu_cell(size);
    return b;
}

// The factor on the block's sizes at its own place: lines side by side in
// x that stand closer than their pitch (a panel drawn smaller than the
// layout's size) are drawn smaller, all alike, so that they keep apart;
// and no line is wider than the map.
float own_scale(const std::vector<BlockLine>& lines, const FrameBox& map) {
    float f = 1.0f;
    for (const BlockLine& a : lines)
        for (const BlockLine& b : lines) {
            if (&a == &b || a.text.empty() || b.text.empty()) continue;
            const FrameBox ba = line_box(a.fx, a.fy, a.text, a.size), bb = line_box(b.fx, b.fy, b.text, b.size);
            if (!(ba.x0 < bb.x1 && bb.x0 < ba.x1)) continue;
            const float dy = std::fabs(a.fy - b.fy);
            const float size = 0.5f * (std::fabs(a.size) + std::fabs(b.size));
            const float pitch = ncar::pcloqu_pitch(size), stroke = ncar::pcloqu_pitch(0.0f);
            if (dy < pitch) f = std::min(f, std::max((dy - stroke) / (pitch - stroke), 0.1f));
        }
    for (const BlockLine& t : lines) {
        const auto [x0, x1] = ncar::pcloqu_extent(0.0f, t.text, t.size * f, 0.0f);
        const float room = map.x1 - map.x0 - 0.004f;
        if (x1 - x0 > room && room > 0.0f) f *= room / (x1 - x0);
    }
    return f;
}

// What the search of a place works on: the lines, the frame's boxes and
// the place found so far.
struct Search {
    const std::vector<BlockLine>& lines;
    const FrameRecord& boxes;
    struct At {
        float dx, dy, scale;
    } at;

    float size(const BlockLine& t) const { return at.scale < 1.0f ? t.size * at.scale : t.size; }
    FrameBox line(const BlockLine& t) const { return block_line_box(t.fx, t.fy, t.text, size(t)); }
    // The block's box moved by (dx, dy).
    FrameBox block(float dx, float dy) const {
        FrameBox b{1.0f, 0.0f, 1.0f, 0.0f};
        for (const BlockLine& t : lines) {
            if (blank(t)) continue;
            const FrameBox tb = line(t);
            b = {std::min(b.x0, tb.x0 + dx), std::max(b.x1, tb.x1 + dx), std::min(b.y0, tb.y0 + dy),
                 std::max(b.y1, tb.y1 + dy)};
        }
        return b;
    }
    // Whether the block moved by (dx, dy) lies inside the frame, clear of
    // the panel's texts and of its bar: above and below a text it keeps a
    // line's pitch away, beside it a blank's width.
    // A text of the panel keeps the block a blank's width away beside it,
    // and above and below it the gap of a line's pitch of the block's
    // lines, or a third of the text's own height and a stroke, whichever
    // is the larger (a large title reads apart from a block only so far).
    bool meets(const FrameBox& b, const FrameBox& t, float g, float c) const {
        const float h = ncar::pcloqu_gap(0.0f) + 0.35f * (t.y1 - t.y0);
        const float v = std::max(g, h);
        return overlaps({b.x0 - c, b.x1 + c, b.y0 - v, b.y1 + v}, t);
    }
    bool clear(float dx, float dy) const {
        const FrameBox b = block(dx, dy);
        if (!(b.x0 < b.x1)) return true;
        if (b.x0 < 0.0f || b.x1 > 1.0f || b.y0 < 0.0f || b.y1 > 1.0f) return false;
        if (across_border(b, boxes.map)) return false;
        float least = 1.0f;
        for (const BlockLine& t : lines)
            if (!blank(t)) least = std::min(least, std::fabs(size(t)));
        const float g = ncar::pcloqu_gap(least), c = ncar::pcloqu_cell(least);
        for (const FrameBox& r : boxes.rows)
            if (meets(b, r, g, c)) return false;
        for (const FrameBox& r : boxes.texts)
            if (meets(b, r, g, c)) return false;
        // A bar and its labels keep it a blank's width away beside them, a
        // line's pitch above and below.
        return !(boxes.bar.drawn && overlaps({b.x0 - c, b.x1 + c, b.y0 - g, b.y1 + g}, boxes.bar.reach));
    }
    bool clear() const { return clear(at.dx, at.dy); }

    // The block's shift at the sizes of at.scale: kept to the panel's part
    // of the frame, then moved along x off every row label a line meets,
    // away from the side the label is on; onto the map where it reaches
    // past the map's top or bottom onto a text or the frame edge; off the
    // bar the shortest way that keeps it on the map (or at all).
    void settle() {
        const FrameBox& room = boxes.place.room;
        const FrameBox& map = boxes.map;
        float lo = 1.0f, hi = 0.0f;
        for (const BlockLine& t : lines) {
            if (blank(t)) continue;
            const FrameBox b = line(t);
            lo = std::min(lo, b.x0), hi = std::max(hi, b.x1);
        }
        const float room_lo = std::max(room.x0, 0.0f) + margin;
        const float room_hi = std::min(room.x1, 1.0f) - margin;
        float d = lo < room_lo ? room_lo - lo : (hi > room_hi && lo - (hi - room_hi) >= room_lo ? room_hi - hi : 0.0f);
        float e = 0.0f;
        for (int pass = 0; pass < 2; ++pass)
            for (const BlockLine& t : lines) {
                FrameBox b = line(t);
                b.x0 += d, b.x1 += d;
                for (const FrameBox& r : boxes.rows) {
                    if (!overlaps(b, r)) continue;
                    const float step =
                        0.5f * (r.x0 + r.x1) < 0.5f * (b.x0 + b.x1) ? r.x1 + gap - b.x0 : r.x0 - gap - b.x1;
                    d += step;
                    b.x0 += step, b.x1 += step;
                }
            }
        // A block that reaches across the map's left or right border comes
        // inside it where it is narrow enough.
        {
            const FrameBox b = block(d, 0.0f);
            d += border_shift(b.x0, b.x1, map.x0, map.x1);
        }
        at.dx = d, at.dy = e;
        if (!clear(d, 0.0f)) {
            const FrameBox b = block(d, 0.0f);
            const float top = map.y1 - inset, bottom = map.y0 + inset;
            if (b.y1 > top && b.y0 - (b.y1 - top) >= bottom) e = top - b.y1;
            else if (b.y0 < bottom && b.y1 + (bottom - b.y0) <= top) e = bottom - b.y0;
            if (e != 0.0f && !clear(d, e)) e = 0.0f;
        }
        at.dy = e;
        if (!boxes.bar.drawn) return;
        const FrameBox b = block(d, e);
        const FrameBox& bar = boxes.bar.box;
        if (!(b.x0 < b.x1 && overlaps(b, bar))) return;
        const float moves[4][2] = {{0.0f, bar.y0 - gap - b.y1}, {0.0f, bar.y1 + gap - b.y0},
                                   {bar.x0 - gap - b.x1, 0.0f}, {bar.x1 + gap - b.x0, 0.0f}};
        float best = 2.0f, best_any = 2.0f;
        float bx = 0.0f, by = 0.0f, ax = 0.0f, ay = 0.0f;
        for (const auto& mv : moves) {
            const float len = std::fabs(mv[0]) + std::fabs(mv[1]);
            const bool inside = on_map({b.x0 + mv[0], b.x1 + mv[0], b.y0 + mv[1], b.y1 + mv[1]}, map);
            if (inside && len < best) best = len, bx = mv[0], by = mv[1];
            if (len < best_any) best_any = len, ax = mv[0], ay = mv[1];
        }
        if (best > 1.0f) bx = ax, by = ay;
        at.dx += bx;
        at.dy += by;
    }

    // Where the settled place is not clear, the block moves up or down, past
    // every text and bar it meets, the shorter way that keeps it in the
    // panel's part of the frame; false where neither way has a clear place.
    bool up_or_down() {
        const FrameBox& room = boxes.place.room;
        const float lo = std::max(room.y0, 0.0f) + margin, hi = std::min(room.y1, 1.0f) - margin;
        const float d = at.dx, e = at.dy;
        float found = 2.0f;
        for (const int way : {-1, 1}) {
            float dy = e;
            for (int step = 0; step < 100 && !clear(d, dy); ++step) {
                const FrameBox b = block(d, dy);
                float move = 0.0f;
                auto past = [&](const FrameBox& t) {
                    if (!overlaps(b, t)) return;
                    const float g = std::max(gap, ncar::pcloqu_gap(0.0f) + 0.35f * (t.y1 - t.y0) + 0.0005f);
                    const float m = way > 0 ? t.y1 + g - b.y0 : t.y0 - g - b.y1;
                    if (std::fabs(m) > std::fabs(move)) move = m;
                };
                for (const FrameBox& t : boxes.rows) past(t);
                for (const FrameBox& t : boxes.texts) past(t);
                if (boxes.bar.drawn) past(boxes.bar.reach);
                if (move == 0.0f) move = float(way) * gap;  // off the frame's edge: no way on
                dy += move;
                const FrameBox n = block(d, dy);
                if (n.y0 < lo || n.y1 > hi) break;
            }
            const FrameBox n = block(d, dy);
            if (clear(d, dy) && n.y0 >= lo && n.y1 <= hi && std::fabs(dy - e) < std::fabs(found)) found = dy - e;
        }
        if (found > 1.0f) return false;
        at.dy = e + found;
        return true;
    }
};

}  // namespace

FrameBox line_box(float fx, float fy, std::string_view text, float size, float centre) {
    const auto [x0, x1] = ncar::pcloqu_extent(fx, text, size, centre);
    const float h = 0.5f * ncar::pcloqu_cell(size);
    return {x0, x1, fy - h, fy + h};
}

namespace {

// The least factor on the lines' sizes that keeps every line legible.
float least_scale(const std::vector<BlockLine>& lines) {
    float f = 0.0f;
    for (const BlockLine& t : lines)
        if (!blank(t) && t.size != 0.0f) f = std::max(f, legible_size / std::fabs(t.size));
    return std::min(f, 1.0f);
}

// Every line moved alike.
std::vector<PlacedLine> alike(const std::vector<BlockLine>& lines, const Search& s) {
    std::vector<PlacedLine> out;
    for (const BlockLine& t : lines) out.push_back({true, s.at.dx, s.at.dy, s.size(t)});
    return out;
}

// The lines picked (pick(t)) stacked a line's pitch apart at the factor
// scale, centred on (cx, cy).
std::vector<BlockLine> stacked(const std::vector<BlockLine>& lines, bool values_only, float scale, float cx,
                               float cy) {
    std::vector<BlockLine> out;
    for (const BlockLine& t : lines)
        if (!blank(t) && (t.value || !values_only)) out.push_back({0.0f, 0.0f, t.text, t.size * scale, t.value});
    float y = 0.0f;
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (k > 0) y -= 1.5f * ncar::pcloqu_cell(std::max(std::fabs(out[k - 1].size), std::fabs(out[k].size)));
        out[k].fy = y;
    }
    for (BlockLine& t : out) t.fx = cx, t.fy += cy - 0.5f * y;
    return out;
}

// The clear place of the panel's part of the frame nearest to the block's
// own for the lines picked, at the largest factor from 1 down to the least
// legible one; empty where there is none.
std::vector<PlacedLine> elsewhere(const std::vector<BlockLine>& lines, const FrameRecord& boxes, bool values_only) {
    std::vector<PlacedLine> here;
    for (const BlockLine& t : lines) here.push_back({true, 0.0f, 0.0f, t.size});
    const FrameBox own = label_block_box(lines, here);
    const float ox = 0.5f * (own.x0 + own.x1), oy = 0.5f * (own.y0 + own.y1);
    const FrameBox& room = boxes.place.room;
    const float x0 = std::max(room.x0, 0.0f) + margin, x1 = std::min(room.x1, 1.0f) - margin;
    const float y0 = std::max(room.y0, 0.0f) + margin, y1 = std::min(room.y1, 1.0f) - margin;
    constexpr float step = 0.005f;
    std::vector<std::pair<float, std::pair<float, float>>> spots;
    for (float x = x0; x <= x1; x += step)
        for (float y = y0; y <= y1; y += step) spots.push_back({std::hypot(x - ox, y - oy), {x, y}});
    std::sort(spots.begin(), spots.end());
    const float least = least_scale(lines);
    for (float scale = 1.0f; scale >= least * 0.999f; scale = scale * 0.8f < least && scale > least ? least : scale * 0.8f) {
        for (const auto& [dist, at] : spots) {
            const std::vector<BlockLine> moved = stacked(lines, values_only, scale, at.first, at.second);
            if (moved.empty()) return {};
            const Search s{moved, boxes, {0.0f, 0.0f, 1.0f}};
            const FrameBox b = s.block(0.0f, 0.0f);
            if (b.x0 < x0 || b.x1 > x1 || b.y0 < y0 || b.y1 > y1 || !s.clear()) continue;
            std::vector<PlacedLine> out;
            std::size_t k = 0;
            for (const BlockLine& t : lines) {
                if (blank(t) || (values_only && !t.value)) {
                    out.push_back({false, 0.0f, 0.0f, t.size});
                    continue;
                }
                const BlockLine& m = moved[k++];
                out.push_back({true, m.fx - t.fx, m.fy - t.fy, m.size});
            }
            return out;
        }
        if (scale <= least) break;
    }
    return {};
}

}  // namespace

std::vector<PlacedLine> label_block_place(const std::vector<BlockLine>& lines, const FrameRecord& boxes) {
    const float f0 = own_scale(lines, boxes.map);
    const float least = least_scale(lines);
    // At its own place or moved from there, drawn smaller step by step
    // where it finds no clear place at its size.
    if (f0 >= least) {
        Search s{lines, boxes, {0.0f, 0.0f, f0}};
        s.settle();
        for (float k = 0.8f; !s.clear() && !s.up_or_down() && k > 0.3f && f0 * k >= least; k *= 0.8f) {
            s.at.scale = f0 * k;
            s.settle();
        }
        if (s.clear()) return alike(lines, s);
    }
    for (const bool values_only : {false, true}) {
        std::vector<PlacedLine> out = elsewhere(lines, boxes, values_only);
        if (!out.empty()) return out;
    }
    std::vector<PlacedLine> none;
    for (const BlockLine& t : lines) none.push_back({false, 0.0f, 0.0f, t.size});
    return none;
}

FrameBox label_block_box(const std::vector<BlockLine>& lines, const std::vector<PlacedLine>& at) {
    FrameBox b{1.0f, 0.0f, 1.0f, 0.0f};
    for (std::size_t k = 0; k < lines.size() && k < at.size(); ++k) {
        const BlockLine& t = lines[k];
        if (!at[k].kept || blank(t)) continue;
        const FrameBox tb = block_line_box(t.fx, t.fy, t.text, at[k].size);
        const float dx = at[k].dx, dy = at[k].dy;
        b = {std::min(b.x0, tb.x0 + dx), std::max(b.x1, tb.x1 + dx), std::min(b.y0, tb.y0 + dy),
             std::max(b.y1, tb.y1 + dy)};
    }
    return b;
}
