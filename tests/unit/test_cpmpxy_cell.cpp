// The cell plot program's own routines: the field magnifier, the cell
// binning and colours, the bit packer and the overlay's mapping cpmpxy.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "cpmpxy_cell.h"
#include "mod_plot.h"
#include "plotfix.h"
#include "rt/fortran.h"

namespace {

constexpr float V = rt::spval;  // the data void

std::vector<float> magnify(const std::vector<float>& a, int ii, int jj, int m, bool lon = false) {
    const int im = (ii - 1) * m + 1, jm = (jj - 1) * m + 1;
    std::vector<float> out(static_cast<std::size_t>(im * jm), -1.0f);
    field_magnify(a.data(), ii, jj, out.data(), im, jm, m, lon);
    return out;
}

TEST(FieldMagnify, FactorOneCopies) {
    const std::vector<float> a = {1, 2, V, 4, 5, 6};
    EXPECT_EQ(magnify(a, 3, 2, 1), a);
}

TEST(FieldMagnify, TwoByTwoValid) {
    // Corners a(1,1)=1, a(2,1)=3, a(1,2)=5, a(2,2)=11.
    const auto b = magnify({1, 3, 5, 11}, 2, 2, 2);
    const std::vector<float> want = {1, 2, 3, 3, 5, 7, 5, 8, 11};
    EXPECT_EQ(b, want);
}

TEST(FieldMagnify, MissingCornerTakesNearestCorner) {
    // a(2,2) missing: offset 0 takes the lower/left corner, offset 0.5 the
    // upper/right one (the middle sub-point goes to the far corner).
    const auto b = magnify({1, 3, 5, V}, 2, 2, 2);
    EXPECT_EQ(b[0], 1.0f);  // (1,1)
    EXPECT_EQ(b[1], 3.0f);  // (2,1): dx 0.5 -> column 2
    EXPECT_EQ(b[3], 5.0f);  // (1,2): dy 0.5 -> row 2
    EXPECT_EQ(b[4], V);     // (2,2): nearest is the missing corner
    // Last column and row: pairs with a missing end copy the nearer one.
    EXPECT_EQ(b[5], V);     // (3,2) between a(2,1)=3 and a(2,2) void
    EXPECT_EQ(b[2], 3.0f);  // (3,1) is a(2,1)
    EXPECT_EQ(b[7], V);     // (2,3) between a(1,2)=5 and a(2,2) void
    EXPECT_EQ(b[8], V);     // (3,3) is a(2,2)
}

TEST(FieldMagnify, MissingValueDoesNotSpread) {
    // 3 by 2 field with a(3,1) missing; magnified by 4. Sub-points nearer a
    // valid corner copy it (no blend), the cell without a void interpolates.
    const std::vector<float> a = {0, 8, V, 0, 8, 16};
    const int m = 4, im = 9;
    const auto b = magnify(a, 3, 2, m);
    auto at = [&](int i, int j) { return b[static_cast<std::size_t>((i - 1) + (j - 1) * im)]; };
    // Left cell: all valid, bilinear along i.
    EXPECT_EQ(at(3, 1), 4.0f);
    // Right cell: sub-points at dx 0, 0.25 take column 2, at 0.5, 0.75
    // column 3 (void in row 1, 16 in row 2).
    EXPECT_EQ(at(5, 1), 8.0f);
    EXPECT_EQ(at(6, 1), 8.0f);
    EXPECT_EQ(at(7, 1), V);
    EXPECT_EQ(at(8, 1), V);
    EXPECT_EQ(at(7, 3), 16.0f);  // dy 0.5: row 2, where column 3 holds 16
    EXPECT_EQ(at(6, 3), 8.0f);   // dx 0.25: column 2
    EXPECT_EQ(at(9, 1), V);
}

TEST(FieldMagnify, LongitudesAcrossTheSeam) {
    // 179 and -179 degrees are 2 degrees apart: the mid-point is 180, not 0.
    const auto b = magnify({179, -179, 179, -179}, 2, 2, 2, true);
    EXPECT_EQ(b[1], 180.0f);
    EXPECT_EQ(b[4], 180.0f);
    EXPECT_EQ(b[7], 180.0f);
    // The corners themselves are kept.
    EXPECT_EQ(b[2], -179.0f);
    // Without a jump the result is that of plain interpolation.
    EXPECT_EQ(magnify({10, 20, 10, 20}, 2, 2, 2, true), magnify({10, 20, 10, 20}, 2, 2, 2));
    // A periodic seam of 360 degrees.
    const auto c = magnify({350, 370 - 360, 350, 10}, 2, 2, 2, true);
    EXPECT_EQ(c[1], 360.0f);
}

TEST(Ipkbts, PacksFirstAsMostSignificant) {
    std::vector<int> ones(16, 1), first(16, 0);
    first[0] = 1;
    EXPECT_EQ(ipkbts(ones.data(), 16), 65535);
    EXPECT_EQ(ipkbts(first.data(), 16), 32768);
    const int odd[4] = {3, 0, 2, 1};  // only the lowest bit counts
    EXPECT_EQ(ipkbts(odd, 4), 0b1001);
}

TEST(CellOf, EdgesOfTheCellArray) {
    // 10 by 5 cells over 0.05 .. 0.95: cell k (0-based) from 0.05 + 0.09k.
    const struct {
        float fx, fy;
        int cell;
    } cases[] = {
        {0.05f, 0.5f, 0 + 2 * 10},       // exactly the left edge: the first cell
        {0.5f, 0.05f, 5 + 0 * 10},       // bottom edge
        {0.0499f, 0.5f, -1},             // just left of the array
        {0.95f, 0.5f, -1},               // the right edge belongs to no cell
        {0.9499f, 0.9499f, 9 + 4 * 10},  // the last cell
        {1.2f, 0.5f, -1},                // beyond the right edge
        {std::nanf(""), 0.5f, -1},
        {0.5f, std::nanf(""), -1},
        {1e30f, 0.5f, -1},
        {-1e30f, 0.5f, -1},
        {0.1399f, 0.5f, 0 + 2 * 10},     // cell 1 runs from 0.05 to 0.14
        {0.1401f, 0.5f, 1 + 2 * 10},
        {0.5f, 0.2299f, 5 + 0 * 10},     // rows 0.18 high
        {0.5f, 0.2301f, 5 + 1 * 10},
    };
    for (const auto& c : cases) EXPECT_EQ(cell_of(c.fx, c.fy, 10, 5), c.cell) << c.fx << " " << c.fy;
    // One cell holds the whole window.
    EXPECT_EQ(cell_of(0.05f, 0.05f, 1, 1), 0);
    EXPECT_EQ(cell_of(0.9499f, 0.9499f, 1, 1), 0);
}

struct Cells {
    std::vector<float> acell;
    std::vector<int> icell, lcell;
    float amn = 0, amx = 0;
};

Cells colour(const std::vector<float>& a, const std::vector<float>& ipm, const std::vector<int>& cell, int ni, int nj,
             const CellPalette& pal) {
    Cells c;
    c.acell.assign(static_cast<std::size_t>(ni * nj), -7.0f);
    c.icell.assign(static_cast<std::size_t>(ni * nj), -7);
    c.lcell.assign(static_cast<std::size_t>(ni * nj), -7);
    cell_colours(a.data(), ipm.data(), cell.data(), static_cast<std::int64_t>(a.size()), ni, nj, pal,
                 c.acell.data(), c.icell.data(), c.lcell.data(), c.amn, c.amx);
    return c;
}

CellPalette palette(float qqmn, float qq, float ncolours, int ibase1) {
    CellPalette pal;
    pal.qqmn = qqmn;
    pal.qq = qq;
    pal.ncolours = ncolours;
    pal.ibase1 = ibase1;
    return pal;
}

TEST(CellColours, PaletteColoursAndEmptyCells) {
    // Palette of 64 colours after index 5, bands of 1 from 0.
    const CellPalette pal = palette(0, 1, 64, 5);
    // Six cells: 0 mean of 10 and 20 (15), 1 below the range, 2 above it,
    // 3 no point, 4 only land points, 5 land and one sea point without value.
    const std::vector<float> a = {10, 20, -5, 99, V, V, V, V};
    const std::vector<float> ipm = {1, 1, 1, 1, V, V, V, 1};
    const std::vector<int> cell = {0, 0, 1, 2, 4, 4, 5, 5};
    const auto c = colour(a, ipm, cell, 3, 2, pal);
    EXPECT_EQ(c.icell[0], 15 + 6);       // band 15
    EXPECT_EQ(c.icell[1], 6);            // first colour
    EXPECT_EQ(c.icell[2], 5 + 64);       // last colour: ibase + ncolours
    EXPECT_EQ(c.icell[3], 0);            // background
    EXPECT_EQ(c.icell[4], 2);            // land
    EXPECT_EQ(c.icell[5], 4);            // sea without a value: gray
    EXPECT_EQ(c.amn, -5.0f);
    EXPECT_EQ(c.amx, 99.0f);
}

TEST(CellColours, EachValueTakesTheColourOfItsBand) {
    // Ten colours, bands of 2 from 10 (a centre of 20): the colour bar's
    // box k covers 10 + 2k to 12 + 2k.
    const CellPalette pal = palette(10, 2, 10, 40);
    const struct {
        float value;
        int band;
    } cases[] = {{9.0f, 0},   {10.0f, 0}, {10.1f, 0}, {11.5f, 0}, {11.99f, 0}, {12.0f, 1}, {12.01f, 1},
                 {19.99f, 4}, {20.0f, 5}, {26.5f, 8}, {27.99f, 8}, {28.0f, 9},  {29.99f, 9}, {30.0f, 9},
                 {1e30f, 9},  {-1e30f, 0}};
    for (const auto& k : cases) {
        const auto c = colour({k.value}, {1}, {0}, 1, 1, pal);
        EXPECT_EQ(c.icell[0], 41 + k.band) << k.value;
    }
}

TEST(CellColours, NoValueKeepsTheExtremeRange) {
    const CellPalette pal = palette(0, 0.05f, 20, 70);
    const auto c = colour({V, V}, {V, 1}, {-1, 0}, 1, 1, pal);
    EXPECT_EQ(c.icell[0], 4);
    EXPECT_EQ(c.amn, std::numeric_limits<float>::max());
    EXPECT_EQ(c.amx, -std::numeric_limits<float>::max());
}

TEST(CellColours, RangeLostInRoundingGivesTheEndColours) {
    const CellPalette pal = palette(1e10f, 1e-3f, 20, 70);
    const auto c = colour({1e10f, 2e10f}, {1, 1}, {0, 1}, 2, 1, pal);
    EXPECT_EQ(c.icell[0], 71);
    EXPECT_EQ(c.icell[1], 90);
}

class Cpmpxy : public testing::Test {
protected:
    void SetUp() override {
        mod_plot::ii = 3;
        mod_plot::jj = 2;
        mod_plot::xtrn.alloc(3, 2);
        mod_plot::ytrn.alloc(3, 2);
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= 3; ++i) {
                mod_plot::xtrn(i, j) = 10.0f * i + j;
                mod_plot::ytrn(i, j) = 10.0f * j - i;
            }
        // The map the points are placed on: the whole globe in degrees.
        plotfix::open_workstation();
        float pl[2] = {0, 0};
        ncar::maproj("CE", 0.0f, 0.0f, 0.0f);
        ncar::mapset("MA", pl, pl, pl, pl);
        ncar::mapint();
    }
    void TearDown() override {
        mod_plot::xtrn.dealloc();
        mod_plot::ytrn.dealloc();
    }
    static void map(int imap, float x, float y, float& xo, float& yo) { cpmpxy_(&imap, &x, &y, &xo, &yo); }
};

TEST_F(Cpmpxy, GridPointsMidpointsAndEdges) {
    float x = 0, y = 0;
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 3; ++i) {
            map(4, float(i), float(j), x, y);
            EXPECT_EQ(x, mod_plot::xtrn(i, j));
            EXPECT_EQ(y, mod_plot::ytrn(i, j));
        }
    map(4, 1.5f, 1.5f, x, y);
    EXPECT_FLOAT_EQ(x, 16.5f);
    EXPECT_FLOAT_EQ(y, 13.5f);
    // Beyond the edge: the edge cell extrapolates linearly.
    map(4, 4.0f, 1.0f, x, y);
    EXPECT_FLOAT_EQ(x, 41.0f);
    map(4, 0.0f, 3.0f, x, y);
    EXPECT_FLOAT_EQ(x, 3.0f);
    EXPECT_FLOAT_EQ(y, 30.0f);
}

TEST_F(Cpmpxy, PointsOffTheMapAreOutOfRange) {
    float x = 0, y = 0;
    // A corner the projection cannot show: every point of its cell.
    mod_plot::xtrn(3, 2) = 1.0e12f;
    for (const auto& [xi, yi] : {std::pair{2.5f, 1.5f}, std::pair{2.0f, 1.0f}, std::pair{3.0f, 2.0f}}) {
        map(4, xi, yi, x, y);
        EXPECT_EQ(x, out_of_range);
        EXPECT_EQ(y, out_of_range);
    }
    // The cell beside it keeps its points.
    map(4, 1.5f, 1.5f, x, y);
    EXPECT_FLOAT_EQ(x, 16.5f);
    // Beyond the map's edge (longitude 180): out of range up to the edge.
    mod_plot::xtrn(3, 2) = 32.0f;
    mod_plot::xtrn(1, 1) = 300.0f;
    map(4, 1.0f, 1.0f, x, y);
    EXPECT_EQ(x, out_of_range);
    map(4, 1.5f, 1.0f, x, y);  // half-way to 21: 160.5
    EXPECT_FLOAT_EQ(x, 160.5f);
}

TEST_F(Cpmpxy, OtherMappingsReturnTheInput) {
    float x = 0, y = 0;
    for (int imap : {0, 1, -4, 5}) {
        map(imap, 2.5f, -7.0f, x, y);
        EXPECT_EQ(x, 2.5f);
        EXPECT_EQ(y, -7.0f);
    }
}

}  // namespace
