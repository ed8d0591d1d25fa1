// The colour bar: label step and texts for known ranges, positions along
// the ramp, orientation, clipping, the error paths and the kept arguments.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>


#include "colbar.h"
#include "conrec.h"
#include "horplt.h"
#include "plotfix.h"
#include "rt/fmt.h"

using plotfix::Log;
using plotfix::trim;

namespace {

class Colbar : public testing::Test {
protected:
    void SetUp() override {
        plotfix::start_with_palette(2);
        perframe.nperfr = 1;
        ncar::set(0.1f, 0.9f, 0.1f, 0.9f, 1.0f, 50.0f, 1.0f, 30.0f, 1);
    }
    void TearDown() override { ncar::record_stop(); }

    std::vector<std::string> bar(float xa, float xb, float ya, float yb, float qlo, float qhi, float qinc) {
        Log log;
        ncar::record_start();
        BarRecord room;
        colbar(xa, xb, ya, yb, qlo, qhi, qinc, 2, room);
        ncar::record_stop();
        return log.lines();
    }
    static std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (const auto& t : plotfix::texts()) out.push_back(trim(t));
        return out;
    }
};

TEST_F(Colbar, IntegerLabelsHorizontal) {
    EXPECT_TRUE(bar(0.05f, 0.95f, 0.05f, 0.15f, 0, 10, 0.5f).empty());
    const auto t = plotfix::of_kind(ncar::Ev::text);
    ASSERT_EQ(t.size(), 11u);
    for (int v = 0; v <= 10; ++v) {
        EXPECT_EQ(t[v].text, rt::fmt_string("(i5)", {v}) + "   ");
        EXPECT_NEAR(t[v].x, 1.0f + 3.4f * float(v), 1e-4);
        EXPECT_EQ(t[v].y, 1.2f);
        EXPECT_EQ(t[v].angle, -90.0f);
        EXPECT_EQ(t[v].size, -0.9f);
        EXPECT_EQ(t[v].centre, -1.0f);
    }
    // The bar: the top 30 per cent of the inset box, user x 1..35.
    const auto sets = plotfix::of_kind(ncar::Ev::set);
    ASSERT_GE(sets.size(), 3u);
    EXPECT_FLOAT_EQ(sets[1].v[0], 0.065f);
    EXPECT_FLOAT_EQ(sets[1].v[1], 0.935f);
    EXPECT_FLOAT_EQ(sets[1].v[2], 0.3f * 0.065f + 0.7f * 0.135f);
    EXPECT_FLOAT_EQ(sets[1].v[5], 35.0f);
    // The ramp is filled band by band with the palette: value 0.25 lies in
    // the band above level 1 (0), 9.75 in the band above level 20 (9.5).
    ncar::set(sets[1].v[0], sets[1].v[1], sets[1].v[2], sets[1].v[3], 1, 35, 1, 2, 1);
    EXPECT_EQ(plotfix::fill_at(1.0f + 3.4f * 0.25f, 1.5f), 6);
    EXPECT_EQ(plotfix::fill_at(1.0f + 3.4f * 9.75f, 1.5f), 25);
    // The caller's mapping is back.
    const auto last = plotfix::of_kind(ncar::Ev::set).back();
    EXPECT_EQ(last.v[0], 0.1f);
    EXPECT_EQ(last.v[5], 50.0f);
}

// A bar's labels start within the ramp (at 1.2 below a flat bar, at 1.9
// beside an upright one); where a first character (a minus sign, five
// digits) would stand there, all of them start further out, so that each
// first character's cell keeps a third of a cell from the ramp's edge and
// does not read as a tick; labels with a leading blank stay where the bar
// puts them.
TEST_F(Colbar, LabelsKeepClearOfTheRamp) {
    struct Case {
        bool flat;
        float qlo, qhi, qinc;
        bool moved;
    } cases[] = {{true, -5000, 0, 250, true},  {true, 10000, 40000, 2000, true}, {true, 0, 10, 0.5f, false},
                 {true, -60, 60, 5, false},    {false, -5000, 0, 250, true},     {false, -1500, 1500, 100, true},
                 {false, 0, 10, 0.5f, false},  {false, -60, 60, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flat) + " " + std::to_string(c.qlo));
        if (c.flat)
            bar(0.05f, 0.95f, 0.05f, 0.15f, c.qlo, c.qhi, c.qinc);
        else
            bar(0.8f, 0.9f, 0.1f, 0.9f, c.qlo, c.qhi, c.qinc);
        const auto sets = plotfix::of_kind(ncar::Ev::set);
        ASSERT_GE(sets.size(), 2u);
        // The ramp's edge the labels start from: the bottom of a flat one,
        // the right of an upright one.
        const float edge = c.flat ? sets[1].v[2] : sets[1].v[1];
        bool moved = false;
        for (const auto& t : plotfix::of_kind(ncar::Ev::text)) {
            const auto first = t.text.find_first_not_of(' ');
            ASSERT_NE(first, std::string::npos);
            const float cell = std::fabs(t.size) * 16.0f / 1024.0f;
            if (c.flat)  // reading downward from fy
                EXPECT_LE(t.fy - float(first) * cell, edge - 0.3f * cell + 1e-5f) << t.text;
            else
                EXPECT_GE(t.fx + float(first) * cell, edge + 0.3f * cell - 1e-5f) << t.text;
            moved = moved || (c.flat ? t.y != 1.2f : t.x != 1.9f);
        }
        EXPECT_EQ(moved, c.moved);
    }
}

// A box as wide (or as high) as colbar_least_side holds the ramp and the
// labels; where the inset box's 0.3 is narrower than the labels' height
// and the box has the room, the ramp takes that height.
TEST_F(Colbar, BoxOfTheLeastSideHoldsItsLabels) {
    perframe.nperfr = 9;
    const float cell = 0.4f * 16.0f / 1024.0f;
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat);
        const float side = colbar_least_side(-0.025f, 0.04f, 0.001f, flat, 0.0f);
        ASSERT_GT(side, 0.04f);
        if (flat)
            bar(0.1f, 0.9f, 0.5f - side, 0.5f, -0.025f, 0.04f, 0.001f);
        else
            bar(0.5f, 0.5f + side, 0.1f, 0.9f, -0.025f, 0.04f, 0.001f);
        const auto sets = plotfix::of_kind(ncar::Ev::set);
        ASSERT_GE(sets.size(), 2u);
        const auto& box = sets[0].v;
        const auto& ramp = sets[1].v;
        EXPECT_GE(flat ? ramp[3] - ramp[2] : ramp[1] - ramp[0], cell - 1e-6f);
        const auto texts = plotfix::of_kind(ncar::Ev::text);
        ASSERT_FALSE(texts.empty());
        for (const auto& t : texts) {
            const auto first = t.text.find_first_not_of(' '), last = t.text.find_last_not_of(' ');
            const float c = std::fabs(t.size) * 16.0f / 1024.0f;
            if (flat) {
                EXPECT_GE(t.fy - (float(last + 1) - 0.1f) * c, box[2] - 1e-5f) << t.text;
                EXPECT_LE(t.fy - float(first) * c, ramp[2] - 0.3f * c + 1e-5f) << t.text;
            } else {
                EXPECT_LE(t.fx + (float(last + 1) - 0.1f) * c, box[1] + 1e-5f) << t.text;
                EXPECT_GE(t.fx + float(first) * c, ramp[1] + 0.3f * c - 1e-5f) << t.text;
            }
        }
    }
    // A box of the layouts' 0.04 with no room: the ramp keeps its 0.3.
    bar(0.5f, 0.54f, 0.1f, 0.9f, -0.025f, 0.04f, 0.001f);
    const auto sets = plotfix::of_kind(ncar::Ev::set);
    EXPECT_NEAR(sets[1].v[1] - sets[1].v[0], 0.3f * 0.01f, 1e-6f);
}

// Keys short of room: on a box of the side that colbar_two_values_side
// gives, with its labels' room set to the box, a key shows two values or
// more, at the least legible size or larger, inside the box and a third of
// a cell clear of the ramp (long fixed-point, exponent, negative and
// integer labels, upright and flat, at two label sizes).
TEST_F(Colbar, ShortOfRoomTwoValuesShow) {
    struct Range {
        float qlo, qhi, qinc;
    };
    const Range ranges[] = {{0.04798f, 0.04862f, 1e-5f}, {-8.9e5f, -8.6e5f, 5e3f}, {-2.5e-5f, 3.5e-5f, 5e-6f},
                            {-1500.0f, 1000.0f, 100.0f}, {-0.0308f, -0.0302f, 1e-5f}};
    for (const int nperfr : {2, 9})
        for (const bool flat : {false, true})
            for (const Range& r : ranges) {
                SCOPED_TRACE(testing::Message() << nperfr << " " << flat << " " << r.qlo);
                perframe.nperfr = nperfr;
                const float along = 0.2f;
                const float side = colbar_two_values_side(r.qlo, r.qhi, r.qinc, flat, along);
                ASSERT_GT(side, 0.03f);
                const float xa = 0.5f, xb = flat ? xa + along : xa + side, yb = 0.6f, ya = flat ? yb - side : yb - along;
                ncar::record_start();
                BarRecord room;
                room.label_right = xb, room.label_bottom = ya;
                colbar(xa, xb, ya, yb, r.qlo, r.qhi, r.qinc, 2, room);
                ncar::record_stop();
                const auto sets = plotfix::of_kind(ncar::Ev::set);
                ASSERT_GE(sets.size(), 2u);
                // The ramp the labels stand beside: the last one mapped (a
                // ramp narrowed for its labels is mapped again).
                auto ramp = sets[1].v;
                for (const auto& e : sets)
                    if (e.v[4] == 1.0f && e.v[6] == 1.0f && (e.v[5] == 35.0f || e.v[7] == 35.0f)) ramp = e.v;
                std::vector<std::string> shown;
                for (const auto& t : plotfix::of_kind(ncar::Ev::text)) {
                    const auto first = t.text.find_first_not_of(' '), last = t.text.find_last_not_of(' ');
                    if (first == std::string::npos) continue;
                    shown.push_back(t.text.substr(first, last + 1 - first));
                    const float c = std::fabs(t.size) * 16.0f / 1024.0f;
                    EXPECT_GE(std::fabs(t.size), legible_size - 1e-4f) << t.text;
                    if (flat) {
                        EXPECT_GE(t.fy - (float(last + 1) + 0.2f) * c, ya - 1e-5f) << t.text;
                        EXPECT_LE(t.fy - float(first) * c, ramp[2] - 0.3f * c + 1e-5f) << t.text;
                    } else {
                        EXPECT_LE(t.fx + (float(last + 1) + 0.2f) * c, xb + 1e-5f) << t.text;
                        EXPECT_GE(t.fx + float(first) * c, ramp[1] + 0.3f * c - 1e-5f) << t.text;
                    }
                }
                std::sort(shown.begin(), shown.end());
                shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
                EXPECT_GE(shown.size(), 2u);
            }
}

// Keys whose short labels read as other values: on a box of the side
// that colbar_reading_side gives (or the layouts' side, where that is
// more), with its labels' room set to the box, every label read as a
// number is the level of its place along the ramp, the labels stand at
// even steps of it, the first and the last at least half the ramp apart, at the
// least legible size or larger and inside the box (levels near zero, a
// near-constant field, exponents of two digits, wide and huge ranges).
TEST_F(Colbar, LabelsReadAsTheirLevels) {
    struct Case {
        float qlo, qhi, qinc;
        bool flat;
        int nperfr;
        float side, along;
    } cases[] = {{-1.28e-4f, 1.28e-4f, 4e-6f, false, 9, 0.06f, 0.17f},
                 {0.0f, 1.2e-4f, 4e-6f, false, 9, 0.06f, 0.17f},
                 {203.9554f, 203.968f, 1e-4f, false, 9, 0.064f, 0.17f},
                 {-1.85e-9f, 1.35e-9f, 1e-10f, true, 1, 0.08f, 0.3f},
                 {-32000.0f, 32000.0f, 1000.0f, false, 9, 0.06f, 0.17f},
                 {-1.6e8f, 1.6e8f, 1e7f, false, 9, 0.06f, 0.17f},
                 {-7144.6f, 5062.8f, 200.0f, false, 4, 0.08f, 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.qlo << " " << c.qhi << " " << c.flat);
        perframe.nperfr = c.nperfr;
        const float side = std::max(c.side, colbar_reading_side(c.qlo, c.qhi, c.qinc, c.flat, c.along));
        const float xa = 0.5f, xb = c.flat ? xa + c.along : xa + side, yb = 0.6f, ya = c.flat ? yb - side : yb - c.along;
        const float trail = 0.35f * 16.0f / 1024.0f * legible_size;
        ncar::record_start();
        BarRecord room;
        room.label_right = xb - trail, room.label_bottom = ya + trail;
        colbar(xa, xb, ya, yb, c.qlo, c.qhi, c.qinc, 2, room);
        ncar::record_stop();
        std::vector<float> at;
        std::vector<double> read;
        for (const auto& t : plotfix::of_kind(ncar::Ev::text)) {
            const float p = c.flat ? t.x : t.y;
            double v = 0.0;
            ASSERT_TRUE(rt::read_real_text(trim(t.text), true, &v)) << t.text;
            const double level = double(c.qlo) + double(p - 1.0f) / 34.0 * double(c.qhi - c.qlo);
            EXPECT_NEAR(v, level, 0.01 * double(c.qhi - c.qlo)) << t.text;
            EXPECT_GE(std::fabs(t.size), legible_size - 1e-4f) << t.text;
            const auto last = t.text.find_last_not_of(' ');
            const float cell = std::fabs(t.size) * 16.0f / 1024.0f;
            if (c.flat)
                EXPECT_GE(t.fy - (float(last + 1) - 0.1f) * cell, ya - 1e-5f) << t.text;
            else
                EXPECT_LE(t.fx + (float(last + 1) - 0.1f) * cell, xb + 1e-5f) << t.text;
            at.push_back(p);
            read.push_back(v);
        }
        std::sort(at.begin(), at.end());
        std::sort(read.begin(), read.end());
        ASSERT_GE(at.size(), 2u);
        EXPECT_NE(read.front(), read.back());
        EXPECT_GE(at.back() - at.front(), 0.999f * 17.0f);
        // Even steps of the levels the labels read as (their places carry
        // the rounding of levels close to a 32-bit real's precision).
        for (std::size_t n = 2; n < read.size(); ++n)
            EXPECT_NEAR(read[n] - read[n - 1], read[1] - read[0], 0.01 * (read[1] - read[0]));
    }
}

TEST_F(Colbar, LabelForms) {
    struct Case {
        float xa, xb, ya, yb, qlo, qhi, qinc;
        std::vector<std::string> want;
        float angle;
    } cases[] = {
        {0.05f, 0.95f, 0.05f, 0.15f, -1, 1, 0.1f,
         {"-1.", "-.8", "-.6", "-.4", "-.2", "0.", "0.2", "0.4", "0.6", "0.8", "1."}, -90},
        {0.05f, 0.95f, 0.05f, 0.15f, 20000, 50000, 1000,
         {"20000", "25000", "30000", "35000", "40000", "45000", "50000"}, -90},
        {0.8f, 0.9f, 0.1f, 0.9f, 20000, 50000, 1000,
         {"2.0e4", "2.5e4", "3.0e4", "3.5e4", "4.0e4", "4.5e4", "5.0e4"}, 0},
        {0.05f, 0.95f, 0.05f, 0.15f, 100000, 400000, 1000, {"1.0e5", "1.5e5", "2.0e5", "2.5e5", "3.0e5", "3.5e5", "4.0e5"}, -90},
        {0.05f, 0.95f, 0.05f, 0.15f, -50000, -20000, 1000,
         {"-5.0e4", "-4.5e4", "-4.0e4", "-3.5e4", "-3.0e4", "-2.5e4", "-2.0e4"}, -90},
        // Exponents of 10 and beyond keep both digits.
        {0.05f, 0.95f, 0.05f, 0.15f, 1e10f, 4e10f, 1e9f,
         {"1.0e10", "1.5e10", "2.0e10", "2.5e10", "3.0e10", "3.5e10", "4.0e10"}, -90},
        {0.05f, 0.95f, 0.05f, 0.15f, 0, 0.05f, 0.005f, {"0.", "0.005", "0.01", "0.015", "0.02", "0.025", "0.03",
                                                         "0.035", "0.04", "0.045", "0.05"}, -90},
    };
    for (const auto& c : cases) {
        bar(c.xa, c.xb, c.ya, c.yb, c.qlo, c.qhi, c.qinc);
        EXPECT_EQ(labels(), c.want) << c.qlo << " " << c.qhi;
        for (const auto& t : plotfix::of_kind(ncar::Ev::text)) {
            EXPECT_EQ(t.angle, c.angle);
            EXPECT_EQ(t.text.size(), 8u);
            if (c.angle == 0) {
                // At 1.9, or further right where a first character would
                // meet the ramp's edge.
                EXPECT_GE(t.x, 1.9f);
            }
        }
    }
}

// Where a form's labels would show a level as zero or two levels alike,
// they take the fewest decimals that show every level; the texts keep
// their form's field, grown only where a number needs it, and small levels
// whose fixed-point labels would pass 8 characters take the exponent form.
TEST_F(Colbar, LabelsShowEveryLevel) {
    struct Case {
        float xa, xb, ya, yb, qlo, qhi, qinc;
        std::vector<std::string> want;
    } cases[] = {
        // A half step above 49: not 60, 61, 61, 62, 62, ...
        {0.8f, 0.9f, 0.1f, 0.9f, 60, 65, 0.1f,
         {" 60.", " 60.5", " 61.", " 61.5", " 62.", " 62.5", " 63.", " 63.5", " 64.", " 64.5", " 65."}},
        // Levels of about 1e-6: not "-." and "0." alone; fixed point would
        // take more than 8 characters, so the exponent form.
        {0.8f, 0.9f, 0.1f, 0.9f, -1.6e-6f, 1.6e-6f, 5e-8f,
         {"-1.5e-6", "-1.0e-6", "-5.0e-7", "  0.", " 5.0e-7", " 1.0e-6", " 1.5e-6"}},
        // Levels of 1e-4 still fit fixed point.
        {0.8f, 0.9f, 0.1f, 0.9f, -1.6e-4f, 1.6e-4f, 5e-6f,
         {" -.00015", " -.0001", " -.00005", " 0.", " 0.00005", " 0.0001", " 0.00015"}},
        // A 0.005 step under the two decimals of a 0.01 interval.
        {0.05f, 0.95f, 0.05f, 0.15f, 0, 0.06f, 0.01f,
         {" 0.", " 0.005", " 0.01", " 0.015", " 0.02", " 0.025", " 0.03", " 0.035", " 0.04", " 0.045", " 0.05",
          " 0.055", " 0.06"}},
        // Exponent labels 500 apart: not 1.0e5 thirteen times.
        {0.05f, 0.95f, 0.05f, 0.15f, 100000, 106000, 500,
         {" 1.000e5", " 1.005e5", " 1.010e5", " 1.015e5", " 1.020e5", " 1.025e5", " 1.030e5", " 1.035e5",
          " 1.040e5", " 1.045e5", " 1.050e5", " 1.055e5", " 1.060e5"}},
    };
    for (const auto& c : cases) {
        bar(c.xa, c.xb, c.ya, c.yb, c.qlo, c.qhi, c.qinc);
        std::vector<std::string> got;
        for (const auto& t : plotfix::of_kind(ncar::Ev::text)) got.push_back(std::string(rt::trim_right(t.text)));
        EXPECT_EQ(got, c.want) << c.qlo << " " << c.qhi;
    }
}

TEST_F(Colbar, SizeByLayoutAndClipping) {
    for (auto [n, size] : {std::pair{2, 0.9f}, std::pair{4, 0.7f}, std::pair{9, 0.4f}}) {
        perframe.nperfr = n;
        bar(0.05f, 0.95f, 0.05f, 0.15f, 0, 10, 0.5f);
        EXPECT_EQ(plotfix::of_kind(ncar::Ev::text).at(0).size, -size);
    }
    // A box reaching off the frame: the white box is clipped; the bar is
    // inset from the unclipped box and cut at the frame edge (GKS takes no
    // viewport outside the frame).
    const auto lines = bar(-0.1f, 0.5f, 0.05f, 0.15f, 0, 10, 0.5f);
    for (const auto& l : lines) EXPECT_EQ(l.find("GKS ERROR"), std::string::npos) << l;
    const auto sets = plotfix::of_kind(ncar::Ev::set);
    EXPECT_EQ(sets[0].v[0], 0.0f);
    EXPECT_EQ(sets[0].v[1], 0.5f);
    EXPECT_EQ(sets[1].v[0], 0.0f);
    EXPECT_FLOAT_EQ(sets[1].v[1], 0.485f);
    EXPECT_EQ(sets[1].v[5], 35.0f);
    bar(0.9f, 1.1f, 0.05f, 0.15f, 0, 10, 0.5f);
    EXPECT_EQ(plotfix::of_kind(ncar::Ev::set)[1].v[1], 1.0f);
}

// A box thinner than its inset (a flat sub-domain's panel) is widened about
// its centre to the smallest bar the layouts draw, so the bar's viewport
// never turns over; the saved arguments stay as given.
TEST_F(Colbar, ThinBoxKeepsALeastSize) {
    const auto lines = bar(0.5f, 0.58f, 0.40f, 0.41f, 0, 10, 0.5f);
    for (const auto& l : lines) EXPECT_EQ(l.find("GKS ERROR"), std::string::npos) << l;
    const auto sets = plotfix::of_kind(ncar::Ev::set);
    ASSERT_GE(sets.size(), 2u);
    EXPECT_NEAR(sets[0].v[2], 0.385f, 1e-6f);
    EXPECT_NEAR(sets[0].v[3], 0.425f, 1e-6f);
    for (const auto& s : sets) {
        EXPECT_LT(s.v[0], s.v[1]);
        EXPECT_LT(s.v[2], s.v[3]);
    }
    EXPECT_EQ(colbar_save.yb_s, 0.41f);
    // A box of the least size or more is drawn as given.
    bar(0.5f, 0.58f, 0.40f, 0.44f, 0, 10, 0.5f);
    EXPECT_FLOAT_EQ(plotfix::of_kind(ncar::Ev::set)[0].v[3], 0.44f);
}

TEST_F(Colbar, ErrorsContinue) {
    auto lines = bar(0.05f, 0.95f, 0.05f, 0.15f, 5, 5, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "error -- contur=0 in colbar  5.0E+00  5.0E+00");
    EXPECT_TRUE(ncar::events().empty());

    lines = bar(0.05f, 0.95f, 0.05f, 0.15f, 10, 0, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("error -- contur=0 in colbar  0.0E+00  1.0E+01", 0), 0u) << lines[0];
    EXPECT_TRUE(plotfix::texts().empty());
    const auto m = ncar::getset();
    EXPECT_EQ(m.vl, 0.1f);
    EXPECT_EQ(m.wr, 50.0f);

    EXPECT_EQ(colbar_save.qlo_s, 10.0f);
    EXPECT_EQ(colbar_save.xb_s, 0.95f);
}

TEST_F(Colbar, RedrawRepeatsTheLastBar) {
    bar(0.8f, 0.9f, 0.1f, 0.9f, -1, 1, 0.1f);
    const auto first = plotfix::texts();
    ncar::record_start();
    colbar_redraw(2);
    ncar::record_stop();
    EXPECT_EQ(plotfix::texts(), first);
}

TEST_F(Colbar, OutsideTheFrameStops) {
    const auto r = plotfix::run_child([] {
        BarRecord room;
        colbar(1.02f, 1.1f, 0.1f, 0.9f, 0, 10, 1, 2, room);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.log, "\nerror - color bar outside plottable extent\n\n");
}

}  // namespace
