// The cell plot program's build of the track overlay: the older grammar
// (no marker-colour lines, no edge margins, fixed text size in the current
// text colour, only three settings read), chosen at run time.
#include "plotfix.h"
#include "tracks.h"

namespace {

class CellBuildTracks : public testing::Test {
protected:
    void SetUp() override {
        plotfix::open_workstation();
        cellplot_build = true;
        lon.alloc(idm, jdm);
        lat.alloc(idm, jdm);
        for (int j = 1; j <= jdm; ++j)
            for (int i = 1; i <= idm; ++i) lon(i, j) = float(i), lat(i, j) = float(j);
        ncar::set(0.1f, 0.9f, 0.1f, 0.9f, 1.0f, float(idm), 1.0f, float(jdm), 1);
    }
    void TearDown() override {
        ncar::record_stop();
        cellplot_build = false;
        for (const char* s : {"TRACKS_TXTSIZE", "TRACKS_TXCOLOR", "TRACKS_XEDGE", "TRACKS_PMCOLOR"}) unsetenv(s);
    }
    std::vector<ncar::Event> draw(const std::string& text) {
        path = plotfix::write_file("track.txt", text);
        plotfix::Log log;
        ncar::record_start();
        tracks(lon.data(), lat.data(), idm, jdm, true, tracks_read(path));
        ncar::record_stop();
        lines = log.lines();
        return ncar::events();
    }
    const int idm = 10, jdm = 8;
    rt::Array2<float> lon, lat;
    std::vector<std::string> lines;
    std::string path;
};

TEST_F(CellBuildTracks, OlderGrammar) {
    setenv("TRACKS_TXTSIZE", "not read", 1);
    setenv("TRACKS_TXCOLOR", "not read", 1);
    setenv("TRACKS_XEDGE", "not read", 1);
    setenv("TRACKS_PMCOLOR", "4", 1);
    ncar::set_text_colour(6);
    const auto ev = draw("1 1\n\n***label\n10 8\n\n0 3\n");
    EXPECT_TRUE(lines.empty()) << lines.at(0);  // no text-size line
    std::vector<const ncar::Event*> k, t;
    for (const auto& e : ev) {
        if (e.kind == ncar::Ev::marker) k.push_back(&e);
        if (e.kind == ncar::Ev::text) t.push_back(&e);
    }
    // The edge point is kept (no margins), x = 0 is still dropped.
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[0]->xs[0], 1.0f);
    EXPECT_EQ(k[0]->colour, 4);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0]->text, "label");
    EXPECT_EQ(t[0]->size, -0.8f);
    EXPECT_EQ(t[0]->colour, 6);  // the current text colour
}

// ">+>" is no separator here: read as a data line, it ends the run with
// the I/O layer's report.
TEST_F(CellBuildTracks, MarkerColourLineIsADataLine) {
    path = plotfix::write_file("track.txt", ">+> 7\n\n5 5\n");
    const auto c = plotfix::run_child([&] { tracks(lon.data(), lat.data(), idm, jdm, true, tracks_read(path)); });
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.log.find("cannot read a position"), std::string::npos) << c.log;
}

}  // namespace
