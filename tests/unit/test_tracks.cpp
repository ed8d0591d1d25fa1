// Track files over a map panel: a table of small files against the
// primitives drawn (through the recording layer), the settings from the
// environment and their checks, and positions given in longitude and
// latitude.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <ncarg/ncargC.h>

#include "plotfix.h"
#include "rt/array.h"
#include "tracks.h"

using plotfix::Log;

namespace {

const char* const settings[] = {"TRACKS_XEDGE",   "TRACKS_YEDGE",   "TRACKS_PLTHICK", "TRACKS_PLCOLOR",
                                "TRACKS_PMCOLOR", "TRACKS_TXCOLOR", "TRACKS_TXTSIZE"};

class Tracks : public testing::Test {
protected:
    void SetUp() override {
        plotfix::open_workstation();
        for (const char* s : settings) unsetenv(s);
        lon.alloc(idm, jdm);
        lat.alloc(idm, jdm);
        for (int j = 1; j <= jdm; ++j)
            for (int i = 1; i <= idm; ++i) {
                lon(i, j) = -40.0f + 1.5f * float(i - 1);
                lat(i, j) = 5.0f + 1.0f * float(j - 1);
            }
        ncar::set(0.1f, 0.9f, 0.1f, 0.9f, 1.0f, float(idm), 1.0f, float(jdm), 1);
    }
    void TearDown() override {
        ncar::record_stop();
        for (const char* s : settings) unsetenv(s);
    }

    // Draws the file and returns the primitives: "M x,y c" pen move, "D x,y c"
    // pen draw, "K type x,y c" marker, "T text x,y c size" text; c is the
    // colour index in force.
    std::vector<std::string> draw(const std::string& text, bool lxy = true) {
        const std::string path = plotfix::write_file("track.txt", text);
        Log log;
        ncar::record_start();
        tracks(lon.data(), lat.data(), idm, jdm, lxy, tracks_read(path));
        ncar::record_stop();
        lines = log.lines();
        std::vector<std::string> out;
        char b[200];
        for (const auto& e : ncar::events()) {
            switch (e.kind) {
            case ncar::Ev::move:
            case ncar::Ev::draw:
                std::snprintf(b, sizeof b, "%c %g,%g %d", e.kind == ncar::Ev::move ? 'M' : 'D', e.x, e.y, e.colour);
                break;
            case ncar::Ev::marker:
                std::snprintf(b, sizeof b, "K %d %g,%g %d", e.ival, e.xs.at(0), e.ys.at(0), e.colour);
                break;
            case ncar::Ev::text:
                std::snprintf(b, sizeof b, "T %s %g,%g %d %g", e.text.c_str(), e.x, e.y, e.colour, e.size);
                break;
            default:
                continue;
            }
            out.push_back(b);
        }
        return out;
    }

    // A periodic globe, 5 degrees apart, drawn as a map panel draws it:
    // columns 1 to idm-1 across the window.
    void globe() {
        idm = 72;
        jdm = 15;
        lon.alloc(idm, jdm);
        lat.alloc(idm, jdm);
        for (int j = 1; j <= jdm; ++j)
            for (int i = 1; i <= idm; ++i) {
                lon(i, j) = 2.5f + 5.0f * float(i - 1);
                lat(i, j) = -35.0f + 5.0f * float(j - 1);
            }
        ncar::set(0.1f, 0.9f, 0.1f, 0.9f, 1.0f, float(idm - 1), 1.0f, float(jdm - 1), 1);
    }

    int idm = 20, jdm = 15;
    rt::Array2<float> lon, lat;
    std::vector<std::string> lines;
};

struct Case {
    const char* name;
    const char* file;
    std::vector<std::string> drawn;
};

TEST_F(Tracks, FilesAgainstPrimitives) {
    const Case cases[] = {
        {"single point, end of file as separator", "5 6\n", {"K 3 5,6 1", "K 4 5,6 1"}},
        {"text", "*** Station A  \n5 6\n\n", {"T  Station A 5,6 1 -0.8"}},
        {"text separator before two points: a line", "***A\n5 6\n7 8\n", {"M 5,6 1", "D 7,8 1"}},
        {"line colour before one point: its text", "+++5\n5 6\n#\n", {"T 5 5,6 1 -0.8"}},
        {"line colour", "+++ 5\n2 3\n4 5\n6 7\n", {"M 2,3 5", "D 4,5 5", "D 6,7 5"}},
        {"marker type", ">>> 2\n5 6\n", {"K 2 5,6 1"}},
        {"marker colour stays", ">+> 7\n\n5 6\n\n8 9\n>>>5\n3 3\n",
         {"K 3 5,6 7", "K 4 5,6 7", "K 3 8,9 7", "K 4 8,9 7", "K 5 3,3 7"}},
        {"comment lines separate", "# a\n2 2\n# b\n3 3\n4 4\n", {"K 3 2,2 1", "K 4 2,2 1", "M 3,3 1", "D 4,4 1"}},
        {"third point in the margin: a new run after it", "+++3\n2 2\n3 3\n19.5 3\n5 5\n6 6\n7 7\n",
         {"M 2,2 3", "D 3,3 3", "M 5,5 1", "D 6,6 1", "D 7,7 1"}},
        {"single point left after a dropped one", "2 2\n3 3\n0.5 4\n5 5\n",
         {"M 2,2 1", "D 3,3 1", "K 3 5,5 1", "K 4 5,5 1"}},
        {"first point in the margin: the next starts the run", "\n1 5\n3 3\n4 4\n", {"M 3,3 1", "D 4,4 1"}},
        {"second point dropped: the run is abandoned", "2 2\n3 14.5\n4 4\n5 5\n", {"M 2,2 1", "M 4,4 1", "D 5,5 1"}},
        {"x = 0 and edges", "0 5\n\n5 1\n\n5 14\n\n19 5\n\n", {}},
        {"numbers followed by text", "5 6 first station\n", {"K 3 5,6 1", "K 4 5,6 1"}},
        {"a line of tabs separates", "2 2\n3 3\n\t \t\n5 5\n", {"M 2,2 1", "D 3,3 1", "K 3 5,5 1", "K 4 5,5 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(draw(c.file), c.drawn);
        EXPECT_EQ(lines.at(0), " txtsize =  -0.8");
    }
}

// Out-of-range colours and marker types get the defaults with a warning.
TEST_F(Tracks, RangesGetDefaults) {
    setenv("TRACKS_PLCOLOR", "4", 1);
    EXPECT_EQ(draw("+++ 300\n2 2\n3 3\n>>> 9\n5 5\n>+> -1\n\n6 6\n"),
              (std::vector<std::string>{"M 2,2 4", "D 3,3 4", "K 3 5,5 1", "K 4 5,5 1", "K 3 6,6 1", "K 4 6,6 1"}));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "warning - track line colour index 300 outside 0 to 255, using 4");
    // The marker colour line is read as the separator after the point.
    EXPECT_EQ(lines[2], "warning - track marker colour index -1 outside 0 to 255, using 1");
    EXPECT_EQ(lines[3], "warning - track marker type 9 outside 1 to 5, drawn as the default pair");

    setenv("TRACKS_PMCOLOR", "999", 1);
    draw("5 5\n");
    EXPECT_EQ(lines.at(0), "warning - TRACKS_PMCOLOR colour index 999 outside 0 to 255, using 1");
}

// Settings from the environment: colours, text size, margins; blank
// values keep the defaults.
TEST_F(Tracks, Settings) {
    setenv("TRACKS_PLCOLOR", "6", 1);
    setenv("TRACKS_PMCOLOR", " 9 ", 1);
    setenv("TRACKS_TXCOLOR", "2", 1);
    setenv("TRACKS_TXTSIZE", "-1.25", 1);
    setenv("TRACKS_PLTHICK", "   ", 1);
    EXPECT_EQ(draw("2 2\n3 3\n\n4 4\n***x\n6 6\n"),
              (std::vector<std::string>{"M 2,2 6", "D 3,3 6", "K 3 4,4 9", "K 4 4,4 9", "T x 6,6 2 -1.25"}));
    EXPECT_EQ(lines.at(0), " txtsize =  -1.25");

    for (const char* s : settings) unsetenv(s);
    setenv("TRACKS_XEDGE", "0", 1);
    setenv("TRACKS_YEDGE", "3", 1);
    EXPECT_EQ(draw("0.01 5\n\n0 5\n\n5 3\n\n5 4\n\n5 12\n"),
              (std::vector<std::string>{"K 3 0.01,5 1", "K 4 0.01,5 1", "K 3 5,4 1", "K 4 5,4 1"}));
}

TEST_F(Tracks, UnreadableSettingStops) {
    const std::string path = plotfix::write_file("track.txt", "5 5\n");
    for (const char* name : {"TRACKS_PLCOLOR", "TRACKS_TXTSIZE", "TRACKS_XEDGE"}) {
        SCOPED_TRACE(name);
        setenv(name, "blue", 1);
        const auto c = plotfix::run_child([&] { tracks(lon.data(), lat.data(), idm, jdm, true, tracks_read(path)); });
        EXPECT_EQ(c.status, 1);
        EXPECT_NE(c.log.find(std::string("error in tracks - cannot read ") + name + " = blue"), std::string::npos)
            << c.log;
        unsetenv(name);
    }
}

// The file is read once: what it held is drawn again after it is gone. A
// marker or colour line whose number cannot be read stops the read.
TEST_F(Tracks, ReadOnceAndChecked) {
    const std::string path = plotfix::write_file("track.txt", "+++4\n2 2\n3 3\n\n>>>2\n5 5\n");
    const TrackFile file = tracks_read(path);
    std::remove(path.c_str());
    for (int pass = 0; pass < 2; ++pass) {
        ncar::record_start();
        {
            Log log;
            tracks(lon.data(), lat.data(), idm, jdm, true, file);
            log.lines();
        }
        ncar::record_stop();
        int drawn = 0;
        for (const auto& e : ncar::events()) drawn += e.kind == ncar::Ev::draw || e.kind == ncar::Ev::marker;
        EXPECT_EQ(drawn, 2);
    }
    for (const char* text : {">>>two\n5 5\n", "+++red\n2 2\n3 3\n", ">+>blue\n5 5\n", "+++\n\n5 5\n"}) {
        SCOPED_TRACE(text);
        const std::string bad = plotfix::write_file("track.txt", text);
        const auto c = plotfix::run_child([&] { tracks_read(bad); });
        EXPECT_EQ(c.status, 1);
        EXPECT_NE(c.log.find("error - track file " + bad + ": cannot read the number in"), std::string::npos) << c.log;
    }
}

// Longitude and latitude located on the grid; off the grid is dropped.
TEST_F(Tracks, LongitudeLatitude) {
    const auto d = draw("-34 10\n-31 12.5\n\n-10 60\n", false);
    ASSERT_EQ(d.size(), 2u);
    float x = 0, y = 0;
    const auto& ev = ncar::events();
    for (const auto& e : ev)
        if (e.kind == ncar::Ev::move) x = e.x, y = e.y;
    EXPECT_NEAR(x, 5.0f, 0.002f);
    EXPECT_NEAR(y, 6.0f, 0.002f);
    EXPECT_EQ(d[1].substr(0, 2), "D ");
}

// A track across the periodic seam is drawn to the map's edge and on from
// the other edge, in both directions and in both kinds of position; a
// track within the map is joined as it is.
TEST_F(Tracks, AcrossThePeriodicSeam) {
    globe();
    auto near = [](const std::vector<std::string>& got, const std::vector<std::string>& want) {
        ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
        for (std::size_t k = 0; k < got.size(); ++k) {
            float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            char c0 = 0, c1 = 0;
            ASSERT_EQ(std::sscanf(got[k].c_str(), "%c %g,%g", &c0, &x0, &y0), 3);
            ASSERT_EQ(std::sscanf(want[k].c_str(), "%c %g,%g", &c1, &x1, &y1), 3);
            EXPECT_EQ(c0, c1) << k;
            EXPECT_NEAR(x0, x1, 0.01f) << k;
            EXPECT_NEAR(y0, y1, 0.01f) << k;
        }
    };
    // Eastward over 360: 340, 350 | 10, 20 at 10N (x 68.5, 70.5, 2.5, 4.5).
    near(draw("340 10\n350 10\n10 10\n20 10\n", false),
         {"M 68.5,10", "D 70.5,10", "D 71,10", "M 1,10", "D 2.5,10", "D 4.5,10"});
    // Westward, climbing: from x 3 (y 5) to x 69 (y 9) across the seam, 6
    // columns apart: the edges are 2 columns from the first point, 4 from
    // the unwrapped second.
    near(draw("3 5\n69 9\n", true), {"M 3,5", "D 1,6.333", "M 71,7.667", "D 69,9"});
    // Less than half the grid apart: within the map.
    near(draw("10 5\n45 9\n", true), {"M 10,5", "D 45,9"});
}

// xy2lonlat: bilinear in the cell, limited to the grid; a cell across
// the 180-degree seam interpolates in place.
TEST(Xy2lonlat, BilinearAndSeam) {
    const int idm = 4, jdm = 3;
    rt::Array2<float> lon(idm, jdm), lat(idm, jdm);
    const float cols[4] = {170, 175, -175, -170};
    for (int j = 1; j <= jdm; ++j)
        for (int i = 1; i <= idm; ++i) lon(i, j) = cols[i - 1], lat(i, j) = 10.0f * float(j) + float(i);
    struct Case {
        float x, y, lon, lat;
    };
    const Case cases[] = {
        {1.5f, 1.5f, 172.5f, 16.5f},  // inside a cell
        {2.5f, 2.0f, 180.0f, 22.5f},  // across the seam
        {2.0f, 1.0f, 175.0f, 12.0f},  // a grid point
        {0.2f, 1.0f, 170.0f - 4.0f, 10.2f},  // before the first column: the first cell extended
        {4.0f, 3.0f, -170.0f, 34.0f},  // the last point
    };
    for (const Case& c : cases) {
        float xl = 0, yl = 0;
        xy2lonlat(lon.data(), lat.data(), idm, jdm, c.x, c.y, xl, yl);
        EXPECT_NEAR(xl, c.lon, 1e-4f) << c.x << "," << c.y;
        EXPECT_NEAR(yl, c.lat, 1e-4f) << c.x << "," << c.y;
    }
}

// Over a map projection: grid positions become longitude and latitude,
// every position is mapped with the projection, points the projection
// cannot show are dropped like points off the map, there are no margins.
TEST_F(Tracks, OverAMapProjection) {
    auto cell = [&](const std::string& text, bool lxy) {
        const std::string path = plotfix::write_file("track.txt", text);
        Log log;
        ncar::record_start();
        tracks_cell(lon.data(), lat.data(), idm, jdm, lxy, tracks_read(path));
        ncar::record_stop();
        log.lines();
        std::vector<ncar::Event> out;
        for (const auto& e : ncar::events())
            if (e.kind == ncar::Ev::move || e.kind == ncar::Ev::draw || e.kind == ncar::Ev::marker) out.push_back(e);
        return out;
    };
    auto mapped = [](float la, float lo) {
        float u = 0, v = 0;
        c_maptra(la, lo, &u, &v);
        return std::pair{u, v};
    };
    float pl[2] = {0, 0};
    c_maproj(const_cast<char*>("CE"), 0.0f, 0.0f, 0.0f);
    c_mapset(const_cast<char*>("MA"), pl, pl, pl, pl);
    c_mapint();
    // Grid coordinates, the edge points included (no margins).
    auto ev = cell("1 1\n3.5 2\n20 15\n", true);
    ASSERT_EQ(ev.size(), 3u);
    const auto p0 = mapped(5.0f, -40.0f), p1 = mapped(6.0f, -36.25f), p2 = mapped(19.0f, -11.5f);
    EXPECT_EQ(ev[0].kind, ncar::Ev::move);
    EXPECT_FLOAT_EQ(ev[0].x, p0.first);
    EXPECT_FLOAT_EQ(ev[0].y, p0.second);
    EXPECT_NEAR(ev[1].x, p1.first, 1e-4f);
    EXPECT_NEAR(ev[1].y, p1.second, 1e-4f);
    EXPECT_NEAR(ev[2].x, p2.first, 1e-4f);

    // An orthographic view of one hemisphere: a point on the far side is
    // dropped; the polyline ends there and a new run starts after it.
    c_maproj(const_cast<char*>("OR"), 0.0f, 0.0f, 0.0f);
    c_mapset(const_cast<char*>("MA"), pl, pl, pl, pl);
    c_mapint();
    ev = cell("10 0\n20 5\n170 10\n30 10\n40 15\n\n-150 0\n", false);
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].kind, ncar::Ev::move);
    EXPECT_EQ(ev[1].kind, ncar::Ev::draw);
    EXPECT_EQ(ev[2].kind, ncar::Ev::move);
    EXPECT_NEAR(ev[2].x, mapped(10.0f, 30.0f).first, 1e-5f);
    EXPECT_EQ(ev[3].kind, ncar::Ev::draw);
    ncar::set(0.1f, 0.9f, 0.1f, 0.9f, 1.0f, float(idm), 1.0f, float(jdm), 1);
}

}  // namespace
