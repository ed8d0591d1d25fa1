// The map border: grid-line ranges and spacing codes, longitudes made
// continuous, broken and shifted jumps, the polar meridians, the two land
// layers and the coastline.
#include <algorithm>
#include <string>
#include <vector>

#include "bord.h"
#include "mod_plot.h"
#include "plotfix.h"
#include "rt/fortran.h"

using plotfix::Log;

namespace {

class Bord : public testing::Test {
protected:
    void SetUp() override {
        plotfix::start_with_palette(2);
        bordplt_reset();
    }
    void TearDown() override { ncar::record_stop(); }

    // ni by nj points, latitudes lat0 + dlat*(j-1), longitudes lon0 +
    // dlon*(i-1); land (coast 0, depth 0) where land(i, j) says.
    template <class Land>
    void grid(int ni, int nj, float lon0, float dlon, float lat0, float dlat, Land land) {
        plotfix::subdomain(ni, nj);
        using namespace mod_plot;
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                plon(i, j) = lon0 + dlon * float(i - 1);
                plat(i, j) = lat0 + dlat * float(j - 1);
                const bool l = land(i, j);
                coast(i, j) = l ? 0.0f : 1.0f;
                depths(i, j) = l ? 0.0f : 50.0f;
            }
    }

    std::vector<std::string> border(int lalogr) {
        ncar::set(0.1f, 0.9f, 0.1f, 0.9f, 1.0f, float(mod_plot::ii1), 1.0f, float(mod_plot::jj1), 1);
        Log log;
        ncar::record_start();
        bordplt(lalogr);
        ncar::record_stop();
        return log.lines();
    }
};

TEST_F(Bord, RangesAndSpacingCodes) {
    // Land everywhere: latitudes 5..47 give 0..60 with lalogr 10.
    auto all = [](int, int) { return true; };
    grid(8, 43, 100, 2, 5, 1, all);
    auto lines = border(10);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "bordplt - qlatlo,qlathi,qlatlon =       0.00     60.00     10.00");
    EXPECT_EQ(lines[1], "bordplt - qlonlo,qlonhi,qlatlon =      90.00    120.00     10.00");
    // Parallels and meridians drawn as lines without labels.
    std::vector<float> levels;
    for (const auto& e : plotfix::of_kind(ncar::Ev::contour)) levels.push_back(e.value);
    for (float v : {10.0f, 20.0f, 30.0f, 40.0f, 110.0f})
        EXPECT_NE(std::find(levels.begin(), levels.end(), v), levels.end()) << v;

    struct Case {
        int lalogr;
        const char* lat;
    } cases[] = {{1050, "bordplt - qlatlo,qlathi,qlatlon =       4.50     47.50      0.50"},
                 {-5, "bordplt - qlatlo,qlathi,qlatlon =       0.00     50.00      5.00"},
                 {1025, "bordplt - qlatlo,qlathi,qlatlon =       4.75     47.25      0.25"}};
    for (const auto& c : cases) {
        bordplt_reset();
        lines = border(c.lalogr);
        EXPECT_EQ(lines.at(0), c.lat) << c.lalogr;
    }
    // Later calls use the first call's fields whatever they pass.
    lines = border(10);
    EXPECT_TRUE(lines.empty());
}

TEST_F(Bord, NoGridForSpacingZero) {
    auto all = [](int, int) { return true; };
    for (int lalogr : {0, 1000, -1000}) {
        bordplt_reset();
        grid(8, 10, 100, 1, 5, 1, all);
        const auto lines = border(lalogr);
        ASSERT_EQ(lines.size(), 1u) << lalogr;
        EXPECT_EQ(lines[0], "bordplt - no grid over land");
        // Only the coastline level 0.5 is drawn as a line.
        for (const auto& e : plotfix::of_kind(ncar::Ev::contour)) EXPECT_EQ(e.value, 0.5f) << lalogr;
    }
}

TEST_F(Bord, GridOverLandOnlyOrEverywhere) {
    auto west = [](int i, int) { return i <= 3; };
    grid(10, 6, 100, 1, 10, 1, west);
    border(5);
    const auto& lat = bordplt_landlat();
    EXPECT_EQ(lat(2, 3), 12.0f);
    EXPECT_EQ(lat(7, 3), rt::flag);
    bordplt_reset();
    border(-5);
    EXPECT_EQ(bordplt_landlat()(7, 3), 12.0f);
}

TEST_F(Bord, LongitudesContinuousAndJumps) {
    auto all = [](int, int) { return true; };
    grid(4, 3, 0, 0, 0, 1, all);
    auto& plon = mod_plot::plon;
    // Row 1: 170, 175, 180, -175 -> 185.
    const float r1[4] = {170, 175, 180, -175};
    // Row 2: 0, 355 is joined by the continuity step (qlatlon 10).
    const float r2[4] = {0, 355, 0, 355};
    for (int i = 1; i <= 4; ++i) {
        plon(i, 1) = r1[i - 1];
        plon(i, 2) = r2[i - 1];
        plon(i, 3) = 10.0f * float(i);
    }
    border(10);
    const auto& lon = bordplt_landlon();
    EXPECT_EQ(lon(4, 1), 185.0f);
    EXPECT_EQ(lon(2, 2), -5.0f);
    EXPECT_EQ(lon(3, 2), 0.0f);

    // A spacing of 175 degrees leaves jumps of 352 to the line test: the
    // first breaks the line, the second is shifted by 360.
    bordplt_reset();
    const float r3[4] = {0, 352, 0, 352};
    for (int i = 1; i <= 4; ++i) plon(i, 2) = r3[i - 1];
    border(175);
    const auto& lon2 = bordplt_landlon();
    EXPECT_EQ(lon2(1, 2), 0.0f);
    EXPECT_EQ(lon2(2, 2), rt::flag);
    EXPECT_EQ(lon2(3, 2), 360.0f);
    EXPECT_EQ(lon2(4, 2), 352.0f);
}

TEST_F(Bord, PolarMeridians) {
    auto all = [](int, int) { return true; };
    grid(4, 2, 0, 0, 88, 0, all);
    auto& plon = mod_plot::plon;
    plon(1, 1) = 93;
    plon(2, 1) = 92;
    plon(3, 1) = 178;
    plon(4, 1) = 179;
    for (int i = 1; i <= 4; ++i) plon(i, 2) = plon(i, 1);
    border(5);
    const auto& lon = bordplt_landlon();
    EXPECT_EQ(lon(1, 1), rt::flag);
    EXPECT_EQ(lon(2, 1), rt::flag);
    EXPECT_EQ(lon(3, 1), 178.0f);
    EXPECT_EQ(lon(4, 1), 179.0f);
}

TEST_F(Bord, LandLayersAndCoastline) {
    // Model land (depth 0) at i <= 4, coast-mask land only at i <= 2.
    auto land = [](int i, int) { return i <= 4; };
    grid(12, 8, 100, 1, 10, 1, land);
    for (int j = 1; j <= 8; ++j)
        for (int i = 3; i <= 4; ++i) mod_plot::coast(i, j) = 1.0f;
    border(0);
    EXPECT_EQ(plotfix::fill_at(1.5f, 4.0f), 3);   // coast-mask land over model land
    EXPECT_EQ(plotfix::fill_at(3.2f, 4.0f), 2);   // model land only
    EXPECT_EQ(plotfix::fill_at(9.0f, 4.0f), -1);  // sea
    bool coastline = false;
    for (const auto& e : plotfix::of_kind(ncar::Ev::contour)) coastline = coastline || e.value == 0.5f;
    EXPECT_TRUE(coastline);

    // Masks that agree: no model-land layer at all.
    bordplt_reset();
    grid(12, 8, 100, 1, 10, 1, land);
    border(0);
    for (const auto& e : plotfix::of_kind(ncar::Ev::fill)) EXPECT_NE(e.ival, 2);
    EXPECT_EQ(plotfix::fill_at(1.5f, 4.0f), 3);
}

}  // namespace

// A layer drawn again in a place where it was drawn before is its first
// drawing's GKS calls sent again: the metafile is byte for byte the one that
// drawing every panel anew gives (drawn anew while calls are recorded).
// Panels: place A, place B, A again (a fill between, in another fill colour,
// which the layer does not read), B with another line colour (the tape of B
// does not fit: drawn anew), then A and B in a second frame.
TEST_F(Bord, TapedLayerGivesTheSameMetafile) {
    auto land = [](int i, int j) { return i <= 4 || (j >= 6 && i >= 9); };
    grid(14, 10, 100, 1, 10, 1, land);
    // Each run is a child process that opens the workstation anew (NCAR
    // Graphics keeps the scratch metafile's name) and writes the metafile
    // from its start; its log line tells the number of tapes.
    const std::string path = std::getenv("NCARG_GKS_OUTPUT");
    auto metafile = [&](bool anew, int& tapes) {
        const auto child = plotfix::run_child([&] {
            ncar::close_graphics_guarded();
            plotfix::start_with_palette(2);
            bordplt_reset();
            if (anew) ncar::record_start();
            const float x1 = float(mod_plot::ii1), y1 = float(mod_plot::jj1);
            auto panel = [&](float vl, float vb) {
                ncar::set(vl, vl + 0.4f, vb, vb + 0.3f, 1.0f, x1, 1.0f, y1, 1);
                bordplt(5);
            };
            const float square_x[4] = {2, 6, 6, 2}, square_y[4] = {2, 2, 6, 6};
            for (int frame = 0; frame < 2; ++frame) {
                panel(0.05f, 0.6f);
                panel(0.55f, 0.1f);
                ncar::set(0.05f, 0.45f, 0.6f, 0.9f, 1.0f, x1, 1.0f, y1, 1);
                ncar::set_fill_colour(frame + 4);
                ncar::fill_area(4, square_x, square_y);
                panel(0.05f, 0.6f);
                ncar::set_line_colour(frame + 2);
                panel(0.55f, 0.1f);
                ncar::set_line_colour(1);
                ncar::frame();
            }
            ncar::record_stop();
            std::printf("tapes %d\n", bordplt_tapes());
            ncar::close_graphics_guarded();
        });
        EXPECT_EQ(child.status, 0);
        const auto at = child.log.rfind("tapes ");
        tapes = at == std::string::npos ? -1 : std::atoi(child.log.c_str() + at + 6);
        return plotfix::slurp(path);
    };
    int tapes_anew = -1, tapes = -1;
    const std::string anew = metafile(true, tapes_anew);
    const std::string taped = metafile(false, tapes);
    EXPECT_EQ(tapes_anew, 0);
    // A, B, B in line colour 2, B in line colour 3: the other panels are played.
    EXPECT_EQ(tapes, 4);
    ASSERT_GT(anew.size(), 1000u);
    EXPECT_TRUE(anew == taped) << "metafiles differ: " << anew.size() << " and " << taped.size() << " bytes";
}
