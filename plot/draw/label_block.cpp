#include "label_block.h"

#include <algorithm>
#include <cmath>

#include "ncar_plotchar.h"

namespace {

constexpr float gap = 0.004f;     // between the block and a text it moves past
constexpr float margin = 0.005f;  // from the edge of the panel's part of the frame

bool blank(const BlockLine& t) { return t.text.find_first_not_of(' ') == std::string_view::npos; }

// Whether two boxes share more than nothing in both directions.
bool overlaps(const FrameBox& a, const FrameBox& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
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
    BlockPlace at;

    float size(const BlockLine& t) const { return at.scale < 1.0f ? t.size * at.scale : t.size; }
    FrameBox line(const BlockLine& t) const { return line_box(t.fx, t.fy, t.text, size(t)); }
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
    bool clear(float dx, float dy) const {
        const FrameBox b = block(dx, dy);
        if (!(b.x0 < b.x1)) return true;
        if (b.x0 < 0.0f || b.x1 > 1.0f || b.y0 < 0.0f || b.y1 > 1.0f) return false;
        float least = 1.0f;
        for (const BlockLine& t : lines)
            if (!blank(t)) least = std::min(least, std::fabs(size(t)));
        const float g = ncar::pcloqu_gap(least), c = ncar::pcloqu_cell(least);
        const FrameBox reach{b.x0 - c, b.x1 + c, b.y0 - g, b.y1 + g};
        for (const FrameBox& r : boxes.rows)
            if (overlaps(reach, r)) return false;
        for (const FrameBox& r : boxes.texts)
            if (overlaps(reach, r)) return false;
        return !(boxes.bar_drawn && overlaps(b, boxes.bar_reach));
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
        at.dx = d, at.dy = e;
        if (!clear(d, 0.0f)) {
            const FrameBox b = block(d, 0.0f);
            if (b.y1 > map.y1 && b.y0 - (b.y1 - map.y1) >= map.y0) e = map.y1 - b.y1;
            else if (b.y0 < map.y0 && b.y1 + (map.y0 - b.y0) <= map.y1) e = map.y0 - b.y0;
            if (e != 0.0f && !clear(d, e)) e = 0.0f;
        }
        at.dy = e;
        if (!boxes.bar_drawn) return;
        const FrameBox b = block(d, e);
        const FrameBox& bar = boxes.bar;
        if (!(b.x0 < b.x1 && overlaps(b, bar))) return;
        const float moves[4][2] = {{0.0f, bar.y0 - gap - b.y1}, {0.0f, bar.y1 + gap - b.y0},
                                   {bar.x0 - gap - b.x1, 0.0f}, {bar.x1 + gap - b.x0, 0.0f}};
        float best = 2.0f, best_any = 2.0f;
        float bx = 0.0f, by = 0.0f, ax = 0.0f, ay = 0.0f;
        for (const auto& mv : moves) {
            const float len = std::fabs(mv[0]) + std::fabs(mv[1]);
            const bool on_map = b.x0 + mv[0] >= map.x0 && b.x1 + mv[0] <= map.x1 && b.y0 + mv[1] >= map.y0 &&
                                b.y1 + mv[1] <= map.y1;
            if (on_map && len < best) best = len, bx = mv[0], by = mv[1];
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
                    const float m = way > 0 ? t.y1 + gap - b.y0 : t.y0 - gap - b.y1;
                    if (std::fabs(m) > std::fabs(move)) move = m;
                };
                for (const FrameBox& t : boxes.rows) past(t);
                for (const FrameBox& t : boxes.texts) past(t);
                if (boxes.bar_drawn) past(boxes.bar_reach);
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

FrameBox line_box(float fx, float fy, std::string_view text, float size) {
    const auto [x0, x1] = ncar::pcloqu_extent(fx, text, size, 0.0f);
    const float h = 0.5f * ncar::pcloqu_cell(size);
    return {x0, x1, fy - h, fy + h};
}

BlockPlace label_block_place(const std::vector<BlockLine>& lines, const FrameRecord& boxes) {
    const float f0 = own_scale(lines, boxes.map);
    Search s{lines, boxes, {0.0f, 0.0f, f0}};
    // Where it finds no clear place at its size, it is drawn smaller, step
    // by step, until it does (at its size where none does).
    s.settle();
    for (float k = 0.8f; !s.clear() && !s.up_or_down() && k > 0.3f; k *= 0.8f) {
        s.at.scale = f0 * k;
        s.settle();
    }
    if (!s.clear()) {
        s.at.scale = f0;
        s.settle();
    }
    return s.at;
}

FrameBox label_block_box(const std::vector<BlockLine>& lines, const BlockPlace& at) {
    const FrameRecord none;
    return Search{lines, none, at}.block(at.dx, at.dy);
}
