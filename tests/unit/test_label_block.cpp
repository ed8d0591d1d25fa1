// The label block's place and size, found from hand-made boxes of a frame
// without drawing: where it stays, where it moves to, what it leaves out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "label_block.h"

namespace {

bool overlap(const FrameBox& a, const FrameBox& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

FrameBox placed_box(const BlockLine& t, const PlacedLine& p) {
    return line_box(t.fx + p.dx, t.fy + p.dy, t.text, p.size);
}

// Region name, interval and range lines centred at x, the first at y, a
// line's pitch of size -0.63 apart.
std::vector<BlockLine> block_at(float x, float y, std::string_view region = "example") {
    return {{x, y, region, -0.84f, false}, {x, y - 0.027f, "ci 5.0 m", -0.63f, true},
            {x, y - 0.045f, "-1.5 to 9.5", -0.63f, true}};
}

struct Case {
    const char* what;
    FrameRecord boxes;
    std::vector<BlockLine> lines;
    bool moved;                // the block leaves its own place
    std::vector<bool> kept;    // the lines drawn
    bool on_map;               // inside the map's border (else off the map)
};

FrameRecord frame(FrameBox map, FrameBox room = {0.0f, 1.0f, 0.0f, 1.0f}) {
    FrameRecord r;
    r.map = map;
    r.place.room = room;
    return r;
}

std::vector<Case> cases() {
    const FrameBox map{0.2f, 0.8f, 0.2f, 0.8f};
    std::vector<Case> out;
    out.push_back({"clear at its own place", frame(map), block_at(0.4f, 0.4f), false, {true, true, true}, true});
    out.push_back({"across the map's left border", frame(map), block_at(0.21f, 0.4f), true, {true, true, true}, true});
    {
        FrameRecord r = frame(map);
        r.texts.push_back({0.35f, 0.45f, 0.37f, 0.385f});  // a text where the interval line stands
        out.push_back({"on a text of the map", r, block_at(0.4f, 0.4f), true, {true, true, true}, true});
    }
    {
        FrameRecord r = frame(map);
        r.bar.drawn = true;
        r.bar.box = r.bar.reach = {0.3f, 0.5f, 0.33f, 0.42f};
        out.push_back({"on the bar", r, block_at(0.4f, 0.4f), true, {true, true, true}, true});
    }
    // A map too narrow for the block at a legible size: beside it.
    out.push_back({"narrow map", frame({0.48f, 0.52f, 0.2f, 0.8f}), block_at(0.5f, 0.3f), true, {true, true, true},
                   false});
    // A part of the frame too narrow for the region name: the lines that
    // carry values go there alone.
    out.push_back({"room for the values only", frame({0.49f, 0.5f, 0.2f, 0.8f}, {0.4f, 0.49f, 0.1f, 0.9f}),
                   block_at(0.495f, 0.3f, "a long region name"), true, {false, true, true}, false});
    out.push_back({"no room at all", frame({0.49f, 0.5f, 0.2f, 0.8f}, {0.48f, 0.51f, 0.1f, 0.9f}),
                   block_at(0.495f, 0.3f), false, {false, false, false}, false});
    return out;
}

TEST(LabelBlock, PlaceAmongTheFramesBoxes) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const std::vector<PlacedLine> at = label_block_place(c.lines, c.boxes);
        ASSERT_EQ(at.size(), c.lines.size());
        bool moved = false;
        for (std::size_t k = 0; k < at.size(); ++k) {
            EXPECT_EQ(at[k].kept, c.kept[k]) << c.lines[k].text;
            if (!at[k].kept) continue;
            moved = moved || at[k].dx != 0.0f || at[k].dy != 0.0f;
            EXPECT_GE(std::fabs(at[k].size), legible_size);
            EXPECT_LE(std::fabs(at[k].size), std::fabs(c.lines[k].size));
            const FrameBox b = placed_box(c.lines[k], at[k]);
            EXPECT_TRUE(b.x0 >= 0.0f && b.x1 <= 1.0f && b.y0 >= 0.0f && b.y1 <= 1.0f);
            const FrameBox& room = c.boxes.place.room;
            EXPECT_TRUE(b.x0 >= room.x0 && b.x1 <= room.x1 && b.y0 >= room.y0 && b.y1 <= room.y1);
            for (const FrameBox& t : c.boxes.texts) EXPECT_FALSE(overlap(b, t));
            if (c.boxes.bar.drawn) {
                EXPECT_FALSE(overlap(b, c.boxes.bar.reach));
            }
            const FrameBox& m = c.boxes.map;
            const bool inside = b.x0 > m.x0 && b.x1 < m.x1 && b.y0 > m.y0 && b.y1 < m.y1;
            EXPECT_EQ(inside, c.on_map);
            if (!c.on_map) {
                EXPECT_FALSE(overlap(b, m));
            }
            // Kept lines keep apart.
            for (std::size_t n = k + 1; n < at.size(); ++n)
                if (at[n].kept) {
                    EXPECT_FALSE(overlap(b, placed_box(c.lines[n], at[n])));
                }
        }
        EXPECT_EQ(moved, c.moved);
        // The box under the block holds every line kept.
        const FrameBox all = label_block_box(c.lines, at);
        for (std::size_t k = 0; k < at.size(); ++k) {
            if (!at[k].kept) continue;
            const FrameBox b = placed_box(c.lines[k], at[k]);
            EXPECT_TRUE(all.x0 <= b.x0 + 1e-6f && all.x1 >= b.x1 - 1e-6f && all.y0 <= b.y0 + 1e-6f &&
                        all.y1 >= b.y1 - 1e-6f);
        }
    }
}

// A line that starts with a minus sign keeps a third of a cell before its
// sign's cell from the map's border (the sign is drawn out to its cell's
// edge, and against the border it would read as a tick), and the box
// under the block takes the sign in; the block keeps a blank's width from
// a bar's labels beside it.
TEST(LabelBlock, MinusAndBarLabelsKeepTheirGap) {
    const FrameRecord r = frame({0.1f, 0.5f, 0.1f, 0.5f});
    const float c = 0.63f * 16.0f / 1024.0f;
    const std::string_view range = "-1275.7 to 1180.4";
    // Centred so that its glyphs' box starts at the border's inset.
    const float x = 0.1f + inset - 0.1f * c + 0.5f * float(range.size()) * c;
    const std::vector<BlockLine> lines = {{x, 0.2f, range, -0.63f, true}};
    const std::vector<PlacedLine> at = label_block_place(lines, r);
    ASSERT_TRUE(at[0].kept);
    const FrameBox b = placed_box(lines[0], at[0]);
    const float ink = b.x0 - 0.1f * std::fabs(at[0].size) * 16.0f / 1024.0f;
    EXPECT_GE(ink, 0.1f + inset + 0.3f * c - 1e-5f);
    EXPECT_LE(label_block_box(lines, at).x0, ink - 0.3f * c + 1e-5f);

    FrameRecord barred = frame({0.1f, 0.5f, 0.1f, 0.5f});
    barred.bar.drawn = true;
    barred.bar.box = {0.38f, 0.42f, 0.15f, 0.45f};
    barred.bar.reach = {0.38f, 0.45f, 0.15f, 0.45f};
    const std::vector<BlockLine> beside = {{0.45f + 0.5f * 8.0f * c + 0.0005f, 0.3f, "ci 5.0 m", -0.63f, true}};
    const std::vector<PlacedLine> moved = label_block_place(beside, barred);
    ASSERT_TRUE(moved[0].kept);
    const FrameBox m = placed_box(beside[0], moved[0]);
    const float cm = std::fabs(moved[0].size) * 16.0f / 1024.0f;
    EXPECT_FALSE(overlap({m.x0 - cm, m.x1 + cm, m.y0, m.y1}, barred.bar.reach));
}

// A block whose lines stand closer than their pitch (a map drawn smaller
// than its layout's size) is drawn smaller, all alike, where that keeps it
// legible; a block wider than its map at the least size goes off the map.
TEST(LabelBlock, SmallerOnlyDownToTheLeastSize) {
    const FrameRecord r = frame({0.2f, 0.8f, 0.2f, 0.8f});
    const std::vector<BlockLine> close = {{0.4f, 0.4f, "example", -0.9f, false},
                                          {0.4f, 0.389f, "ci 5.0 m", -0.9f, true}};
    const std::vector<PlacedLine> at = label_block_place(close, r);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_TRUE(at[0].kept && at[1].kept);
    EXPECT_LT(std::fabs(at[0].size), 0.9f);
    EXPECT_GE(std::fabs(at[0].size), legible_size);
    EXPECT_EQ(at[0].size, at[1].size);
    EXPECT_FALSE(overlap(placed_box(close[0], at[0]), placed_box(close[1], at[1])));

    const FrameRecord narrow = frame({0.45f, 0.55f, 0.2f, 0.8f});
    const std::vector<BlockLine> wide = {{0.5f, 0.4f, "a region name wider than the map", -0.63f, false}};
    const std::vector<PlacedLine> off = label_block_place(wide, narrow);
    ASSERT_TRUE(off[0].kept);
    EXPECT_GE(std::fabs(off[0].size), legible_size);
    EXPECT_FALSE(overlap(placed_box(wide[0], off[0]), narrow.map));
}

}  // namespace
