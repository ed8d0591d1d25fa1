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

}  // namespace
