// The section panel through the recording layer: panel places and the
// counter, the interface log lines, the ground below the bottom, the depth
// labels, lines over the fill, isolines, and the fault paths (constant
// field, one-point section, shallow section).
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "colbar.h"
#include "colors.h"
#include "conrec.h"
#include "contur.h"
#include "horplt.h"
#include "plotfix.h"
#include "xsecij.h"

using plotfix::Log;
using plotfix::trim;

namespace {

class Xsecij : public testing::Test {
protected:
    void SetUp() override {
        plotfix::open_workstation();
        plotfix::reset_colours();
        perframe = Perframe{1, 10};
        Log log;
        colors(0, 2);
        log.lines();
        crlabl.assign(99, "");
        section(1, 21, 5, 5);
    }
    void TearDown() override { ncar::record_stop(); }

    // Section arrays for ia..ib by ja..jb: interfaces 0, 100 + 5n, 300 and
    // a bottom at 600 + 10n metres; the field rises with the level.
    void section(int ia_, int ib_, int ja_, int jb_) {
        ia = ia_, ib = ib_, ja = ja_, jb = jb_;
        m = (ib - ia) + (jb - ja) + 1;
        p.assign(std::size_t(iuv) * (kk + 1), 0.0f);
        dpbl.assign(iuv, 30.0f);
        dpml.assign(iuv, 50.0f);
        for (int n = 1; n <= m; ++n) {
            P(n, 1) = 0;
            P(n, 2) = 100.0f + 5.0f * float(n);
            P(n, 3) = 300.0f;
            P(n, 4) = 600.0f + 10.0f * float(n);
        }
        uv.assign(std::size_t(iuv) * kuv, 0.0f);
        th.assign(std::size_t(iuv) * kuv, 0.0f);
        for (int l = 1; l <= kuv; ++l)
            for (int i = 1; i <= iuv; ++i) {
                uv[(i - 1) + std::size_t(l - 1) * iuv] = float(l) + 0.1f * float(i);
                th[(i - 1) + std::size_t(l - 1) * iuv] = 28.0f - 0.02f * float(l);
            }
    }
    float& P(int n, int k) { return p[(n - 1) + std::size_t(k - 1) * iuv]; }

    std::vector<std::string> draw(int kpalet = 2, int nsecfr = 1, float qqin = 0, float qqiso = 0) {
        Log log;
        ncar::record_start();
        xsecij({.p = p.data(), .kk = kk, .dpbl = dpbl.data(), .dpml = dpml.data(), .xlonlat0 = 10.5f,
                .xlonlat1 = 10.5f, .plotbl = plotbl, .plotml = plotml, .th = th.data(), .ctitle = "temp.",
                .uv = uv.data(), .iuv = iuv, .kuv = kuv, .ia = ia, .ib = ib, .ja = ja, .jb = jb, .topsec = topsec,
                .depth = depth, .date = "jan 01 2001", .kpalet = kpalet, .nsecfr = nsecfr, .qqin = qqin, .qlin = qlo,
                .qhin = qhi, .qqiso = qqiso, .reach = reach, .crlabl = crlabl},
               nquad);
        ncar::record_stop();
        return log.lines();
    }
    static std::vector<std::string> matching(const std::vector<std::string>& lines, const std::string& head) {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.rfind(head, 0) == 0) out.push_back(l);
        return out;
    }

    const int iuv = 25, kuv = 80, kk = 3;
    int ia = 0, ib = 0, ja = 0, jb = 0, m = 0, nquad = 0;
    float topsec = 0, depth = 1000, qlo = 0, qhi = 0, reach = 0;
    bool plotbl = true, plotml = true;
    std::vector<float> p, dpbl, dpml, uv, th;
    std::vector<std::string> crlabl;
};

// Panel places: rows as the layout gives them; across, one or two panels
// a frame span 0.08 (or from right of the colour bar where its labels need
// more room) to 0.92; four panels keep to their column with the depth
// labels on its outer side and the colour bar on its inner side.
TEST_F(Xsecij, PanelPlacesAndCounter) {
    struct Case {
        int nsecfr, nquad_in, nquad_out;
        float vb, vt;
    };
    const Case cases[] = {
        {4, 0, 1, 0.5001f, 0.9201f}, {4, 1, 2, 0.5001f, 0.9201f}, {4, 2, 3, 0.0001f, 0.4201f},
        {4, 3, 0, 0.0001f, 0.4201f}, {2, 0, 2, 0.5001f, 0.9201f}, {2, 2, 0, 0.0001f, 0.4201f},
        {1, 0, 0, 0.08f, 0.92f},     {3, 2, 0, 0.08f, 0.92f},
    };
    const float depth_labels = 0.008f + 3.9f * ncar::pcloqu_cell(1.0f);
    for (const Case& c : cases) {
        nquad = c.nquad_in;
        colbar_save = {};
        draw(2, c.nsecfr);
        EXPECT_EQ(nquad, c.nquad_out) << c.nsecfr << " " << c.nquad_in;
        const auto s = plotfix::of_kind(ncar::Ev::set).at(0);
        EXPECT_EQ(s.v[4], 6.0f);
        EXPECT_EQ(s.v[5], 26.0f);
        EXPECT_EQ(s.v[7], 1000.0f);
        // On return: the panel window, ipalet -2.
        const ncar::Mapping now = ncar::getset();
        EXPECT_NEAR(now.vb, c.vb, 1e-5f);
        EXPECT_NEAR(now.vt, c.vt, 1e-5f);
        EXPECT_EQ(colbar_save.ya_s, now.vb);
        EXPECT_EQ(colbar_save.yb_s, now.vt);
        if (c.nsecfr == 4) {
            const bool left = c.nquad_in % 2 == 0;
            const float c0 = left ? 0.0f : 0.5f, c1 = left ? 0.5f : 1.0f;
            if (left) {
                EXPECT_GE(now.vl - depth_labels, c0);
                EXPECT_GT(colbar_save.xa_s, now.vr);
                EXPECT_LE(colbar_save.xb_s, c1);
            } else {
                EXPECT_LE(now.vr + depth_labels, c1);
                EXPECT_GE(colbar_save.xa_s, c0);
                EXPECT_LT(colbar_save.xb_s, now.vl);
            }
            EXPECT_GT(now.vr - now.vl, 0.25f);
        } else {
            EXPECT_EQ(now.vr, 0.92f);
            EXPECT_GE(now.vl, 0.08f);
            EXPECT_EQ(colbar_save.xa_s, 0.0f);
            EXPECT_LT(colbar_save.xb_s, now.vl);
        }
        EXPECT_EQ(now.wt, 1000.0f);
    }
}

// The title keeps to the frame (one or two panels) or to its column (four
// panels): drawn at size 1.5 where it fits, else at the largest size that
// fits.
TEST_F(Xsecij, TitleFitsItsColumn) {
    for (auto [nsecfr, nq, lo, hi] : {std::tuple{1, 0, 0.0f, 1.0f}, std::tuple{4, 0, 0.0f, 0.5f},
                                      std::tuple{4, 1, 0.5f, 1.0f}, std::tuple{2, 2, 0.0f, 1.0f}}) {
        nquad = nq;
        draw(2, nsecfr);
        const auto t = plotfix::of_kind(ncar::Ev::text).at(0);
        ASSERT_EQ(t.text.rfind("temp. ", 0), 0u) << t.text;
        const float w = float(t.text.size()) * ncar::pcloqu_cell(t.size);
        EXPECT_GE(t.fx - 0.5f * w, lo) << nsecfr << " " << nq;
        EXPECT_LE(t.fx + 0.5f * w, hi) << nsecfr << " " << nq;
        // Four panels: centred over its panel, which stands off the
        // column's middle by its depth labels and colour bar.
        EXPECT_GT(w, (nsecfr == 4 ? 0.85f : 0.9f) * (hi - lo)) << "as large as fits";
        EXPECT_LT(t.size, 0.0f);
        EXPECT_GE(t.size, -1.5f);
    }
}

// Title, the automatic interval, and the interface lines: the boundary and
// mixed layers twice each, interior interfaces where a label is given
// (width 3 where the label changes), the bottom always.
TEST_F(Xsecij, LogLines) {
    crlabl[0] = "ML";
    crlabl[1] = "2";
    crlabl[2] = "u";
    const auto lines = draw();
    EXPECT_EQ(matching(lines, "xsecij - interface: "),
              (std::vector<std::string>{"xsecij - interface:  -2  3.0  ML", "xsecij - interface:  -1  3.0  ML",
                                        "xsecij - interface:   0  3.0  ML", "xsecij - interface:   1  3.0  ML",
                                        "xsecij - interface:   2  1.0  2", "xsecij - interface:   3  3.0  u",
                                        "xsecij - interface:   4  1.0  BOTT"}));
    EXPECT_EQ(matching(lines, "xsecij - ja,xla = "),
              (std::vector<std::string>{"xsecij - ja,xla =     5   10.500   10.500"}));
    EXPECT_EQ(matching(lines, " cross section: "),
              (std::vector<std::string>{" cross section: temp. zonal sec. 10.50n jan 01 2001                   "}));
    EXPECT_EQ(matching(lines, "xsecij - tdepth,ilab,size ="),
              (std::vector<std::string>{"xsecij - tdepth,ilab,size = 1000.0  1  1.00"}));
    // The field runs 1.1 .. 82.1: contur's interval 5 is halved to 1.25
    // (64 colours), the range rounded to 2.5 (0 .. 82.5), the palette range
    // its middle -+ 32 intervals.
    EXPECT_EQ(matching(lines, "xsecij - qq,qlo,qhi = "),
              (std::vector<std::string>{"xsecij - qq,qlo,qhi =   1.2500E+00  1.2500E+00  8.1250E+01"}));
    EXPECT_EQ(conrng.amn, 0.0f);
    EXPECT_EQ(conrng.amx, 82.5f);

    // Labels on the panel: layer labels at 2/7 and 5/7 of the section for
    // layers 2 and 3 (layer 1 never), the title above.
    std::vector<std::string> t;
    for (const auto& e : plotfix::of_kind(ncar::Ev::text))
        if (e.size == -0.5f) t.push_back(e.text + "@" + std::to_string(int(e.x)));
    // Columns 47/7 and 107/7 round to 7 and 15: x = i + j = 12 and 20.
    EXPECT_EQ(t, (std::vector<std::string>{"2@12", "u@12", "2@20", "u@20"}));
}

// Ground colour 3 below the bottom, none above it; a bottom deeper than
// the panel gives ground only below the panel.
TEST_F(Xsecij, GroundBelowTheBottom) {
    draw(0);
    // Position n = 11 (x = 16): bottom 710 m, drawn at y = 290.
    EXPECT_EQ(plotfix::fill_at(16.0f, 250.0f), 3);
    EXPECT_EQ(plotfix::fill_at(16.0f, 20.0f), 3);
    EXPECT_NE(plotfix::fill_at(16.0f, 330.0f), 3);
    EXPECT_NE(plotfix::fill_at(16.0f, 900.0f), 3);
    // n = 1 (x = 6): bottom 610 m; n = 21 (x = 26): 810 m.
    EXPECT_EQ(plotfix::fill_at(6.2f, 370.0f), 3);
    EXPECT_NE(plotfix::fill_at(6.2f, 410.0f), 3);
    EXPECT_EQ(plotfix::fill_at(25.8f, 170.0f), 3);
    EXPECT_NE(plotfix::fill_at(25.8f, 210.0f), 3);

    for (int n = 1; n <= m; ++n) P(n, 4) = 2000.0f;
    draw(0);
    EXPECT_NE(plotfix::fill_at(16.0f, 5.0f), 3);
}

TEST_F(Xsecij, DepthLabels) {
    struct Case {
        float topsec, depth;
        std::vector<std::string> labels;
        std::vector<float> ys;
    };
    const Case cases[] = {
        {0, 1000, {" 200", " 400", " 600", " 800"}, {800, 600, 400, 200}},
        {100, 500, {"100", "200", "300", "400", "500"}, {500, 400, 300, 200, 100}},
        {0, 60, {"10", "20", "30", "40", "50"}, {50, 40, 30, 20, 10}},
        {0, 1.5f, {}, {}},  // shallow: the step is 1 and no label has y > 1
        {0, 5, {"1", "2", "3"}, {4, 3, 2}},
    };
    for (const Case& c : cases) {
        topsec = c.topsec;
        depth = c.depth;
        for (int n = 1; n <= m; ++n) P(n, 4) = 0.8f * c.depth;
        draw(0);
        std::vector<std::string> labels;
        std::vector<float> ys;
        for (const auto& e : plotfix::of_kind(ncar::Ev::text))
            if (e.centre == -1.0f) labels.push_back(e.text), ys.push_back(e.y);
        EXPECT_EQ(labels, c.labels) << c.topsec << " " << c.depth;
        EXPECT_EQ(ys, c.ys);
    }
}

// A negative palette: fill, colour bar and contour lines over it at 5 qq
// (100 colours) around the middle of the palette range, no interior
// interfaces and no layer labels.
TEST_F(Xsecij, LinesOverTheFill) {
    crlabl[1] = "2";
    crlabl[2] = "3";
    const auto lines = draw(-5);
    EXPECT_EQ(matching(lines, "xsecij - qq,qlo,qhi = "),
              (std::vector<std::string>{"xsecij - qq,qlo,qhi =   1.2500E+00 -2.1250E+01  1.0375E+02",
                                        "xsecij - qq,qlo,qhi =   6.2500E+00  3.7500E+00  7.8750E+01"}));
    EXPECT_EQ(matching(lines, "xsecij - interface: ").size(), 5u);
    const auto c = plotfix::of_kind(ncar::Ev::contour);
    ASSERT_FALSE(c.empty());
    for (const auto& e : c) {
        const float k = (e.value - 3.75f) / 6.25f;
        EXPECT_NEAR(k, std::round(k), 1e-3f) << e.value;
    }
    for (const auto& e : plotfix::of_kind(ncar::Ev::text)) EXPECT_NE(e.size, -0.5f) << e.text;
}

// Density isolines: levels from the density range; no interior interfaces.
TEST_F(Xsecij, Isolines) {
    crlabl[1] = "2";
    const auto lines = draw(2, 1, 0, 0.5f);
    const auto q = matching(lines, "xsecij - qq,qlo,qhi = ");
    ASSERT_EQ(q.size(), 2u);
    // Density 26.42 .. 27.98.
    EXPECT_EQ(q[1], "xsecij - qq,qlo,qhi =   5.0000E-01  2.6000E+01  2.8000E+01");
    EXPECT_EQ(matching(lines, "xsecij - interface: ").size(), 5u);
}

// A constant field with an automatic interval: a warning, no fill, colour
// bar or lines of the field, but interfaces, ground and axis are drawn and
// the counter moves on. Constant but for rounding counts as constant: an
// interval (halved for the palette's colours) below one step of 32-bit
// reals at the field's largest magnitude; a step or more draws the field.
// An anomaly is noise where its range lies within eight steps at the
// values it was taken from (a constant column's rounding, less its mean),
// at any interval; a wider one is drawn, at the deck's interval too.
TEST_F(Xsecij, ConstantField) {
    const float ulp = std::nextafter(35.0f, 64.0f) - 35.0f;
    const auto ramp = [ulp](int steps) {
        return [ulp, steps](int i, int) { return 35.0f + std::round(float(steps * (i - 1)) / 20.0f) * ulp; };
    };
    // An anomaly of values near 35: from lo to hi steps of 35, down the levels.
    const auto anomaly = [ulp](int lo, int hi) {
        return [ulp, lo, hi](int, int l) {
            return float(lo + int(std::lround(float((hi - lo) * (l - 1)) / 79.0f))) * ulp;
        };
    };
    const auto noise = [](int i, int l) { return float((i + l) % 5 - 2) * 1e-6f; };
    struct Case {
        const char* name;
        std::function<float(int, int)> value;  // uv(i, l)
        float reach, qqin;
        bool constant;
    } cases[] = {
        {"constant", [](int, int) { return 4.0f; }, 0.0f, 0.0f, true},
        {"20 steps: 1.25e-6 after halving", ramp(20), 0.0f, 0.0f, true},
        {"50 steps: 5e-6", ramp(50), 0.0f, 0.0f, false},
        {"noise of an anomaly of values near 35", noise, 35.0f, 0.0f, true},
        {"the same values drawn as they are", noise, 0.0f, 0.0f, false},
        {"anomaly of 8 steps of 35, the most constant columns leave", anomaly(-4, 4), 35.0f, 0.0f, true},
        {"the same at the deck's interval", anomaly(-4, 4), 35.0f, 0.1f, true},
        {"anomaly of 9 steps of 35", anomaly(-4, 5), 35.0f, 0.0f, false},
        {"anomaly of 20 steps of 35 (layers 8 steps apart)", anomaly(-9, 11), 35.0f, 0.0f, false},
        {"the same at the deck's interval", anomaly(-9, 11), 35.0f, 1e-5f, false},
    };
    for (const Case& c : cases) {
        for (int l = 1; l <= kuv; ++l)
            for (int i = 1; i <= iuv; ++i) uv[(i - 1) + std::size_t(l - 1) * iuv] = c.value(i, l);
        reach = c.reach;
        qlo = -8.0f * c.qqin, qhi = 8.0f * c.qqin;  // the deck's range of 16 colours around 0
        nquad = 0;
        const auto lines = draw(2, 4, c.qqin);
        EXPECT_EQ(nquad, 1);
        EXPECT_EQ(matching(lines, "warning - xsecij: field is constant").size(), c.constant ? 1u : 0u) << c.name;
        const auto q = matching(lines, "xsecij - qq,qlo,qhi = ");
        EXPECT_EQ(q.empty(), c.constant) << c.name;
        if (c.qqin == 1e-5f && !q.empty()) {
            EXPECT_EQ(q[0], "xsecij - qq,qlo,qhi =   1.0000E-05 -8.0000E-05  8.0000E-05") << c.name;
        }
        EXPECT_EQ(matching(lines, "xsecij - interface: ").size(), 5u);
        EXPECT_EQ(matching(lines, "xsecij - tdepth,ilab,size =").size(), 1u);
        bool field_fill = false;
        for (const auto& e : plotfix::of_kind(ncar::Ev::fill)) field_fill = field_fill || e.ival != 3;
        EXPECT_EQ(field_fill, !c.constant) << c.name;
        EXPECT_FALSE(plotfix::of_kind(ncar::Ev::fill).empty());  // the ground
        // The panel's perimeter, and the colour bar's where the field is drawn.
        EXPECT_EQ(plotfix::of_kind(ncar::Ev::perim).size() == 1u, c.constant) << c.name;
    }
}

TEST_F(Xsecij, OnePointSection) {
    section(4, 4, 7, 7);
    nquad = 1;
    const auto lines = draw(2, 4);
    EXPECT_EQ(lines, (std::vector<std::string>{" error xsecij  -- ia,ib,ja,jb =   4   4   7   7"}));
    EXPECT_EQ(nquad, 1);
    EXPECT_TRUE(ncar::events().empty());
}

// A meridional section, and the title of a section over a range.
TEST_F(Xsecij, MeridionalTitle) {
    section(9, 9, 2, 12);
    const auto lines = draw(2);
    EXPECT_EQ(matching(lines, "xsecij - ia,xlo = "),
              (std::vector<std::string>{"xsecij - ia,xlo =     9   10.500   10.500"}));
    EXPECT_EQ(matching(lines, " cross section: ").at(0).substr(0, 40), " cross section: temp. merid.sec. 10.50e ");
}

}  // namespace
