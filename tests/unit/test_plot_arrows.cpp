// Velocity arrows, the arrow legend and the frame counter.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "arrow1.h"
#include "fram.h"
#include "horplt.h"
#include "legend1.h"
#include "plotfix.h"

using plotfix::Log;

namespace {

// The boxes of the frame the tests draw.
FrameRecord frame;

struct Stroke {
    float x0, y0, x1, y1;
};

// The recorded pen path as strokes.
std::vector<Stroke> strokes() {
    std::vector<Stroke> out;
    float x = 0, y = 0;
    for (const auto& e : ncar::events()) {
        if (e.kind == ncar::Ev::move) {
            x = e.x;
            y = e.y;
        } else if (e.kind == ncar::Ev::draw) {
            out.push_back({x, y, e.x, e.y});
            x = e.x;
            y = e.y;
        }
    }
    return out;
}

float len(const Stroke& s) { return std::hypot(s.x1 - s.x0, s.y1 - s.y0); }

class Arrows : public testing::Test {
protected:
    void SetUp() override {
        plotfix::open_workstation();
        ncar::set(0.1f, 0.9f, 0.1f, 0.9f, 0.0f, 100.0f, 0.0f, 100.0f, 1);
    }
    void TearDown() override { ncar::record_stop(); }
    std::vector<Stroke> arrow(float length, float fullgth) {
        ncar::record_start();
        arrow1(50.0f - 0.5f * length, 50.0f, 50.0f + 0.5f * length, 50.0f, fullgth);
        ncar::record_stop();
        return strokes();
    }
};

TEST_F(Arrows, ShaftBarbsAndHead) {
    struct Case {
        float length;
        int barbs;
        float shaft;
    } cases[] = {{2, 0, 2.4f}, {4, 0, 4.8f}, {12, 2, 4.8f}, {80, 10, 4.8f}};
    for (const auto& c : cases) {
        const auto s = arrow(c.length, 4);
        // barbs (out and back), shaft, head (three strokes)
        ASSERT_EQ(s.size(), std::size_t(2 * c.barbs + 1 + 3)) << c.length;
        const Stroke shaft = s[2 * c.barbs];
        EXPECT_NEAR(len(shaft), c.shaft, 1e-4) << c.length;
        EXPECT_NEAR(0.5f * (shaft.x0 + shaft.x1), 50.0f, 1e-4);
        for (int k = 0; k < c.barbs; ++k) {
            const Stroke b = s[2 * k];
            EXPECT_NEAR(b.x0, shaft.x0 + 0.1f * float(k) * c.shaft, 1e-4);  // along the shaft from the tail
            EXPECT_NEAR(b.y1 - b.y0, 0.2f * c.shaft, 1e-4);                  // to the left of a rightward shaft
            EXPECT_NEAR(b.x1, b.x0, 1e-4);
        }
        // Head: 0.24 fullgth long whatever the speed, an open triangle at the tip.
        const Stroke h = s[2 * c.barbs + 1];
        EXPECT_NEAR(h.x0, shaft.x1, 1e-5);
        EXPECT_NEAR(shaft.x1 - h.x1, 0.24f * 4.0f, 1e-4);
        EXPECT_NEAR(s.back().x1, shaft.x1, 1e-5);
    }
    // A zero vector: the shaft is a point and there is no head.
    const auto z = arrow(0, 4);
    ASSERT_EQ(z.size(), 1u);
    EXPECT_EQ(len(z[0]), 0.0f);
    // A zero reference length draws nothing.
    EXPECT_TRUE(arrow(3, 0).empty());
}

TEST_F(Arrows, Legend) {
    perframe.nperfr = 4;
    ncar::record_start();
    legend1(50, 50, 10, 4, frame);
    ncar::record_stop();
    const auto t = plotfix::of_kind(ncar::Ev::text);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, "20.00 cm/s");
    EXPECT_EQ(t[1].text, "10.00 cm/s");
    EXPECT_EQ(t[2].text, " 5.00 cm/s");
    const float e = 100.0f * 0.012f / 0.8f * 2.5f;
    EXPECT_FLOAT_EQ(t[0].y, 50 + e);
    EXPECT_FLOAT_EQ(t[1].y, 50);
    EXPECT_FLOAT_EQ(t[2].y, 50 - e);
    for (const auto& x : t) {
        EXPECT_EQ(x.x, 56.0f);
        EXPECT_EQ(x.size, -0.63f);
        EXPECT_EQ(x.centre, -1.0f);
    }
    // Top arrow capped at 1.2 fullgth with one barb; middle 1.2 fullgth,
    // no barb; bottom 0.6 fullgth.
    const auto s = strokes();
    ASSERT_EQ(s.size(), (2 + 1 + 3) + (1 + 3) + (1 + 3));
    EXPECT_NEAR(len(s[2]), 4.8f, 1e-4);
    EXPECT_NEAR(len(s[6]), 4.8f, 1e-4);
    EXPECT_NEAR(len(s[10]), 2.4f, 1e-4);
    perframe.nperfr = 1;
    ncar::record_start();
    legend1(50, 50, 10, 4, frame);
    ncar::record_stop();
    EXPECT_EQ(plotfix::of_kind(ncar::Ev::text).at(0).size, -0.9f);
}

// The legend stands on a box of the background colour, filled before its
// arrows and texts, that covers them all with half a cell around the
// texts: the map's own arrows under it never cross or touch its digits.
TEST_F(Arrows, LegendOnClearBox) {
    for (int nperfr : {1, 4}) {
        perframe.nperfr = nperfr;
        ncar::record_start();
        legend1(50, 50, 10, 4, frame);
        ncar::record_stop();
        const auto& ev = ncar::events();
        std::size_t first_drawing = ev.size(), box = ev.size();
        for (std::size_t n = 0; n < ev.size(); ++n) {
            if (ev[n].kind == ncar::Ev::fill && box == ev.size()) box = n;
            if ((ev[n].kind == ncar::Ev::text || ev[n].kind == ncar::Ev::draw) && first_drawing == ev.size())
                first_drawing = n;
        }
        ASSERT_LT(box, first_drawing) << nperfr;
        EXPECT_EQ(ev[box].ival, 0) << nperfr;
        const auto [x0, x1] = std::minmax_element(ev[box].xs.begin(), ev[box].xs.end());
        const auto [y0, y1] = std::minmax_element(ev[box].ys.begin(), ev[box].ys.end());
        for (const auto& s : strokes()) {
            EXPECT_GE(std::min(s.x0, s.x1), *x0) << nperfr;
            EXPECT_LE(std::max(s.x0, s.x1), *x1) << nperfr;
            EXPECT_GE(std::min(s.y0, s.y1), *y0) << nperfr;
            EXPECT_LE(std::max(s.y0, s.y1), *y1) << nperfr;
        }
        for (const auto& t : plotfix::of_kind(ncar::Ev::text)) {
            // 10 characters left-aligned at x, their last glyph's ink ending
            // a tenth of a cell before the tenth cell: the box reaches half
            // a cell past the ink, and past the cells above and below.
            const float cell = std::fabs(t.size) * 16.0f / 1024.0f * 100.0f / 0.8f;
            EXPECT_GE(t.x, *x0) << nperfr;
            EXPECT_GE(*x1, t.x + 10.4f * cell - 1e-3f) << nperfr;
            EXPECT_GE(t.y - cell + 1e-3f, *y0) << nperfr;
            EXPECT_LE(t.y + cell - 1e-3f, *y1) << nperfr;
        }
    }
    perframe.nperfr = 1;
}

TEST_F(Arrows, FrameCounter) {
    int ncount = 0;
    Log log;
    ncar::record_start();
    fram(ncount);
    fram(ncount);
    ncar::record_stop();
    const auto lines = log.lines();
    EXPECT_EQ(ncount, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], " frame advance no.   1");
    EXPECT_EQ(lines[1], " frame advance no.   2");
    EXPECT_EQ(plotfix::of_kind(ncar::Ev::frame).size(), 2u);
}

}  // namespace
