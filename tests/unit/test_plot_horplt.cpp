// The map panel: its place for every frame layout, the counter, the log
// lines, latitude/longitude and grid-index labels, the colour-bar places,
// the mask overlay and the layout and colour-bar stops.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "bord.h"
#include "colbar.h"
#include "conrec.h"
#include "horplt.h"
#include "mod_plot.h"
#include "ncar.h"
#include "plotfix.h"

using plotfix::Log;
using plotfix::trim;

namespace {

// The boxes of the frame the tests draw.
FrameRecord frame;

class Horplt : public testing::Test {
protected:
    void SetUp() override {
        plotfix::start_with_palette(2);
        bordplt_reset();
        perframe = Perframe{1, 20};
        grid(101, 51);
    }
    void TearDown() override { ncar::record_stop(); }

    // An all-sea sub-domain of ni by nj points, 0.5 degrees apart, from
    // (lon0, lat0); the field a ramp in i.
    void grid(int ni, int nj, float lon0 = 100, float lat0 = -10) {
        plotfix::subdomain(ni, nj);
        using namespace mod_plot;
        depths.fill(100.0f);
        coast.fill(1.0f);
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                plon(i, j) = lon0 + 0.5f * float(i - 1);
                plat(i, j) = lat0 + 0.5f * float(j - 1);
            }
        a.assign(std::size_t(ni) * nj, 0.0f);
        for (int j = 0; j < nj; ++j)
            for (int i = 0; i < ni; ++i) a[i + std::size_t(j) * ni] = float(i);
    }

    std::vector<std::string> panel(int& nquad, int ipalet = 0, bool outln = true, int lalolb = 0, int lalogr = 0,
                                   float qlo = 0, float qhi = 0, float qq = 10) {
        Log log;
        ncar::record_start();
        horplt(a.data(), mod_plot::plon.data(), mod_plot::plat.data(), mod_plot::ii, mod_plot::jj, mod_plot::ii1,
               mod_plot::jj1, qlo, qhi, qq, 0, "title", 0.0f, nquad, outln, lalolb, lalogr, ipalet, frame);
        ncar::record_stop();
        return log.lines();
    }
    // The panel's own mapping: the first SET of the call.
    static ncar::Event panel_set() { return plotfix::of_kind(ncar::Ev::set).at(0); }

    // The panel without log capture (for child processes).
    void raw_panel(int& nquad, int ipalet) {
        horplt(a.data(), mod_plot::plon.data(), mod_plot::plat.data(), mod_plot::ii, mod_plot::jj, mod_plot::ii1,
               mod_plot::jj1, 0, 100, 5, 0, "title", 0.0f, nquad, true, 5, 5, ipalet, frame);
    }

    std::vector<float> a;
};

TEST_F(Horplt, LogLinesAndWholeFrame) {
    int nquad = 0;
    const auto lines = panel(nquad);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "horplt called with idm,jdm,ii1,jj1 =   101    51   100    50");
    EXPECT_EQ(lines[1], "                       qlo,qhi,qq =     0.000     0.000    10.000");
    EXPECT_EQ(lines[2], " horiz. map: title");
    EXPECT_EQ(lines[3], "horplt calling SET with arguments    0.040    0.960    0.270    0.730");
    EXPECT_EQ(nquad, 0);
    const auto s = panel_set();
    EXPECT_EQ(s.v[4], 1.0f);
    EXPECT_EQ(s.v[5], 100.0f);
    EXPECT_EQ(s.v[7], 50.0f);
    // Title centred above the map in size -1.5, at x = ii/2.
    const auto t = plotfix::of_kind(ncar::Ev::text);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0].text, "title");
    EXPECT_EQ(t[0].x, 50.0f);
    EXPECT_EQ(t[0].size, -1.5f);
    EXPECT_EQ(t[0].centre, 0.0f);
    EXPECT_GT(t[0].y, 50.0f);
    // The panel's mapping stays in force.
    EXPECT_EQ(ncar::getset().wr, 100.0f);
}

// A label block written on a map stands on a box of the background colour,
// filled after the map and before its texts, that covers every line: the
// fill and the coast under it never cross its digits.
TEST_F(Horplt, LabelBlockOnClearBox) {
    int nquad = 0;
    {
        Log log;
        horplt(a.data(), mod_plot::plon.data(), mod_plot::plat.data(), mod_plot::ii, mod_plot::jj, mod_plot::ii1,
               mod_plot::jj1, 0, 100, 10, 0, "title", 0.0f, nquad, true, 0, 0, 2, frame);
        log.lines();
    }
    ncar::record_start();
    horplt_texts({{5.0f, 6.0f, "region", -0.9f}, {5.0f, 4.0f, "ci 10.0 m", -0.63f}, {5.0f, 2.0f, "0.0 to 99.0", -0.63f}}, frame);
    ncar::record_stop();
    // The first drawing after the box's mark (the record notes the box).
    std::vector<ncar::Event> ev;
    for (const auto& e : ncar::events())
        if (e.kind != ncar::Ev::mark) ev.push_back(e);
    ASSERT_FALSE(ev.empty());
    ASSERT_EQ(ev[0].kind, ncar::Ev::fill);
    EXPECT_EQ(ev[0].ival, 0);
    const auto [x0, x1] = std::minmax_element(ev[0].xs.begin(), ev[0].xs.end());
    const auto [y0, y1] = std::minmax_element(ev[0].ys.begin(), ev[0].ys.end());
    const auto t = plotfix::of_kind(ncar::Ev::text);
    ASSERT_EQ(t.size(), 3u);
    const ncar::Mapping m = ncar::getset();
    const float ux = (m.wr - m.wl) / (m.vr - m.vl), uy = (m.wt - m.wb) / (m.vt - m.vb);
    for (const auto& x : t) {
        const float cell = std::fabs(x.size) * 16.0f / 1024.0f;
        const float half = 0.5f * float(x.text.size()) * cell;
        EXPECT_LE(*x0, x.x - (half - 0.1f * cell) * ux) << x.text;
        EXPECT_GE(*x1, x.x + (half - 0.1f * cell) * ux) << x.text;
        EXPECT_LE(*y0, x.y - 0.5f * cell * uy) << x.text;
        EXPECT_GE(*y1, x.y + 0.5f * cell * uy) << x.text;
    }
}

TEST_F(Horplt, FrameLayouts) {
    struct Case {
        int nperfr;
        float siz, csn, csb;
        std::vector<std::pair<float, float>> centres;
    } cases[] = {
        {1, 0.46f, -0.9f, -1.5f, {{0.5f, 0.5f}}},
        {2, 0.43f, -0.9f, -1.5f, {{0.46f, 0.74f}, {0.46f, 0.24f}}},
        {4, 0.22f, -0.63f, -1.05f, {{0.25f, 0.74f}, {0.75f, 0.74f}, {0.25f, 0.24f}, {0.75f, 0.24f}}},
        {6, 0.14f, -0.36f, -0.6f,
         {{0.25f, 0.82f}, {0.75f, 0.82f}, {0.25f, 0.49f}, {0.75f, 0.49f}, {0.25f, 0.16f}, {0.75f, 0.16f}}},
        {9, 0.14f, -0.36f, -0.6f,
         {{0.16f, 0.82f}, {0.49f, 0.82f}, {0.82f, 0.82f}, {0.16f, 0.49f}, {0.49f, 0.49f}, {0.82f, 0.49f},
          {0.16f, 0.16f}, {0.49f, 0.16f}, {0.82f, 0.16f}}},
    };
    for (const auto& c : cases) {
        perframe.nperfr = c.nperfr;
        int nquad = 0;
        for (std::size_t n = 0; n < c.centres.size(); ++n) {
            panel(nquad, 0, true, 5);
            EXPECT_EQ(nquad, int(n + 1) % c.nperfr);
            const auto s = panel_set();
            // 101 by 51 points: the long side spans 2 siz, the short one siz.
            EXPECT_NEAR(0.5f * (s.v[0] + s.v[1]), c.centres[n].first, 1e-5) << c.nperfr << " " << n;
            EXPECT_NEAR(0.5f * (s.v[2] + s.v[3]), c.centres[n].second, 1e-5) << c.nperfr << " " << n;
            EXPECT_NEAR(s.v[1] - s.v[0], 2 * c.siz, 1e-5);
            EXPECT_NEAR(s.v[3] - s.v[2], c.siz, 1e-5);
            const auto t = plotfix::of_kind(ncar::Ev::text);
            EXPECT_EQ(t.at(0).size, c.csb);
            // Row labels right of panels in the right half, else left, at
            // size csn, where that side has room for them. This grid leaves
            // too little room beside the frame edge at one, two and four
            // maps a frame; the labels go to the other side, or are drawn
            // smaller where neither side has room.
            const bool room = c.nperfr >= 6;
            if (room) {
                EXPECT_EQ(t.at(1).size, c.csn);
            }
            EXPECT_LE(std::fabs(t.at(1).size), -c.csn);
            for (std::size_t k = 1; k < t.size() && room; ++k) {
                if (t[k].text.back() == 'N' || t[k].text.back() == 'S' || t[k].text == " EQ") {
                    EXPECT_EQ(t[k].centre, c.centres[n].first >= 0.5f ? -1.0f : 1.0f) << t[k].text;
                }
            }
        }
    }
    // A negative counter gives the whole frame and becomes 0.
    perframe.nperfr = 4;
    int nquad = -1;
    panel(nquad);
    EXPECT_EQ(nquad, 0);
    EXPECT_NEAR(panel_set().v[0], 0.04f, 1e-6);
    nquad = 3;
    panel(nquad);
    EXPECT_EQ(nquad, 0);
}

TEST_F(Horplt, OutlineOffAndNearlyEqualLimits) {
    perframe.nperfr = 4;
    int nquad = 2;
    auto lines = panel(nquad, 2, false, 5, 5, -1, 120, 10);
    EXPECT_EQ(nquad, 2);
    EXPECT_TRUE(plotfix::texts().size() > 0);  // only colour-bar labels
    for (const auto& t : plotfix::of_kind(ncar::Ev::text)) EXPECT_NE(t.text, "title");
    EXPECT_EQ(lines.back(), "                      fflo,ffhi,qq =  -1.000 119.000  10.000");

    nquad = 0;
    lines = panel(nquad, 0, true, 5, 5, 5, 5, 5);
    EXPECT_EQ(nquad, 1);
    EXPECT_TRUE(plotfix::texts().empty());
    EXPECT_TRUE(plotfix::of_kind(ncar::Ev::perim).empty());
}

TEST_F(Horplt, LatitudeAndLongitudeLabels) {
    grid(21, 11);
    auto& plat = mod_plot::plat;
    auto& plon = mod_plot::plon;
    // Right-hand column: a row at 0, and 9.6 to 10.4 between rows 5 and 6.
    const float lats[11] = {0, 2, 4.8f, 7.2f, 9.6f, 10.4f, 12, 14, 16, 18, 20};
    // Both columns alike: labels read the same on either side.
    for (int j = 1; j <= 11; ++j) plat(1, j) = plat(21, j) = lats[j - 1];
    // Bottom row: 178 next to 542 (brought to 182): 180W half way; 179
    // next to -179 is not brought together and gets no label.
    for (int i = 1; i <= 21; ++i)
        plon(i, 1) = i <= 5 ? 171.0f + 0.1f * float(i) : i <= 11 ? 542.0f + 0.1f * float(i - 6)
                                                                   : -179.0f + 0.1f * float(i - 13);
    plon(5, 1) = 178.0f;
    plon(12, 1) = 179.0f;
    int nquad = 0;
    panel(nquad, 0, true, 5, 0);
    std::vector<std::string> lat, lon;
    for (const auto& t : plotfix::of_kind(ncar::Ev::text)) {
        if (t.y == 1.0f - 1.2f * 0.009f * 20.0f / (2.0f * 0.46f)) {
            lon.push_back(t.text);
            if (t.text == "180W") {
                EXPECT_FLOAT_EQ(t.x, 5.5f);
            }
        } else if (t.text != "title") {
            lat.push_back(t.text);
            if (t.text == "10N") {
                EXPECT_FLOAT_EQ(t.y, 5.5f);
            }
            if (t.text == " EQ") {
                EXPECT_FLOAT_EQ(t.y, 1.0f);
            }
        }
    }
    EXPECT_EQ(lat, (std::vector<std::string>{" EQ", " 5N", "10N", "15N"}));
    EXPECT_EQ(lon, (std::vector<std::string>{"180W"}));

    // Western and southern labels; "20W" at the corner would meet "20S"
    // and gives way to it.
    grid(21, 11, -20, -20);
    panel(nquad, 0, true, 5, 0);
    std::vector<std::string> all;
    for (const auto& t : plotfix::texts()) all.push_back(t);
    EXPECT_EQ(all, (std::vector<std::string>{"title", "20S", "15W"}));
}

// Latitude labels on the left of the map read the left-hand column: on a
// rotated grid the two columns differ.
TEST_F(Horplt, LeftLabelsReadTheLeftColumn) {
    grid(11, 21);
    perframe.nperfr = 4;  // the first panel is in the left column: labels left
    for (int j = 1; j <= 21; ++j) {
        mod_plot::plat(1, j) = 30.0f + float(j - 1);   // 30 .. 50
        mod_plot::plat(11, j) = -8.0f + float(j - 1);  // -8 .. 12
    }
    int nquad = 0;
    panel(nquad, 0, true, 10, 0);
    std::vector<std::string> lat;
    for (const auto& t : plotfix::of_kind(ncar::Ev::text))
        if (t.centre == 1.0f) lat.push_back(t.text);
    EXPECT_EQ(lat, (std::vector<std::string>{"30N", "40N"}));
    // The right-hand column of a panel in the right column.
    panel(nquad, 0, true, 10, 0);
    lat.clear();
    for (const auto& t : plotfix::of_kind(ncar::Ev::text))
        if (t.centre == -1.0f) lat.push_back(t.text);
    EXPECT_EQ(lat, (std::vector<std::string>{" EQ", "10N"}));
}

// A title wider than its place is drawn at the largest size that fits:
// the frame for one map, the column for several; a short one keeps its size.
TEST_F(Horplt, TitleFitsItsPlace) {
    const std::string longer(49, 'x');
    for (auto [n, lo, hi] : {std::tuple{1, 0.0f, 1.0f}, std::tuple{4, 0.0f, 0.5f}, std::tuple{9, 0.0f, 0.33f}}) {
        perframe.nperfr = n;
        int nquad = 0;
        ncar::record_start();
        horplt(a.data(), mod_plot::plon.data(), mod_plot::plat.data(), mod_plot::ii, mod_plot::jj, mod_plot::ii1,
               mod_plot::jj1, 0, 0, 10, 0, longer, 0.0f, nquad, true, 0, 0, 0, frame);
        ncar::record_stop();
        const auto t = plotfix::of_kind(ncar::Ev::text).at(0);
        const float w = 49.0f * ncar::pcloqu_cell(t.size);
        EXPECT_GE(t.fx - 0.5f * w, lo) << n;
        EXPECT_LE(t.fx + 0.5f * w, hi) << n;
        EXPECT_GT(w, 0.9f * (hi - lo)) << n;
    }
    perframe.nperfr = 4;
    int nquad = 0;
    panel(nquad);
    EXPECT_EQ(plotfix::of_kind(ncar::Ev::text).at(0).size, -1.05f);
}

// Two maps a frame of a grid more than half as tall as wide are made
// smaller so that each keeps to its half; a wider grid keeps the layout.
TEST_F(Horplt, TwoMapsKeepToTheirHalves) {
    perframe.nperfr = 2;
    for (auto [ni, nj, changed] : {std::tuple{101, 51, false}, std::tuple{41, 41, true}, std::tuple{31, 61, true}}) {
        grid(ni, nj);
        int nquad = 0;
        panel(nquad, 0, true, 5);
        const auto top = panel_set();
        panel(nquad, 0, true, 5);
        const auto bottom = panel_set();
        EXPECT_GE(top.v[2], 0.5f + 0.02f) << ni;
        EXPECT_LE(top.v[3], 1.0f - 0.04f + 1e-6f) << ni;
        EXPECT_GE(bottom.v[2], 0.02f - 1e-6f) << ni;
        EXPECT_LE(bottom.v[3], 0.5f - 0.04f + 1e-6f) << ni;
        const float sh = std::min(1.0f, float(nj - 1) / float(ni - 1));
        EXPECT_EQ(std::fabs(top.v[3] - top.v[2] - 0.86f * sh) > 1e-5f, changed) << ni;
    }
}

TEST_F(Horplt, GridIndexLabels) {
    grid(35, 25);
    int nquad = 0;
    panel(nquad, 0, true, -10, 10);
    std::vector<std::string> rows, cols;
    for (const auto& t : plotfix::of_kind(ncar::Ev::text)) {
        if (t.text == "title") continue;
        if (t.centre == 0.0f) {
            cols.push_back(t.text);
            EXPECT_EQ(t.x, float(std::stoi(t.text)));
        } else {
            rows.push_back(t.text);
            EXPECT_EQ(t.y, float(std::stoi(t.text)));
        }
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"  10", "  20"}));
    EXPECT_EQ(cols, (std::vector<std::string>{"10", "20", "30"}));
}

TEST_F(Horplt, GridIndexLabelsGiveNoGrid) {
    grid(35, 25);
    int nquad = 0;
    const auto lines = panel(nquad, 0, true, -10, 10);
    bool nogrid = false;
    for (const auto& l : lines) nogrid = nogrid || l == "bordplt - no grid over land";
    EXPECT_TRUE(nogrid);
}

TEST_F(Horplt, ColourBarPlaces) {
    // nperfr 4, first panel: viewport 0.03..0.47 across, 0.63..0.85 up, g 0.4.
    struct Case {
        int locbar;
        float xa, xb, ya, yb;
    } cases[] = {{11, .39f, .47f, .718f, .85f}, {12, .39f, .47f, .63f, .762f}, {13, .03f, .11f, .63f, .762f},
                 {14, .03f, .11f, .718f, .85f},
                 // 0.24 high, kept to the panel's 0.22.
                 {15, .39f, .47f, .63f, .85f}, {16, .03f, .11f, .63f, .85f},
                 {21, .206f, .47f, .77f, .85f},  {22, .206f, .47f, .63f, .71f}, {23, .03f, .294f, .63f, .71f},
                 {24, .03f, .294f, .77f, .85f},
                 // Centred on the panel's column (0 to 0.5), not on the frame,
                 // where the frame has two columns.
                 {25, .175f, .325f, .77f, .85f}, {26, .175f, .325f, .63f, .71f}};
    perframe.nperfr = 4;
    // Outside the panel, right of it and below it: every panel of the frame
    // takes the size of the one with least room (here the right-hand and
    // the lower ones, whose bars reach the frame edge), the panels moved
    // within their part of the frame before they are made smaller.
    for (int locbar : {10, 20}) {
        perframe.locbar = locbar;
        std::vector<ncar::Event> sets;
        int nquad = 0;
        for (int n = 0; n < 4; ++n) {
            panel(nquad, 2, true, 5, 5, 0, 100, 5);
            const auto v = panel_set();
            sets.push_back(v);
            // The box at its place, its far side moved out as far as its
            // labels need with a quarter of a cell after their last cell
            // (and the room allows).
            const bool flat = locbar == 20;
            const float need = colbar_least_side(range.fflo, range.ffhi, 5, flat, 0.35f * ncar::pcloqu_cell(0.7f));
            if (locbar == 10) {
                EXPECT_NEAR(colbar_save.xa_s, v.v[1] + 0.04f, 1e-6);
                EXPECT_GE(colbar_save.xb_s, v.v[1] + 0.12f - 1e-6);
                EXPECT_NEAR(colbar_save.xb_s, std::max(v.v[1] + 0.12f, std::min(colbar_save.xa_s + need, 0.995f)), 1e-6);
                EXPECT_EQ(colbar_save.ya_s, v.v[2]);
                EXPECT_EQ(colbar_save.yb_s, v.v[3]);
            } else {
                EXPECT_EQ(colbar_save.xa_s, v.v[0]);
                EXPECT_EQ(colbar_save.xb_s, v.v[1]);
                EXPECT_LE(colbar_save.ya_s, v.v[2] - 0.12f + 1e-6);
                EXPECT_NEAR(colbar_save.yb_s, v.v[2] - 0.04f, 1e-6);
                EXPECT_GE(colbar_save.ya_s, 0.0f);
            }
        }
        for (const auto& v : sets) {
            EXPECT_FLOAT_EQ(v.v[1] - v.v[0], sets[0].v[1] - sets[0].v[0]) << locbar;
            EXPECT_FLOAT_EQ(v.v[3] - v.v[2], sets[0].v[3] - sets[0].v[2]) << locbar;
        }
        EXPECT_LE(sets[0].v[1] - sets[0].v[0], 0.44f) << locbar;
    }
    for (const auto& c : cases) {
        perframe.locbar = c.locbar;
        int nquad = 0;
        panel(nquad, 2, true, 5, 5, 0, 100, 5);
        // At its place; where its labels need more room across it, it grows
        // into the map from the side it stands on.
        const bool upright = c.locbar <= 16;
        const bool near_end = c.locbar == 11 || c.locbar == 12 || c.locbar == 15 || c.locbar == 21 ||
                              c.locbar == 24 || c.locbar == 25;
        const float lo = upright ? colbar_save.xa_s : colbar_save.ya_s, hi = upright ? colbar_save.xb_s : colbar_save.yb_s;
        const float tlo = upright ? c.xa : c.ya, thi = upright ? c.xb : c.yb;
        EXPECT_NEAR(near_end ? hi : lo, near_end ? thi : tlo, 1e-5) << c.locbar;
        EXPECT_LE(lo, tlo + 1e-5) << c.locbar;
        EXPECT_GE(hi, thi - 1e-5) << c.locbar;
        EXPECT_NEAR(upright ? colbar_save.ya_s : colbar_save.xa_s, upright ? c.ya : c.xa, 1e-5) << c.locbar;
        EXPECT_NEAR(upright ? colbar_save.yb_s : colbar_save.xb_s, upright ? c.yb : c.xb, 1e-5) << c.locbar;
        EXPECT_EQ(colbar_save.qlo_s, range.fflo);
        // The panel's mapping is back after the bar.
        EXPECT_EQ(ncar::getset().wr, 100.0f);
    }
    // Six panels a frame: the outside bars sit closer.
    perframe.nperfr = 6;
    perframe.locbar = 10;
    int nquad = 0;
    panel(nquad, 2, true, 5, 5, 0, 100, 5);
    const auto s = panel_set();
    EXPECT_NEAR(colbar_save.xa_s, s.v[1] + 0.02f, 1e-6);
    EXPECT_GE(colbar_save.xb_s, s.v[1] + 0.06f - 1e-6);
}

TEST_F(Horplt, MaskOverlay) {
    grid(21, 11);
    std::vector<float> mask(21 * 11, 1.0f);
    for (int j = 0; j < 11; ++j)
        for (int i = 0; i < 8; ++i) mask[i + j * 21] = 0.0f;
    int nquad = 0;
    Log log;
    ncar::record_start();
    horplt_mask({.array = a.data(), .plon = mod_plot::plon.data(), .plat = mod_plot::plat.data(), .idm = 21,
                 .jdm = 11, .ii1 = 20, .jj1 = 10, .qlo = 0, .qhi = 0, .qq = 5, .ldash = 0, .label = "m", .offset = 0.0f,
                 .outln = true, .lalolb = 5, .lalogr = 5, .amask = mask.data(), .lmskplt = true, .ipalet = 0},
                nquad, frame);
    ncar::record_stop();
    log.lines();
    ncar::set(panel_set().v[0], panel_set().v[1], panel_set().v[2], panel_set().v[3], 1, 20, 1, 10, 1);
    EXPECT_EQ(plotfix::fill_at(3.0f, 5.0f), 4);
    EXPECT_EQ(plotfix::fill_at(15.0f, 5.0f), -1);
}

TEST_F(Horplt, LayoutAndColourBarStops) {
    for (int nquad0 : {0, -1}) {
        const auto r = plotfix::run_child([&] {
            perframe.nperfr = 3;
            int nquad = nquad0;
            raw_panel(nquad, 0);
        });
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.log.find("nperfr must be 1,2,4,6,9, cannot be   3\n"), std::string::npos) << r.log;
        // The cause the log gives, then the stop's own text.
        EXPECT_EQ(r.err, "nperfr must be 1,2,4,6,9, cannot be   3\n(horplt)\n");
    }
    const auto r = plotfix::run_child([&] {
        perframe.locbar = 99;
        int nquad = 0;
        raw_panel(nquad, 2);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.log.find("error - unknown locbar =    99\n"), std::string::npos) << r.log;
    EXPECT_EQ(r.err, "error - unknown locbar =    99\n(horplt)\n");
}

}  // namespace
