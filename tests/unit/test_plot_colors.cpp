// The colour table: fixed entries, palettes added once with their black
// separators, the palette file, the table-full stop, and the palette sizes.
#include <cmath>
#include <string>
#include <tuple>


#include "plotfix.h"
#include "rt/fmt.h"
#include "rt/freefmt.h"

using plotfix::Log;

namespace {

// Checks how selecting a palette fills the 256-entry colour table, what is logged, and which
// faults end the program. Each fixture test starts from a reset table and a running recorder,
// selects palettes through one helper, then compares the returned log lines, the bookkeeping in
// colopt and the recorded colour definitions. Stops are run in a child process so that the exit
// status and output can be examined. The table and the PALETTE variable are shared state, so a
// test that selects several palettes from a fresh table has to reset in between. The tests without
// the fixture cover counting palette sizes.
class Colors : public testing::Test {
protected:
    // PALETTE is removed as well as the colours, because a value from the user's environment or
    // from an earlier test would otherwise decide what palette 20 reads.
    void SetUp() override {
        plotfix::open_workstation();
        plotfix::reset_colours();
        unsetenv("PALETTE");
        ncar::record_start();
    }
    void TearDown() override { ncar::record_stop(); }

    std::vector<std::string> select(int ipalet, int gray = 0) {
        Log log;
        colors(gray, ipalet);
        return log.lines();
    }
};

TEST_F(Colors, FirstCallWithSstPalette) {
    const auto lines = select(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "     defining earth color table: entries    2 --    3");
    EXPECT_EQ(lines[1], "       defining sst color table: entries    6 --   69");
    // Row 1 of ibase is the index just before the palette's first colour and row 2 is its last
    // index, so their difference is the palette's size: 69 - 5 = 64.
    EXPECT_EQ(colopt.ibase(1, 2), 5);
    EXPECT_EQ(colopt.ibase(2, 2), 69);
    // After the entries up to 4 come a black separator at 5, 64 colours at 6 to 69 and a closing
    // black at 70. A first palette of n colours therefore leaves nbase at 6 + n.
    EXPECT_EQ(colopt.nbase, 70);

    const auto t = plotfix::colour_table();
    auto is = [&](int i, float r, float g, float b) {
        EXPECT_FLOAT_EQ(t[i].r, r) << i;
        EXPECT_FLOAT_EQ(t[i].g, g) << i;
        EXPECT_FLOAT_EQ(t[i].b, b) << i;
    };
    is(0, 1, 1, 1);
    is(1, 0, 0, 0);
    is(2, 1.0f, 0.9f, 0.7f);
    is(3, 0.75f, 0.625f, 0.5f);
    is(4, 0.8f, 0.8f, 0.8f);
    is(5, 0, 0, 0);
    // With 5 as the base, row j of the palette is entry 5 + j, so row 26 is looked up at 31 and
    // row 64 at 69.
    is(6, 24 / 32.f, 1 / 32.f, 30 / 32.f);  // sst row 1
    is(10, 1 / 32.f, 1 / 32.f, 30 / 32.f);  // row 5
    is(31, 1 / 32.f, 30 / 32.f, 30 / 32.f); // row 26
    is(68, 13 / 32.f, 1 / 32.f, 1 / 32.f);  // row 63
    is(69, 1 / 32.f, 1 / 32.f, 1 / 32.f);   // row 64
    is(70, 0, 0, 0);
    EXPECT_FLOAT_EQ(t[71].r, -1);  // nothing beyond

    // Selecting it again only logs it and adds the two black entries.
    ncar::record_clear();
    const auto again = select(2);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], "       existing sst color table: entries    6 --   69");
    // The colours are shared but the separators are not: 70 + 2 = 72. Repeated selections thus
    // still use up the table, which matters for the room left for later palettes.
    EXPECT_EQ(colopt.nbase, 72);
    const auto defs = plotfix::of_kind(ncar::Ev::colour);
    ASSERT_EQ(defs.size(), 2u);
    EXPECT_EQ(defs[0].ival, 71);
    EXPECT_EQ(defs[1].ival, 72);
}

TEST_F(Colors, GrayOptionAndPaletteOne) {
    select(1, 1);
    // Palette 1 takes its size from the gray option: one colour for 1, three for 2 and two for 0.
    // The same option changes the earth colours at entries 2 and 3.
    EXPECT_EQ(colopt.ibase(2, 1) - colopt.ibase(1, 1), 1);
    auto t = plotfix::colour_table();
    EXPECT_FLOAT_EQ(t[2].r, 0.6f);
    EXPECT_FLOAT_EQ(t[3].r, 0.4f);
    EXPECT_FLOAT_EQ(t[6].g, 0.8f);

    // Table and recorder are cleared together, so that definitions recorded for the previous
    // option cannot pass for those of the next one.
    plotfix::reset_colours();
    ncar::record_clear();
    const auto lines = select(1, 2);
    EXPECT_EQ(lines.back(), "      defining gray color table: entries    6 --    8");
    EXPECT_EQ(colopt.ibase(2, 1) - colopt.ibase(1, 1), 3);
    t = plotfix::colour_table();
    EXPECT_FLOAT_EQ(t[6].b, 0.8f);
    EXPECT_FLOAT_EQ(t[7].r, -1);  // reserved, never defined
    EXPECT_FLOAT_EQ(t[8].r, -1);
    EXPECT_FLOAT_EQ(t[9].r, 0);   // the closing black entry

    plotfix::reset_colours();
    ncar::record_clear();
    select(1, 0);
    EXPECT_EQ(colopt.ibase(2, 1) - colopt.ibase(1, 1), 2);
    t = plotfix::colour_table();
    EXPECT_FLOAT_EQ(t[6].g, 1.0f);
    EXPECT_FLOAT_EQ(t[7].b, 0.5f);
}

TEST_F(Colors, PaletteZeroUsesColumn99) {
    const auto lines = select(0);
    EXPECT_EQ(lines.back(), "    defining rgbcmy color table: entries    6 --   11");
    EXPECT_EQ(colopt.ibase(1, 99), 5);
    EXPECT_EQ(colopt.ibase(2, 99), 11);
    // No ordinary column may be touched by palette 0; a nonzero base here would make a later
    // selection look like one already in the table.
    for (int p = 1; p <= 20; ++p) EXPECT_EQ(colopt.ibase(1, p), 0);

    // The cell plot build defines no colours for palette 0.
    plotfix::reset_colours();
    // The flag is global and is put back straight after the call, before the checks, so that later
    // selections of palette 0 define their colours again.
    cellplot_build = true;
    select(0);
    cellplot_build = false;
    EXPECT_EQ(colopt.ibase(1, 99), 0);
    // Only the two separators were added to the four entries before them: 4 + 2 = 6.
    EXPECT_EQ(colopt.nbase, 6);
}

// Every palette: its size, its message name, colours within 0..1, and the
// rows that the table definitions pin down.
TEST_F(Colors, EveryPalette) {
    struct Case {
        int ipalet;
        const char* name;
        int size;
    } cases[] = {{2, "sst", 64},       {3, "gaudy", 100},     {4, "2-tone", 64},    {5, "fc100", 100},
                 {6, "ifc100", 100},   {7, "jet20", 20},      {8, "jet20w", 20},    {9, "jet20ww", 20},
                 {10, "jet100", 100},  {11, "ncl100wr", 100}, {12, "ncl100rw", 100}, {13, "ncl100wwr", 100},
                 {14, "ncl100rww", 100}, {15, "hot20", 20},   {16, "hot20i", 20},   {17, "ncl100br", 100},
                 {18, "ncl100rb", 100}, {19, "fc20", 20}};
    for (const auto& c : cases) {
        // Without the reset the palettes would pile up in one table, and the fixed start at entry
        // 6 expected below would hold only for the first case.
        plotfix::reset_colours();
        ncar::record_clear();
        const auto lines = select(c.ipalet);
        const std::string text = std::string("defining ") + c.name + " color table:";
        // The text up to the colon is right-justified in 32 characters: "defining sst color
        // table:" has 25, so 7 blanks go before it. The subtraction is unsigned, so a name in this
        // list can have at most 10 characters.
        const std::string want = std::string(32 - text.size(), ' ') + text + " entries    6 --" +
                                 rt::fmt_string("(i5)", {5 + c.size});
        EXPECT_EQ(lines.back(), want) << c.ipalet;
        EXPECT_EQ(colopt.ibase(2, c.ipalet) - colopt.ibase(1, c.ipalet), c.size);
        // Entries 6 to 5 + size are the palette alone, without its separators. An entry never
        // defined reads as -1, so the lower bound also catches a gap in the palette.
        const auto t = plotfix::colour_table();
        for (int i = 6; i <= 5 + c.size; ++i) {
            for (float v : {t[i].r, t[i].g, t[i].b}) {
                EXPECT_GE(v, 0.0f) << c.ipalet << " " << i;
                EXPECT_LE(v, 1.0f) << c.ipalet << " " << i;
            }
        }
    }
}

TEST_F(Colors, TableRows) {
    // Row j of a palette on its own in the table. Starting afresh each time is what makes 5 + j
    // the right entry for any palette.
    auto colour = [&](int ipalet, int j) {
        plotfix::reset_colours();
        ncar::record_clear();
        select(ipalet);
        return plotfix::colour_table()[5 + j];
    };
    auto expect = [](plotfix::Rgb c, float r, float g, float b, const char* what) {
        EXPECT_NEAR(c.r, r, 1e-6) << what;
        EXPECT_NEAR(c.g, g, 1e-6) << what;
        EXPECT_NEAR(c.b, b, 1e-6) << what;
    };
    const float k = 0.003921569f;
    expect(colour(3, 1), 0, 0, 0, "gaudy 1 black");
    expect(colour(3, 100), 1, 1, 1, "gaudy 100 white");
    expect(colour(4, 1), 0, 0, 1, "2-tone 1 blue");
    expect(colour(4, 32), 1, 1, 1, "2-tone 32 white");
    expect(colour(4, 33), 1, 1, 1, "2-tone 33 white");
    // From white at row 33 to red at row 64 there are 31 steps, so one step along, green and blue
    // are 30/31.
    expect(colour(4, 34), 1, 30 / 31.f, 30 / 31.f, "2-tone 34");
    expect(colour(4, 64), 1, 0, 0, "2-tone 64 red");
    expect(colour(5, 1), 1, 1, 1, "fc100 1");
    expect(colour(5, 26), 0, 0, 0.9286f, "fc100 26");
    // A reversed palette of 100 holds row j of its partner at row 101 - j: 101 - 26 = 75 here, and
    // likewise 2 and 99, or 40 and 61, in the pairs below.
    expect(colour(6, 75), 0, 0, 0.9286f, "ifc100 75 = fc100 26");
    expect(colour(7, 9), 0.2f, 1, 0.8f, "jet20 9");
    expect(colour(8, 10), 1, 1, 1, "jet20w 10");
    expect(colour(9, 9), 1, 1, 1, "jet20ww 9");
    expect(colour(10, 1), 0, 0, 102 * k, "jet100 1");
    expect(colour(10, 50), 255 * k, 255 * k, 255 * k, "jet100 50 white");
    expect(colour(10, 64), 255 * k, 244 * k, 0, "jet100 64");
    expect(colour(11, 2), 234 * k, 224 * k, 240 * k, "ncl100wr 2");
    expect(colour(12, 99), 234 * k, 224 * k, 240 * k, "ncl100rw 99 = ncl100wr 2");
    expect(colour(13, 3), 1 * 255 * k, 255 * k, 255 * k, "ncl100wwr 3 white");
    expect(colour(13, 50), 8 * k, 179 * k, 15 * k, "ncl100wwr 50 = ncl100wr 50");
    expect(colour(14, 100), 255 * k, 255 * k, 255 * k, "ncl100rww 100 white");
    expect(colour(15, 20), 1, 1, 1, "hot20 20");
    expect(colour(16, 1), 1, 1, 1, "hot20i 1");
    expect(colour(17, 40), 30 * k, 255 * k, 0, "ncl100br 40");
    expect(colour(18, 61), 30 * k, 255 * k, 0, "ncl100rb 61");
    expect(colour(19, 11), 0.99f, 0.99f, 0, "fc20 11");
    // The 1/255 factor in single precision keeps 255 at or below 1.
    EXPECT_LE(255 * k, 1.0f);
}

TEST_F(Colors, PaletteFile) {
    const std::string path = plotfix::write_file("pal3.txt", "255 128 0\n0 0 255\n10.5 20 30\n");
    setenv("PALETTE", path.c_str(), 1);
    const auto lines = select(20);
    // One line for the earth colours, one for each of the three colours in the file, and the
    // closing summary.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], " color index   6  <==> rgb combination  1.000  0.502  0.000");
    EXPECT_EQ(lines[2], " color index   7  <==> rgb combination  0.000  0.000  1.000");
    EXPECT_EQ(lines[4], "defining palette_in color table: entries    6 --    8");
    const auto t = plotfix::colour_table();
    EXPECT_FLOAT_EQ(t[6].g, 128 * 0.003921569f);
    // The components of a file may have a fraction; 10.5 is scaled as it stands, not cut to 10
    // first.
    EXPECT_FLOAT_EQ(t[8].r, 10.5f * 0.003921569f);
    EXPECT_EQ(colopt.ibase(2, 20), 8);

    // The second selection reports the palette as existing at once, without listing its colours
    // again.
    const auto again = select(20);
    EXPECT_EQ(again[0], "existing palette_in color table: entries    6 --    8");
}

TEST_F(Colors, PaletteFileEmptyLongAndOutOfRange) {
    setenv("PALETTE", plotfix::write_file("empty.txt", "").c_str(), 1);
    auto lines = select(20);
    // An empty file gives a palette of size zero, whose range is printed as 6 to 5. The second
    // selection still has to find it as existing, so a size of zero must not be taken for a
    // palette not yet selected.
    EXPECT_EQ(colopt.ibase(1, 20), colopt.ibase(2, 20));
    EXPECT_EQ(lines.back(), "defining palette_in color table: entries    6 --    5");
    lines = select(20);
    EXPECT_EQ(lines[0], "existing palette_in color table: entries    6 --    5");

    std::string big;
    for (int i = 0; i < 300; ++i) big += "1 2 3\n";
    setenv("PALETTE", plotfix::write_file("big.txt", big).c_str(), 1);
    plotfix::reset_colours();
    lines = select(20);
    // The file has 51 lines more than the limit, yet the warning has to appear just once, not for
    // each line dropped.
    int warnings = 0;
    for (const auto& l : lines)
        if (l == rt::free_line({"WARNING - maximum palette size (249) reached"})) ++warnings;
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(colopt.ibase(2, 20) - colopt.ibase(1, 20), 249);
    // 4 entries, 2 separators and 249 colours make 255, which is why the limit on a file's palette
    // is 249.
    EXPECT_EQ(colopt.nbase, 255);  // the largest file palette fills 0..255 exactly

    setenv("PALETTE", plotfix::write_file("bad.txt", "300 -5 128\n").c_str(), 1);
    plotfix::reset_colours();
    // The recorder is cleared here too, since the colour table is read back below and must not
    // show the big palette.
    ncar::record_clear();
    lines = select(20);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("warning - ", 0), 0u) << lines[1];
    // Values out of range are warned about and clamped to 0 and 1: 300 becomes 1 and -5 becomes 0,
    // while 128 is scaled as usual to 0.502.
    EXPECT_EQ(lines[2], " color index   6  <==> rgb combination  1.000  0.000  0.502");
    const auto t = plotfix::colour_table();
    EXPECT_LE(t[6].r, 1.0f);
    EXPECT_FLOAT_EQ(t[6].g, 0.0f);
}

// The stops: the message on the log, status 1, and no index past 255. The
// table-full stop names the palette's size, the room left and the palettes
// beside it, and writes its stop text on standard error; with room kept
// for the section palette (the two black entries of its selection), the
// maps' palette 20 holds at most 247 colours.
TEST_F(Colors, StopMessages) {
    // Writes a file of n equal colours; n is part of the name, so the files for different sizes do
    // not overwrite each other.
    auto file = [](int n) {
        std::string colours;
        for (int i = 0; i < n; ++i) colours += "1 2 3\n";
        return plotfix::write_file("pal" + std::to_string(n) + ".txt", colours);
    };
    // The cases keep only pointers into these strings, so the strings have to outlive the table of
    // cases.
    const std::string pal148 = file(148), pal183 = file(183), pal184 = file(184), pal247 = file(247),
                      pal248 = file(248);
    struct Case {
        std::vector<int> palettes;
        const char* palette_file;  // nullptr: PALETTE unset
        int room_kept;              // the selection that keeps room for a section palette (-1: none)
        const char* message;
        const char* stop_text;  // after the message on standard error
    } cases[] = {
        {{3, 5, 6}, nullptr, -1,
         "error in color - color table full: palette 6 has 100 colours, room for 45 beside palette 3 of 100 colours, "
         "palette 5 of 100 colours",
         "(colors)"},
        {{20}, pal248.c_str(), 0,
         "error in color - color table full: palette 20 has 248 colours, room for 247 beside the section palette",
         "(colors)"},
        // The section palette after the maps' palette 20.
        {{20, 4}, pal184.c_str(), 0,
         "error in color - color table full: palette 4 has 64 colours, room for 63 beside palette 20 of 184 colours",
         "(colors)"},
        // Palette 20 first selected after a palette of 100.
        {{10, 20}, pal148.c_str(), -1,
         "error in color - color table full: palette 20 has 148 colours, room for 147 beside palette 10 of 100 "
         "colours",
         "(colors)"},
        {{-3}, nullptr, -1, "error in color - unknown ipalet =  -3", ""},
        // Too wide for three columns: the number in full.
        {{2147483647}, nullptr, -1, "error in color - unknown ipalet = 2147483647", ""},
        {{-2147483647}, nullptr, -1, "error in color - unknown ipalet = -2147483647", ""},
        {{20}, nullptr, -1, "error in color (palette_in) - no input palette", ""}};
    for (const auto& c : cases) {
        const auto r = plotfix::run_child([&] {
            if (c.palette_file)
                setenv("PALETTE", c.palette_file, 1);
            else
                unsetenv("PALETTE");
            // Only the selection at position room_kept passes true for keeping room; -1 matches no
            // position.
            for (std::size_t k = 0; k < c.palettes.size(); ++k) colors(0, c.palettes[k], int(k) == c.room_kept);
        });
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.log.find(std::string(c.message) + "\n"), std::string::npos) << r.log;
        // The message on standard error, the stop's own text on the line after it.
        EXPECT_EQ(r.err, std::string(c.message) + "\n" + (*c.stop_text ? std::string(c.stop_text) + "\n" : ""))
            << c.message;
    }
    // The table-full stop comes before any index above 255 is defined.
    colors(0, 3);
    colors(0, 5);
    // Each palette of 100 takes 102 entries: 4 + 102 + 102 = 208. The sum also shows that the
    // selections made in the children left this process's table alone.
    EXPECT_EQ(colopt.nbase, 208);
    // Palettes that fit the table are drawn whole, up to index 255: 247
    // colours beside the room kept, selected again after them; 183 beside
    // a section palette of 64.
    for (const auto& [pal, section, nbase] :
         {std::tuple{pal247, 20, 253}, std::tuple{pal183, 4, 189}}) {
        plotfix::reset_colours();
        setenv("PALETTE", pal.c_str(), 1);
        Log log;
        colors(0, 20, true);
        EXPECT_EQ(colopt.nbase, nbase);
        colors(0, section);
        EXPECT_EQ(colopt.nbase, 255);
        log.lines();
    }
    unsetenv("PALETTE");
}

TEST(ColorsNo, Sizes) {
    // This test has no fixture to clear the variable, so it does so itself.
    unsetenv("PALETTE");
    rt::Array1<float> cntrs;
    int maxpal = 0;
    Log log;
    colors_no(cntrs, maxpal);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(maxpal, 20);
    EXPECT_EQ(cntrs.lbound(1), -2);
    EXPECT_EQ(cntrs.ubound(1), 99);
    // Starts at palette -2, hence the index p + 2. The 16 given for -2 to 1 is not the number of
    // colours those selections define: palette 0 fills six entries. Palette 20 counts 0 because no
    // file is named.
    const float want[23] = {16, 16, 16, 16, 64, 100, 64, 100, 100, 20, 20, 20,
                            100, 100, 100, 100, 100, 20, 20, 100, 100, 20, 0};
    for (int p = -2; p <= 20; ++p) EXPECT_EQ(cntrs(p), want[p + 2]) << p;

    plotfix::open_workstation();
    std::string big;
    for (int i = 0; i < 300; ++i) big += "1 2 3\n";
    setenv("PALETTE", plotfix::write_file("big2.txt", big).c_str(), 1);
    // Counting twice has to give the same line and the same value, so the count must start again
    // each time instead of adding up.
    for (int k = 0; k < 2; ++k) {
        Log l2;
        colors_no(cntrs, maxpal);
        const auto lines = l2.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], rt::free_line({"cntrs(20) = ", 249.0f}));
        EXPECT_EQ(cntrs(20), 249.0f);
    }
    setenv("PALETTE", plotfix::write_file("empty2.txt", "").c_str(), 1);
    Log l3;
    colors_no(cntrs, maxpal);
    // A named but empty file is still reported, with 0, whereas without PALETTE nothing is logged.
    EXPECT_EQ(l3.lines().at(0), rt::free_line({"cntrs(20) = ", 0.0f}));
    EXPECT_EQ(cntrs(20), 0.0f);
    unsetenv("PALETTE");
}

// A palette file matters only to a run that selects palette 20: counting
// one that cannot be opened or holds a line that is no colour goes on (its
// colour lines counted); the selection stops with the fault.
TEST(ColorsNo, FaultsStopOnlyTheSelection) {
    plotfix::open_workstation();
    const struct {
        const char* name;
        // Held as a string, not a pointer, because the path returned by write_file is a temporary.
        std::string path;
        float count;
        const char* fault;
    } cases[] = {
        {"missing", "/nonexistent/missing.pal", 0, "error - can't open palette file /nonexistent/missing.pal"},
        {"line not a colour", plotfix::write_file("fault.txt", "0 0 0\nx y z\n\n9 9 9\n"), 3,
         "line 2: cannot read three colour values from \"x y z\""},
    };
    for (const auto& c : cases) {
        setenv("PALETTE", c.path.c_str(), 1);
        const auto r = plotfix::run_child([&] {
            rt::Array1<float> cntrs;
            int maxpal = 0;
            colors_no(cntrs, maxpal);
            colors_no(cntrs, maxpal);
            // Status 3 tells a wrong count apart from the status 1 of a stop.
            if (cntrs(20) != c.count) std::_Exit(3);
            plotfix::reset_colours();
            colors(0, 4);
            // Reached only if neither the counting nor the selection of palette 4 stopped, so
            // status 0 proves that both went on.
            std::_Exit(0);
        });
        EXPECT_EQ(r.status, 0) << c.name << r.log;
        EXPECT_EQ(r.log.find("error"), std::string::npos) << c.name << r.log;
        // No exit of its own here: status 1 has to come from the stop inside the selection.
        const auto s = plotfix::run_child([&] {
            plotfix::reset_colours();
            colors(0, 20);
        });
        EXPECT_EQ(s.status, 1) << c.name;
        EXPECT_NE(s.log.find(c.fault), std::string::npos) << c.name << s.log;
        // The check on its own has to stop with the same fault, without any palette being
        // selected.
        const auto t = plotfix::run_child([] { palette_file_check(); });
        EXPECT_EQ(t.status, 1) << c.name;
        EXPECT_NE(t.log.find(c.fault), std::string::npos) << c.name << t.log;
    }
    unsetenv("PALETTE");
}

}  // namespace
