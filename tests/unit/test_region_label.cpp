// The texts of the map label block: interval line and trimmed range line.
#include <gtest/gtest.h>

#include <string>

#include "region_label.h"

namespace {

std::string rtrim(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string range(float amn, float amx, const char* cf) {
    return rtrim(region_label_texts(1.0f, "(f10.1)", " m", amn, amx, cf).textm);
}

TEST(RegionLabel, IntervalLineKeepsItsZerosAndUnits) {
    const auto t = region_label_texts(10.0f, "(f10.1)", " m", -5000.0f, 0.0f, "(f10.1)");
    EXPECT_EQ(t.textc, "ci 10.0 m" + std::string(15, ' '));
    EXPECT_EQ(rtrim(t.textm), "-5000 to 0");
    // Ice coverage: a single blank as units.
    EXPECT_EQ(rtrim(region_label_texts(0.1f, "(f10.2)", " ", 0, 1, "(f10.3)").textc), "ci 0.10");
}

TEST(RegionLabel, RangeTrimsTrailingZerosByCharacters) {
    struct Case {
        float v;
        const char* cf;
        const char* text;
    } cases[] = {
        {12.0f, "(f10.3)", "12"},     {12.5f, "(f10.3)", "12.5"},   {0.0f, "(f10.3)", "0"},
        {100.05f, "(f10.3)", "100.05"}, {100.0f, "(f10.2)", "100"},  {0.1f, "(f10.2)", "0.1"},
        {1000.25f, "(f10.2)", "1000.25"}, {100.0f, "(f10.1)", "100"}, {0.0f, "(f10.1)", "0"},
        {100.5f, "(f10.1)", "100.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(range(c.v, c.v, c.cf), std::string(c.text) + " to " + c.text) << c.v;
}

TEST(RegionLabel, OverflowsAndOtherFormatsAreNotTrimmed) {
    // Too wide for its field: asterisks, untouched.
    EXPECT_EQ(range(1.0e12f, 1.0f, "(f10.1)"), "********** to 1");
    // A format wider than the 10-character record: asterisks.
    EXPECT_EQ(range(1.0f, 2.0f, "(f12.3)"), "********** to **********");
    // Exponent and integer texts keep their zeros.
    EXPECT_EQ(range(100.0f, 2000.0f, "(e10.3)"), "0.100E+03 to 0.200E+04");
    EXPECT_EQ(range(100.0f, 2000.4f, "(i6)"), "100 to 2000");
    // A narrower format leaves the record's last columns blank.
    EXPECT_EQ(range(1.5f, 20.0f, "(f6.2)"), "1.50 to 20.00");
}

TEST(RegionLabel, LinesAreCutAt24Characters) {
    const auto t = region_label_texts(123456.7f, "(f10.1)", " cm^2/s^2 and more", -123456.7f, 123456.7f, "(f10.1)");
    EXPECT_EQ(t.textc, "ci 123456.7 cm^2/s^2 and");
    EXPECT_EQ(t.textm, "-123456.7 to 123456.7   ");
}

// The lines as drawn: a number its format writes as asterisks, or a
// line's non-zero numbers all written as zero, are written with the fewest
// digits that show them; everything else as the log's lines.
TEST(RegionLabel, DrawnLinesShowTheirNumbers) {
    struct Case {
        float qq;
        const char* cf1;
        const char* cu;
        float amn, amx;
        const char* cf2;
        const char* textc;
        const char* textm;
    } cases[] = {
        // What the formats show: the log's lines.
        {10.0f, "(f10.1)", " m", -5000.0f, 0.0f, "(f10.1)", "ci 10.0 m", "-5000 to 0"},
        {0.1f, "(f10.2)", " ", 0.0f, 1.0f, "(f10.3)", "ci 0.10", "0 to 1"},
        // A field of 1e8: the minimum too wide for its record.
        {5e6f, "(f10.1)", " w/m^2", -97582848.0f, 97582848.0f, "(f10.1)", "ci 5000000.0 w/m^2",
         "-97582848 to 97582848"},
        // A field of 1e-6: interval and range not as zero.
        {5e-8f, "(f10.1)", " w/m^2", -9.758285e-7f, 9.758285e-7f, "(f10.1)", "ci 0.00000005 w/m^2",
         "-0.000001 to 0.000001"},
        {5e-8f, "(f10.1)", " m", 0.0f, 1e-7f, "(f10.1)", "ci 0.00000005 m", "0 to 0.0000001"},
        // A range whose other end shows digits keeps its zero.
        {0.1f, "(f10.2)", " ", 0.00060916f, 9.94f, "(f10.2)", "ci 0.10", "0 to 9.94"},
        {0.5f, "(f10.1)", " cm/s", -3e-16f, 4.5f, "(f10.1)", "ci 0.5 cm/s", "-0 to 4.5"},
        // A range whose ends read alike on a field that is not constant:
        // both ends at the fewest decimals that tell them apart.
        {1.0f, "(f10.1)", " w/m^2", 0.048f, 0.0486f, "(f10.1)", "ci 1.0 w/m^2", "0.048 to 0.049"},
        {0.1f, "(f10.2)", " w/m^2", 0.0479f, 0.0486f, "(f10.2)", "ci 0.10 w/m^2", "0.048 to 0.049"},
        {1e-6f, "(f10.1)", " m", 3.11e-5f, 3.19e-5f, "(f10.1)", "ci 0.000001 m", "0.000031 to 0.000032"},
        {0.5f, "(f10.1)", " deg", 12.31f, 12.34f, "(f10.1)", "ci 0.5 deg", "12.31 to 12.34"},
        // A constant field reads alike.
        {0.1f, "(f10.2)", " m", 0.05f, 0.05f, "(f10.2)", "ci 0.10 m", "0.05 to 0.05"},
        // A format wider than the record.
        {1.0f, "(f10.1)", " m", 1.0f, 2.0f, "(f12.3)", "ci 1.0 m", "1 to 2"},
        // An integer format: widened, or decimals where it shows zero.
        {0.3f, "(i5)", " mg/l", 0.2f, 123456.0f, "(i5)", "ci 0.3 mg/l", "0 to 123456"},
        {0.3f, "(i5)", " mg/l", -0.2f, 0.4f, "(i5)", "ci 0.3 mg/l", "-0.2 to 0.4"},
        // A field without a value keeps its range's asterisks.
        {1.0f, "(f10.1)", " m", 1e25f, -1e25f, "(f10.1)", "ci 1.0 m", "********** to **********"},
        // The interval line is never cut: it keeps its units whole, and an
        // interval written again whose decimals would run it past 24
        // characters takes the exponent form.
        {1.5e-9f, "(f10.1)", " cm^2/s^2", -1e9f, 1e9f, "(f10.1)", "ci 0.0000000015 cm^2/s^2",
         "-1000000000 to 1000000000"},
        {123456.7f, "(f10.1)", " cm^2/s^2 and more", 0, 1, "(f10.1)", "ci 123456.7 cm^2/s^2 and more", "0 to 1"},
        {123456.7f, "(f10.8)", " cm^2/s^2 and more", 0, 1, "(f10.1)", "ci 1.23e5 cm^2/s^2 and more", "0 to 1"},
        {1e-21f, "(f10.1)", " m", 0, 1, "(f10.1)", "ci 1.e-21 m", "0 to 1"},
        // One and two steps of 32-bit reals at -1e-3.
        {1.164153218e-10f, "(f10.3)", " psu", -0.001f, -0.0009999999f, "(f10.2)", "ci 1.16e-10 psu",
         "-0.001 to -0.0009999999"},
        {2.328306437e-10f, "(f10.3)", " psu", -0.001f, -0.0009999998f, "(f10.2)", "ci 2.33e-10 psu",
         "-0.001 to -0.0009999998"},
        // An interval that its format rounds: with the decimals it needs
        // to read as itself.
        {0.05f, "(f10.1)", " cm/s", 0.28813836f, 4.9626427f, "(f10.1)", "ci 0.05 cm/s", "0.3 to 5"},
        {0.25f, "(f10.1)", " sv", -1.0f, 1.0f, "(f10.1)", "ci 0.25 sv", "-1 to 1"},
        {0.005f, "(f10.2)", " m", 0.0f, 1.0f, "(f10.2)", "ci 0.005 m", "0 to 1"},
        {2.5f, "(f10.1)", " cm/s", 0.0f, 1.0f, "(f10.1)", "ci 2.5 cm/s", "0 to 1"},
        {0.0f, "(f10.1)", " m", 0.0f, 1.0f, "(f10.1)", "ci 0.0 m", "0 to 1"},
    };
    for (const auto& c : cases) {
        const auto t = region_label_drawn_texts(c.qq, c.cf1, c.cu, c.amn, c.amx, c.cf2);
        EXPECT_EQ(rtrim(t.textc), c.textc) << c.qq;
        EXPECT_EQ(rtrim(t.textm), c.textm) << c.amn;
    }
    // A field drawn as a constant one (constant but for rounding) keeps
    // its ends as they read.
    EXPECT_EQ(rtrim(region_label_drawn_texts(0.1f, "(f10.3)", " psu", 35.0f, 35.00002f, "(f10.3)", true).textm),
              "35 to 35");
    EXPECT_EQ(rtrim(region_label_drawn_texts(0.1f, "(f10.3)", " psu", 35.0f, 35.00002f, "(f10.3)").textm),
              "35 to 35.00002");
    // The log's lines keep the formats' texts.
    const auto log = region_label_texts(5e-8f, "(f10.1)", " w/m^2", -9.758285e-7f, 9.758285e-7f, "(f10.1)");
    EXPECT_EQ(rtrim(log.textc), "ci 0.0 w/m^2");
    EXPECT_EQ(rtrim(log.textm), "-0 to 0");
    EXPECT_EQ(rtrim(region_label_texts(0.05f, "(f10.1)", " cm/s", 0.28813836f, 4.9626427f, "(f10.1)").textc),
              "ci 0.1 cm/s");
    EXPECT_EQ(rtrim(region_label_texts(1.164153218e-10f, "(f10.3)", " psu", -0.001f, -0.0009999999f, "(f10.2)").textc),
              "ci 0.000 psu");
}

}  // namespace
