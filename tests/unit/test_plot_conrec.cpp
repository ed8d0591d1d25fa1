// Contouring and colour fill: which band gets which colour (read from the
// recorded fill polygons), values below the lowest level left white, the
// pastel and gray bands, two-level shading, dash patterns, limits, range.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <ncarg/ncargC.h>

#include "conrec.h"
#include "interval_levels.h"
#include "plotfix.h"
#include "rt/fortran.h"

using plotfix::fill_at;
using plotfix::Log;

namespace {

class Conrec : public testing::Test {
protected:
    void SetUp() override {
        plotfix::start_with_palette(2);  // sst: colour g at index 5 + g
    }
    void TearDown() override { ncar::record_stop(); }

    // A field of n points along x (user x = i) running from lo to hi, 3
    // rows; the mapping makes user coordinates the grid indices.
    void field(int n, float from, float to) {
        ni = n;
        z.assign(std::size_t(n) * 3, 0.0f);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < n; ++i) z[i + j * n] = from + (to - from) * float(i) / float(n - 1);
        lo = from;
        hi = to;
        ncar::set(0.1f, 0.9f, 0.1f, 0.9f, 1.0f, float(n), 1.0f, 3.0f, 1);
    }
    // A field of n points along x in plateaus base + unit * round(k i / (n - 1)),
    // 3 rows, on the same mapping.
    void steps(int n, float base, float unit, int k = 3) {
        ni = n;
        z.assign(std::size_t(n) * 3, 0.0f);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < n; ++i) z[i + j * n] = base + unit * std::round(float(k) * float(i) / float(n - 1));
        ncar::set(0.1f, 0.9f, 0.1f, 0.9f, 1.0f, float(n), 1.0f, 3.0f, 1);
    }
    // The outlines drawn of one kind.
    static std::vector<std::pair<std::vector<float>, std::vector<float>>> drawn(ncar::Ev kind) {
        std::vector<std::pair<std::vector<float>, std::vector<float>>> out;
        for (const ncar::Event& e : plotfix::of_kind(kind)) out.emplace_back(e.xs, e.ys);
        return out;
    }
    // User x where the field has value v.
    float x_of(float v) const { return 1.0f + (v - lo) / (hi - lo) * float(ni - 1); }
    int colour_of(float v) const { return fill_at(x_of(v), 2.0f); }

    std::vector<std::string> draw(int ipalet, float flo, float fhi, float finc, int ndash = 0) {
        Log log;
        ncar::record_start();
        conrec(z.data(), ni, ni, 3, flo, fhi, finc, 1, -1, ndash, ipalet);
        return log.lines();
    }

    std::vector<float> z;
    int ni = 0;
    float lo = 0, hi = 1;
};

TEST_F(Conrec, PaletteBandsAndWhiteBelow) {
    field(11, 0, 10);
    draw(2, 2, 8, 1);
    EXPECT_EQ(ncar::cpgeti("NCL"), 7);
    EXPECT_EQ(colour_of(1.5f), -1);      // below the lowest level: unfilled
    EXPECT_EQ(colour_of(0.2f), -1);
    EXPECT_EQ(colour_of(2.5f), 5 + 1);   // band above level 1
    EXPECT_EQ(colour_of(5.5f), 5 + 4);
    EXPECT_EQ(colour_of(9.5f), 5 + 7);   // above the highest level
    EXPECT_EQ(range.fflo, 2.0f);
    EXPECT_EQ(range.ffhi, 8.0f);
    EXPECT_TRUE(plotfix::of_kind(ncar::Ev::contour).empty());  // no lines for colour palettes
}

TEST_F(Conrec, MoreLevelsThanColours) {
    field(67, 0, 66);
    draw(2, 1, 65, 1);
    EXPECT_EQ(ncar::cpgeti("NCL"), 65);
    EXPECT_EQ(colour_of(0.5f), -1);
    EXPECT_EQ(colour_of(1.5f), 6);
    EXPECT_EQ(colour_of(63.5f), 5 + 63);
    EXPECT_EQ(colour_of(64.5f), 69);  // the last colour repeats
    EXPECT_EQ(colour_of(65.5f), 69);
    EXPECT_EQ(range.fflo, 1.0f);
    EXPECT_EQ(range.ffhi, 65.0f);
}

TEST_F(Conrec, PastelAndGrayBands) {
    struct Case {
        int gray;
        float flo, fhi;
        std::vector<std::pair<float, int>> at;  // value, colour offset from b1 (0: unfilled)
    } cases[] = {
        // pastel, levels -2..2: zero level 3; bands above -2, 0, 2
        {0, -2, 2, {{-2.5f, 0}, {-1.5f, 2}, {-0.5f, 0}, {0.5f, 1}, {1.5f, 0}, {2.5f, 1}}},
        // pastel, levels -1.5..1.5: 0.5 is minus -0.5, zero level 3
        {0, -1.5f, 1.5f, {{-2.f, 0}, {-1.f, 2}, {0.f, 0}, {1.f, 1}, {2.f, 0}}},
        // gray option 1: only bands above negative levels
        {1, -2, 2, {{-2.5f, 0}, {-1.5f, 1}, {-0.5f, 1}, {0.5f, 0}, {2.5f, 0}}},
        // gray option 2: only bands above non-negative levels
        {2, -2, 2, {{-1.5f, 0}, {-0.5f, 0}, {0.5f, 1}, {2.5f, 1}}},
    };
    for (const auto& c : cases) {
        plotfix::reset_colours();
        {
            Log log;
            colors(c.gray, 1);
            log.lines();
        }
        const int b1 = colopt.ibase(1, 1);
        field(61, -3, 3);
        draw(1, c.flo, c.fhi, 1);
        for (const auto& [v, off] : c.at)
            EXPECT_EQ(colour_of(v), off == 0 ? -1 : b1 + off) << "gray " << c.gray << " value " << v;
        // Lines over the fill.
        EXPECT_FALSE(plotfix::of_kind(ncar::Ev::contour).empty());
    }
}

TEST_F(Conrec, TwoLevelShading) {
    // A 0/1 field with limits -0.5, 0.5: the zeros get colour 2 and nothing else.
    ni = 10;
    z.assign(30, 1.0f);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 5; ++i) z[i + j * 10] = 0.0f;
    ncar::set(0.1f, 0.9f, 0.1f, 0.9f, 1.0f, 10.0f, 1.0f, 3.0f, 1);
    auto lines = draw(101, -0.5f, 0.5f, 1);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(fill_at(2.0f, 2.0f), 2);
    EXPECT_EQ(fill_at(9.0f, 2.0f), -1);

    // Three levels: a warning, and only the band between the first two.
    field(11, 0, 10);
    lines = draw(102, 2, 6, 2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "WARNING - ipalet =102 should have num=2, not num=    3");
    EXPECT_EQ(colour_of(1.f), -1);
    EXPECT_EQ(colour_of(3.f), 4);
    EXPECT_EQ(colour_of(5.f), -1);
    EXPECT_EQ(colour_of(8.f), -1);

    // A single level: everything above it.
    lines = draw(100, 3, 3, 1);
    EXPECT_EQ(lines.at(0), "WARNING - ipalet =100 should have num=2, not num=    1");
    EXPECT_EQ(colour_of(2.f), -1);
    EXPECT_EQ(colour_of(5.f), 3);
    EXPECT_EQ(colour_of(9.f), 3);
}

TEST_F(Conrec, FlagPointsStayBlank) {
    field(21, 0, 20);
    for (int j = 0; j < 3; ++j)
        for (int i = 8; i <= 12; ++i) z[i + j * 21] = rt::flag;
    draw(2, 0, 0, 2);
    EXPECT_EQ(fill_at(11.0f, 2.0f), -1);   // inside the flag hole
    EXPECT_GT(fill_at(17.0f, 2.0f), 5);
    // Lines: the outline of the flag region is not drawn.
    draw(0, 0, 0, 2);
    const auto pieces = plotfix::of_kind(ncar::Ev::contour);
    ASSERT_FALSE(pieces.empty());
    for (const auto& p : pieces) {
        EXPECT_NE(p.ival, -2);
        EXPECT_GE(p.ival, 1);  // only contour levels, every piece at a level value
        EXPECT_EQ(std::fmod(p.value, 2.0f), 0.0f);
    }
}

TEST_F(Conrec, LimitsDashAndLabels) {
    field(11, -5, 5);
    draw(0, 0, 0, 1);
    EXPECT_EQ(ncar::cpgetr("CMN"), 1.0f);
    EXPECT_EQ(ncar::cpgetr("CMX"), 0.0f);
    EXPECT_EQ(ncar::cpgeti("LLP"), 2);
    draw(-9, 0, 5, 1);
    EXPECT_EQ(ncar::cpgetr("CMN"), 0.0f);
    EXPECT_EQ(ncar::cpgetr("CMX"), 5.0f);
    EXPECT_EQ(ncar::cpgeti("LLP"), 0);
    EXPECT_EQ(ncar::cpgeti("NCL"), 6);

    draw(0, -3, 3, 1, -1);
    const int ncl = ncar::cpgeti("NCL");
    for (int i = 1; i <= ncl; ++i) {
        ncar::cpseti("PAI", i);
        const float v = ncar::cpgetr("CLV");
        // 65: bits 6 and 0 set ($ for a 1 bit, ' for a 0 bit)
        if (v < 0) { EXPECT_EQ(ncar::cpgetc("CLD"), "'''''''''$'''''$") << v; }
    }
    draw(0, -3, 3, 1, 2);
    for (int i = 1; i <= ncl; ++i) {
        ncar::cpseti("PAI", i);
        EXPECT_EQ(ncar::cpgetc("CLD"), "''''''''$'''''$'");  // 130
    }
}

// A line label's minus sign lies on the line's axis: the line ends well
// clear of every label's text, so that "-4" does not read as "4". The
// lines are upright; each label's length along its line is about
// PLOTCHAR's extent of the text at CONPACK's label size (0.010 of the
// viewport's width, times the width multiplier 0.9): the white space left
// on either side is at least 0.003 of the frame (about 0.001 with a white
// space of 0.002 around the label).
TEST_F(Conrec, LineLabelsStandClearOfTheirLine) {
    field(11, -5, 5);
    draw(0, 0, 0, 2);  // lines at -4, -2, 0, 2, 4; every second labelled
    ncar::record_stop();
    ncar::set(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1);
    for (const auto& [v, text] : {std::pair{-4.0f, "-4"}, std::pair{0.0f, "0"}, std::pair{4.0f, "4"}}) {
        SCOPED_TRACE(text);
        c_plchhq(0.5f, 0.5f, const_cast<char*>(text), 0.8f * 0.9f * 0.010f, 360.0f, 0.0f);
        float dl = 0, dr = 0;
        c_pcgetr(const_cast<char*>("DL"), &dl);
        c_pcgetr(const_cast<char*>("DR"), &dr);
        std::vector<std::pair<float, float>> pieces;  // along the line, in frame units
        for (const auto& e : ncar::events())
            if (e.kind == ncar::Ev::contour && e.value == v) {
                const auto [lo, hi] = std::minmax_element(e.ys.begin(), e.ys.end());
                pieces.emplace_back(*lo, *hi);
            }
        std::sort(pieces.begin(), pieces.end());
        ASSERT_GE(pieces.size(), 2u);
        for (std::size_t k = 1; k < pieces.size(); ++k) {
            const float white = (pieces[k].first - pieces[k - 1].second - (dl + dr)) / 2.0f;
            EXPECT_GE(white, 0.003f);
        }
    }
}

TEST_F(Conrec, SingleLevelAndNoLevels) {
    field(11, 0, 10);
    range.fflo = -7;
    range.ffhi = 7;
    draw(2, 4, 4, 1);
    EXPECT_EQ(range.fflo, 4.0f);
    EXPECT_EQ(range.ffhi, 4.0f);
    EXPECT_EQ(colour_of(3.f), -1);
    EXPECT_EQ(colour_of(6.f), 6);

    // A constant field: nothing drawn, range untouched.
    z.assign(33, 2.0f);
    range.fflo = -7;
    draw(2, 0, 0, 1);
    EXPECT_TRUE(plotfix::of_kind(ncar::Ev::fill).empty());
    EXPECT_EQ(range.fflo, -7.0f);
    // No interval (what the range scan gives a field constant, or
    // constant but for rounding): nothing drawn, no level of CONPACK's,
    // whatever the field holds. A negative interval leaves the levels to
    // CONPACK; over 35.0 and 40 steps of 32-bit reals above it they fall
    // together and nothing is drawn either.
    const float ulp = std::nextafter(35.0f, 64.0f) - 35.0f;
    struct Case {
        float lo, hi, finc;
        bool drawn;
    } cases[] = {
        {35.0f, 35.0f + 40.0f * ulp, 0.0f, false},
        {35.0f, 35.0f + 40.0f * ulp, -1.0f, false},
        {0.0f, 10.0f, 0.0f, false},
        {0.0f, 10.0f, -1.0f, true},
    };
    for (const Case& c : cases)
        for (int ipalet : {2, 0}) {
            field(41, c.lo, c.hi);
            range.fflo = -7;
            draw(ipalet, 0, 0, c.finc);
            const bool drawn = !plotfix::of_kind(ipalet >= 2 ? ncar::Ev::fill : ncar::Ev::contour).empty();
            EXPECT_EQ(drawn, c.drawn) << c.hi << " " << c.finc << " " << ipalet;
            if (!c.drawn || ipalet < 2) {
                EXPECT_EQ(range.fflo, -7.0f) << c.hi << " " << c.finc << " " << ipalet;
            }
        }
    // Line palettes keep the caller's range.
    field(11, 0, 10);
    range.fflo = -7;
    draw(0, 0, 0, 1);
    EXPECT_EQ(range.fflo, -7.0f);
}

TEST_F(Conrec, IntervalLevelsAsConpackPicksThem) {
    // The levels at a given interval that conrec sets for a field CONPACK
    // takes for constant are those CONPACK picks itself over ordinary
    // fields: the same values, every second one labelled.
    struct Case {
        float lo, hi, flo, fhi, finc;
    } cases[] = {
        {0, 10, 0, 0, 1},            // strictly between the extremes
        {0, 10, 0, 10, 1},           // limits: both ends, the first labelled
        {0, 10, -2, 12, 1},          // limits beyond the field
        {0.5f, 9.5f, 0, 0, 0.5f},
        {35, 36, 0, 0, 0.03f},       // products rounded as CONPACK rounds them
        {35, 36, 35.013f, 35.9f, 0.03f},
        {-3.3f, 7.1f, 0, 0, 0.7f},   // negative multiples
        {-10, -1, 0, 0, 0.7f},
    };
    for (const Case& c : cases) {
        field(41, c.lo, c.hi);
        draw(0, c.flo, c.fhi, c.finc);
        const std::vector<IntervalLevel> levels = interval_levels(c.lo, c.hi, c.flo, c.fhi, c.finc, 2);
        const int ncl = ncar::cpgeti("NCL");
        ASSERT_EQ(int(levels.size()), ncl) << c.lo << " " << c.hi << " " << c.flo << " " << c.finc;
        for (int i = 1; i <= ncl; ++i) {
            ncar::cpseti("PAI", i);
            EXPECT_EQ(levels[i - 1].value, ncar::cpgetr("CLV")) << c.lo << " " << c.finc << " level " << i;
            EXPECT_EQ(levels[i - 1].labelled, ncar::cpgeti("CLU") == 3) << c.lo << " " << c.finc << " level " << i;
        }
    }
    // No level where k passes the integers of 32-bit reals, or without range.
    EXPECT_TRUE(interval_levels(1e20f, 1.0001e20f, 0, 0, 1e-3f, 2).empty());
    EXPECT_TRUE(interval_levels(35, 35, 0, 0, 1, 2).empty());
    // Label texts tell the levels apart.
    const float ulp = std::nextafter(35.0f, 64.0f) - 35.0f;
    const std::vector<float> values{35.0f + ulp, 35.0f + 2.0f * ulp};
    EXPECT_EQ(level_texts(values), (std::vector<std::string>{"35.00000", "35.00001"}));
}

TEST_F(Conrec, NearConstantFieldAtItsInterval) {
    // CONPACK takes a field only a few steps of 32-bit reals wide for
    // constant. At an interval of a step or more its lines and bands are
    // drawn where CONPACK draws those of the same field counted in steps
    // (whole numbers, levels at the same counts; without line labels,
    // whose texts differ), and the palette's range is the field's own
    // levels. Labelled lines lie at the same places. So too for a field 3
    // steps up to a power of two (32, 64, 1024) at the step below it, its
    // last level a step below the power.
    const float ulp = std::nextafter(35.0f, 64.0f) - 35.0f;
    const int n = 41;
    struct Base {
        float value, step;
        std::vector<int> intervals;
    };
    std::vector<Base> bases{{35.0f, ulp, {1, 2}}};
    for (const float power : {32.0f, 64.0f, 1024.0f}) {
        const float step = power - std::nextafter(power, 0.0f);
        bases.push_back({power - 3.0f * step, step, {1}});
    }
    for (const Base& b : bases)
        for (const int interval : b.intervals)
            for (const int ipalet : {-9, 0, 2}) {
                const ncar::Ev kind = ipalet >= 2 ? ncar::Ev::fill : ncar::Ev::contour;
                steps(n, 0.0f, 1.0f);
                draw(ipalet, 0, 0, float(interval));
                const auto counted = drawn(kind);
                const float fflo = range.fflo, ffhi = range.ffhi;
                steps(n, b.value, b.step);
                draw(ipalet, 0, 0, float(interval) * b.step);
                ASSERT_FALSE(counted.empty()) << interval << " " << ipalet;
                if (ipalet == 0) {
                    auto places = [](const auto& lines) {
                        std::vector<float> xs;
                        for (const auto& [x, y] : lines) xs.insert(xs.end(), x.begin(), x.end());
                        std::sort(xs.begin(), xs.end());
                        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
                        return xs;
                    };
                    EXPECT_EQ(places(drawn(kind)), places(counted)) << b.value << " " << interval;
                } else {
                    EXPECT_EQ(drawn(kind), counted) << b.value << " " << interval << " " << ipalet;
                }
                EXPECT_EQ(ncar::cpgeti("NCL"), interval == 1 ? 2 : 1) << b.value;
                if (ipalet >= 2) {
                    EXPECT_EQ(range.fflo, b.value + fflo * b.step) << b.value;
                    EXPECT_EQ(range.ffhi, b.value + ffhi * b.step) << b.value;
                }
            }
    // With the palette's limits around the field.
    steps(n, 0.0f, 1.0f);
    draw(2, -4, 4, 1);
    const auto counted = drawn(ncar::Ev::fill);
    steps(n, 35.0f, ulp);
    draw(2, 35.0f - 4.0f * ulp, 35.0f + 4.0f * ulp, ulp);
    EXPECT_EQ(drawn(ncar::Ev::fill), counted);
    EXPECT_EQ(range.fflo, 35.0f - 4.0f * ulp);
    EXPECT_EQ(range.ffhi, 35.0f + 4.0f * ulp);
    // The rounding of a constant field around a round value, its range
    // within one interval (a level at 26.0 would run through it): nothing
    // drawn, without limits or with them.
    const float ulp26 = std::nextafter(26.0f, 64.0f) - 26.0f;
    for (const float limit : {0.0f, 0.32f})
        for (const int ipalet : {0, 2}) {
            field(41, 26.0f - 2.0f * ulp26, 26.0f + 2.0f * ulp26);
            range.fflo = -7;
            draw(ipalet, limit == 0.0f ? 0.0f : 26.0f - limit, limit == 0.0f ? 0.0f : 26.0f + limit, 0.01f);
            EXPECT_TRUE(plotfix::of_kind(ipalet >= 2 ? ncar::Ev::fill : ncar::Ev::contour).empty()) << limit;
            EXPECT_EQ(range.fflo, -7.0f) << limit << " " << ipalet;
        }
}

TEST_F(Conrec, LevelsThatFallTogetherPastAPowerOfTwo) {
    // A field 3 steps of 32-bit reals up to 64.0 (and down to -64.0, up to
    // 1024.0) at the interval of one step below it, the palette's limits
    // reaching past it, where the steps double and levels fall together:
    // drawn as the same field counted in steps is, each value in the band
    // of its level, no level that falls together drawn apart (CONPACK
    // refuses them with other area identifiers).
    const int n = 41;
    for (const float power : {64.0f, -64.0f, 1024.0f})
        for (const float above : {1.0f, 16.0f}) {
            // One step below |power|, counted from the far side of it.
            const float step = std::fabs(power) - std::nextafter(std::fabs(power), 0.0f);
            const float unit = power > 0.0f ? step : -step;
            // The levels in steps from the field's first value.
            const float lower = power > 0.0f ? -4.0f : -3.0f - above, upper = power > 0.0f ? 3.0f + above : 4.0f;
            steps(n, 0.0f, power > 0.0f ? 1.0f : -1.0f);
            draw(2, lower, upper, 1);
            const auto counted = drawn(ncar::Ev::fill);
            ASSERT_FALSE(counted.empty()) << power << " " << above;
            steps(n, power - 3.0f * unit, unit);
            const float base = power - 3.0f * unit;
            draw(2, base + lower * step, base + upper * step, step);
            EXPECT_EQ(drawn(ncar::Ev::fill), counted) << power << " " << above;
        }
    // A field across the power of two at that interval (the colour bar's
    // ramp over such levels), in plateaus: each value in the band that
    // holds it, above the last level whose exact value (flo + i finc) lies
    // at or below it.
    const int b1 = colopt.ibase(1, 2), b2 = colopt.ibase(2, 2);
    for (const float power : {64.0f, -64.0f, 1024.0f}) {
        const float step = std::fabs(power) - std::nextafter(std::fabs(power), 0.0f);
        const float unit = power > 0.0f ? step : -step;
        const float base = power - 3.0f * unit;
        const int k = 9;  // plateaus of base + j unit, j = 0..9, rounded past the power
        steps(n, base, unit, k);
        auto plateau = [&](int i) { return int(std::lround(float(k) * float(i) / float(n - 1))); };
        const float flo = std::min(base - 4.0f * step, base + 13.0f * unit), finc = step;
        const float fhi = std::max(base - 4.0f * step, base + 13.0f * unit);
        draw(2, flo, fhi, finc);
        // The plateaus between the first and the last (a value on a level
        // at the field's extreme draws no line there).
        for (int p = 1; p < k; ++p) {
            int first = n, last = -1;
            for (int i = 0; i < n; ++i)
                if (plateau(i) == p) first = std::min(first, i), last = std::max(last, i);
            const float v = z[std::size_t(first)];
            int band = 0;
            for (int l = 0; flo + float(l) * finc <= fhi; ++l)
                if (double(flo) + double(l) * double(finc) <= double(v)) band = l + 1;
            const int want = band == 0 ? -1 : std::min(b1 + band, b2);
            EXPECT_EQ(fill_at(1.0f + 0.5f * float(first + last), 2.0f), want) << power << " value " << v;
        }
    }
}

TEST(LevelsApart, TheStepOfTheFieldsOwnValues) {
    const float h64 = 64.0f - std::nextafter(64.0f, 0.0f);  // 2^-18, half the step above 64
    const float h1024 = 1024.0f - std::nextafter(1024.0f, 0.0f);
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        float flo, fhi, finc, lo, hi;
        bool apart;
    } cases[] = {
        {"field below 64 at the step below it", 64 - 16 * h64, 64 + 16 * h64, h64, 64 - 3 * h64, 64 - 2 * h64, true},
        {"field up to 64 at the step below it", 64 - 16 * h64, 64 + 16 * h64, h64, 64 - 3 * h64, 64, true},
        {"field past 64 at the step below it", 64 - 16 * h64, 64 + 16 * h64, h64, 64 - 3 * h64, 64 + 2 * h64, false},
        {"field past 64 at the step above it", 64 - 16 * h64, 64 + 16 * h64, 2 * h64, 64 - 3 * h64, 64 + 2 * h64, true},
        {"field above -64 at the step there", -64 - 16 * h64, -64 + 16 * h64, h64, -64, -64 + 3 * h64, true},
        {"field below 1024 at the step there", 1024 - 16 * h1024, 1024 + 16 * h1024, h1024, 1024 - 3 * h1024, 1024,
         true},
        {"0.001 at 20000", 19999.968f, 20000.032f, 0.001f, 19999.98f, 20000.02f, false},
        {"0.001 at 20000 below a field of 0 to 100", 19999.968f, 20000.032f, 0.001f, 0, 100, false},
        {"0.001 around 0 in a field up to 20000", -0.032f, 0.032f, 0.001f, -20000, 20000, true},
        {"the step below 64 past a field above 64", 64 - 16 * h64, 64 - h64, h64, 64, 70, true},
        {"no value: the levels past 64", 64 - 16 * h64, 64 + 16 * h64, h64, INFINITY, -INFINITY, false},
        {"no value: the levels below 64", 64 - 32 * h64, 64 - h64, h64, INFINITY, -INFINITY, true},
        {"below the smallest normal real", -1e-37f, 1e-37f, 1e-39f, -1e-37f, 1e-37f, false},
        {"limits not a number", nan, 1, 0.1f, 0, 1, false},
        {"CONPACK's own interval", 0, 1, -1, 0, 1, true},
        {"multiples of the interval", 0, 0, 1e-3f, 19999.98f, 20000.02f, true},
    };
    for (const Case& c : cases) EXPECT_EQ(levels_apart(c.flo, c.fhi, c.finc, c.lo, c.hi), c.apart) << c.what;
}

}  // namespace

TEST(CheckFieldLevels, StopsWhereTheLevelsCannotTellTheValuesApart) {
    // A field in 4 plateaus from lo to hi (hi - lo in 3 equal parts, each
    // rounded), the levels of a map or section over it: the run goes on
    // (status 0 here) or stops with its message (status 1).
    const float s64 = 64.0f - std::nextafter(64.0f, 0.0f), s32 = 32.0f - std::nextafter(32.0f, 0.0f);
    const float s1024 = 1024.0f - std::nextafter(1024.0f, 0.0f);
    const float s35 = std::nextafter(35.0f, 64.0f) - 35.0f;
    struct Case {
        const char* what;
        float lo, hi, flo, fhi, finc;
        bool stops;
        bool voids = false;  // a data void and the flag among the values
    } cases[] = {
        // Without limits: CONPACK's multiples of the interval.
        {"3 steps up to 64 at the step below it", 64 - 3 * s64, 64, 0, 0, s64, false},
        {"3 steps up to 32 at the step below it", 32 - 3 * s32, 32, 0, 0, s32, false},
        {"3 steps up to 1024 at the step below it", 1024 - 3 * s1024, 1024, 0, 0, s1024, false},
        {"3 steps down to -64 at the step above it", -64, -64 + 3 * s64, 0, 0, s64, false},
        {"3 steps above 35 at one step", 35, 35 + 3 * s35, 0, 0, s35, false},
        {"past 64 at the step below it", 64 - 3 * s64, 64 + 6 * s64, 0, 0, s64, true},
        {"past 64 at the step above it", 64 - 3 * s64, 64 + 6 * s64, 0, 0, 2 * s64, false},
        {"below 35 at half a step", 35 - 3 * s35, 35, 0, 0, 0.5f * s35, true},
        {"0.001 from 0 to 20000: the 256 levels above 0", 0, 20000, 0, 0, 0.001f, false},
        {"0.001 from -20000 to 20000", -20000, 20000, 0, 0, 0.001f, true},
        {"a constant field", 64, 64, 0, 0, 1e-9f, false},
        {"voids and the flag left out", 64 - 3 * s64, 64, 0, 0, s64, false, true},
        // With limits: the values the levels reach.
        {"up to 64, the levels past it", 64 - 3 * s64, 64, 64 - 16 * s64, 64 + 32 * s64, s64, false},
        {"past 64, the levels past it", 64 - 3 * s64, 64 + 6 * s64, 64 - 16 * s64, 64 + 32 * s64, s64, true},
        {"the levels apart at their own values", -20000, 20000, 0, 10, 1, false, true},
        {"0.001 at 20000", 19999.98f, 20000.02f, 19999.968f, 20000.032f, 0.001f, true},
        {"0.001 around 0 in a field up to 20000", -20000, 20000, -0.032f, 0.032f, 0.001f, false},
        {"no interval", 0, 1, 0, 1, 0, false},
        {"an infinite interval", 0, 1, 0, 1, INFINITY, true},
    };
    for (const Case& c : cases) {
        const int m = 13, n = 3;
        std::vector<float> z(std::size_t(m) * n);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < m; ++i) {
                const int part = i / 4 < 3 ? i / 4 : 3;  // 0, 0, 0, 0, 1, ..., 3
                z[std::size_t(i + j * m)] = part == 3 ? c.hi : c.lo + (c.hi - c.lo) * float(part) / 3.0f;
            }
        if (c.voids) z[1] = 0x1p100f, z[m + 2] = rt::flag;
        EXPECT_EXIT(
            {
                check_field_levels(z.data(), m, m, n, c.flo, c.fhi, c.finc, "salinity");
                std::exit(0);
            },
            testing::ExitedWithCode(c.stops ? 1 : 0), c.stops ? "cannot be told apart" : "")
            << c.what;
    }
}
