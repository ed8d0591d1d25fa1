// Numbers a label's own format cannot show: which texts show their values,
// the fewest decimals that do, and label formats made to show them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "label_digits.h"

namespace {

TEST(LabelDigits, WhatATextShows) {
    struct Case {
        const char* text;
        float x;
        bool shown;
    } cases[] = {
        {"  0.0", 0.0f, true},        {"  0.0", 1e-6f, false},      {" -0.0", -1e-6f, false},
        {"  -.", -1e-6f, false},      {"0.", 0.0f, true},           {"0.0001", 1e-4f, true},
        {"*****", 123456.0f, false},  {"**********", 0.0f, false},  {"1.2e5", 123456.0f, true},
        {"0.0E+00", 1e-30f, false},   {"  1.0E-07", 1e-7f, true},   {"   69", 68.6f, true},
        {"    0", 0.3f, false},       {"NaN", std::nanf(""), true}, {"Infinity", INFINITY, true},
    };
    for (const auto& c : cases) EXPECT_EQ(shows_value(c.text, c.x), c.shown) << c.text << " " << c.x;
}

TEST(LabelDigits, NumbersOfATextToWriteAgain) {
    struct Case {
        std::vector<std::string> texts;
        std::vector<float> xs;
        std::vector<bool> again;
    } cases[] = {
        {{"  20.0"}, {20.0f}, {false}},
        {{"   0.0"}, {5e-8f}, {true}},
        {{"   0.0"}, {0.0f}, {false}},
        {{"*****", "  12.5"}, {-123456.0f, 12.5f}, {true, false}},
        // Every number as zero: the non-zero ones.
        {{"  -0.0", "   0.0"}, {-1e-6f, 1e-6f}, {true, true}},
        {{"   0.0", "   0.0"}, {0.0f, 1e-7f}, {false, true}},
        // One that shows digits: the zeros stand.
        {{"  0.00", "  9.94"}, {0.0006f, 9.94f}, {false, false}},
        {{"  -0.0", "   4.5"}, {-3e-16f, 4.5f}, {false, false}},
        {{"  -0.0", "*******"}, {-3e-16f, 1e9f}, {false, true}},
        {{"NaN", "   0.0"}, {std::nanf(""), 1e-7f}, {false, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(unshown_values(c.texts, c.xs), c.again) << c.texts.front();
}

TEST(LabelDigits, NumbersOfATextThatReadAlike) {
    struct Case {
        std::vector<std::string> texts;
        std::vector<float> xs;
        std::vector<bool> alike;
    } cases[] = {
        {{"0.05", "0.05"}, {0.0479f, 0.0486f}, {true, true}},
        {{"  0.050", " 0.05"}, {0.0479f, 0.0486f}, {true, true}},
        {{"0.00003", "0.00003"}, {3.11e-5f, 3.19e-5f}, {true, true}},
        // A constant field reads alike as it is.
        {{"27.200", "27.200"}, {27.2f, 27.2f}, {false, false}},
        {{"-0", "0"}, {-0.0f, 0.0f}, {false, false}},
        // Apart, or no number.
        {{"0.048", "0.049"}, {0.0479f, 0.0486f}, {false, false}},
        {{"*****", "*****"}, {1e9f, 2e9f}, {false, false}},
        {{"NaN", "NaN"}, {std::nanf(""), std::nanf("")}, {false, false}},
        {{"1.0", "2.0", "1.0"}, {1.0f, 2.0f, 1.04f}, {true, false, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(alike_values(c.texts, c.xs), c.alike) << c.texts.front();
}

TEST(LabelDigits, DigitsTexts) {
    struct Case {
        float x;
        int d;
        DigitsForm form;
        const char* text;
    } cases[] = {
        {68.5f, 0, DigitsForm::fixed, "69"},          {-68.5f, 0, DigitsForm::fixed, "-69"},
        {0.3f, 0, DigitsForm::fixed, "0"},            {68.5f, 1, DigitsForm::fixed, "68.5"},
        {5e-8f, 8, DigitsForm::fixed, "0.00000005"},  {-9.758285e-7f, 6, DigitsForm::fixed, "-0.000001"},
        {-97582848.0f, 1, DigitsForm::fixed, "-97582848.0"}, {1e20f, 0, DigitsForm::fixed, "100000002004087734272"},
        {100500.0f, 1, DigitsForm::exponent, "1.0E+05"}, {100500.0f, 3, DigitsForm::exponent, "1.005E+05"},
    };
    for (const auto& c : cases) EXPECT_EQ(digits_text(c.x, c.d, c.form), c.text) << c.x << " " << c.d;
}

TEST(LabelDigits, FewestDecimals) {
    struct Case {
        std::vector<float> xs;
        int d;
        DigitsForm form;
        bool distinct;
        int want;
    } cases[] = {
        // What the format shows keeps its decimals.
        {{0.0f, 0.5f, 1.0f}, 1, DigitsForm::fixed, true, 1},
        {{60.0f, 61.0f, 62.0f}, 0, DigitsForm::fixed, true, 0},
        {{-97582848.0f}, 1, DigitsForm::fixed, false, 1},
        // A half step above 49: integers alike.
        {{68.0f, 68.5f, 69.0f, 69.5f}, 0, DigitsForm::fixed, true, 1},
        // Alike is only a fault where asked for.
        {{68.0f, 68.4f}, 0, DigitsForm::fixed, false, 0},
        // Non-zero values as zero: the first significant digit of each.
        {{-1.5e-6f, -1e-6f, -5e-7f, 0.0f, 5e-7f}, 4, DigitsForm::fixed, true, 7},
        {{5e-8f}, 1, DigitsForm::fixed, false, 8},
        {{-9.758285e-7f}, 1, DigitsForm::fixed, false, 7},
        {{1e-5f}, 1, DigitsForm::fixed, false, 5},
        {{0.00060916f}, 2, DigitsForm::fixed, false, 4},
        // A 0.005 step under two decimals: 0.005 as zero, 0.015 as 0.01 or 0.02.
        {{0.0f, 0.005f, 0.01f, 0.015f, 0.02f}, 2, DigitsForm::fixed, true, 3},
        // Exponent labels alike: mantissa decimals.
        {{100000.0f, 100500.0f, 101000.0f}, 1, DigitsForm::exponent, true, 3},
        {{100000.0f, 150000.0f}, 1, DigitsForm::exponent, true, 1},
        // Values not finite count as shown.
        {{std::nanf(""), INFINITY}, 1, DigitsForm::fixed, true, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown_decimals(c.xs, c.d, c.form, c.distinct), c.want) << c.xs.front() << " " << c.d;
}

// A label format written with its values, as a label draws it.
std::string written(const ShowingFormat& f) { return rt::fmt_lines(f.format, f.items).at(0); }

TEST(LabelDigits, FormatsMadeToShowTheirValues) {
    struct Case {
        const char* cf;
        std::vector<float> xs;
        const char* format;
        const char* text;
    } cases[] = {
        // Shown: the format and its text as they are.
        {"('ci ',f5.1,' m')", {20.0f}, "('ci ',f5.1,' m')", "ci  20.0 m"},
        {"(f6.1,' to',f7.1)", {-5.0f, 5000.0f}, "(f6.1,' to',f7.1)", "  -5.0 to 5000.0"},
        {"(\"ci \",i5  ,1x,\"mg/l\")", {3.4f}, "(\"ci \",i5  ,1x,\"mg/l\")", "ci     3 mg/l"},
        // Asterisks: the width the number needs; every number a column more.
        {"('ci ',f5.2,' cm/day')", {2000.0f}, "('ci ',f8.2,' cm/day')", "ci  2000.00 cm/day"},
        {"(f6.1,' to',f7.1)", {-22256.6f, 17853.8f}, "(f9.1,' to',f8.1)", " -22256.6 to 17853.8"},
        {"('ci',1xf5.2)", {2000.0f}, "('ci',1xf8.2)", "ci  2000.00"},
        {"(f10.1)", {-97582848.0f}, "(f12.1)", " -97582848.0"},
        {"(i3)", {12345.0f}, "(i6)", " 12345"},
        {"(i5)", {1e16f}, "(f19.0)", " 10000000272564224."},
        // Non-zero as zero: decimals to the first significant digit.
        {"('ci ',f5.1,' w/m^2')", {5e-8f}, "('ci ',f11.8,' w/m^2')", "ci  0.00000005 w/m^2"},
        {"(f7.1,' to',f8.1)", {-9.758285e-7f, 9.758285e-7f}, "(f11.7,' to',f10.7)", " -0.0000010 to 0.0000010"},
        {"(\"ci \",i5,1x,\"mg/l\")", {0.3f}, "(\"ci \",f6.1,1x,\"mg/l\")", "ci    0.3 mg/l"},
        {"(i5.3)", {0.3f}, "(f6.1)", "   0.3"},
        // A range whose maximum shows digits keeps its minimum's zeros.
        {"(f6.2,' to',f7.2)", {0.0006f, 9.94f}, "(f6.2,' to',f7.2)", "  0.00 to   9.94"},
        // Zero is shown; blanks outside quotes mean nothing once rewritten.
        {"( f6.2 ,' to', f7.2 )", {0.0f, 1e-5f}, "(f7.2,' to',f8.5)", "   0.00 to 0.00001"},
        // E and G descriptors show every value themselves.
        {"(e10.3,' to',f4.1)", {1e-9f, 1e6f}, "(e10.3,' to',f10.1)", " 0.100E-08 to 1000000.0"},
        // A range whose ends read alike on a field that is not constant:
        // the fewest decimals that tell them apart.
        {"(f7.1,' to',f8.1)", {0.0479f, 0.0486f}, "(f8.3,' to',f9.3)", "   0.048 to    0.049"},
        {"(f7.1,' to',f8.1)", {3.11e-5f, 3.19e-5f}, "(f9.6,' to',f9.6)", " 0.000031 to 0.000032"},
        {"(f6.1,' to',f7.1)", {12.31f, 12.34f}, "(f7.2,' to',f8.2)", "  12.31 to   12.34"},
        {"(i5,' to',i5)", {3.2f, 3.4f}, "(f6.1,' to',f6.1)", "   3.2 to   3.4"},
        // A constant field reads alike.
        {"(f6.2,' to',f7.2)", {12.3f, 12.3f}, "(f6.2,' to',f7.2)", " 12.30 to  12.30"},
        // A number that fills its field after a text gets a blank before
        // it; a blank of a positioning descriptor is one.
        {"(f6.3,' to',f6.3)", {27.2f, 27.2f}, "(f7.3,' to',f7.3)", " 27.200 to 27.200"},
        {"(f6.1,' to',f6.1)", {-999.5f, -100.5f}, "(f7.1,' to',f7.1)", " -999.5 to -100.5"},
        {"('ci',1xf5.2)", {20.0f}, "('ci',1xf5.2)", "ci 20.00"},
        {"('ci',f5.2)", {20.0f}, "('ci',f6.2)", "ci 20.00"},
        // Descriptors that do not match the values: left alone.
        {"(2f6.1)", {1e9f, 2e9f}, "(2f6.1)", "************"},
    };
    for (const auto& c : cases) {
        const ShowingFormat f = showing_format(c.cf, c.xs);
        EXPECT_EQ(f.format, c.format) << c.cf;
        EXPECT_EQ(f.changed, std::string(c.cf) != c.format) << c.cf;
        EXPECT_EQ(written(f), c.text) << c.cf;
    }
    // The values of a field drawn as a constant one keep reading alike.
    const float near[2] = {35.0f, 35.00002f};
    const ShowingFormat kept = showing_format("(f6.2,' to',f7.2)", near, {}, true);
    EXPECT_FALSE(kept.changed);
    EXPECT_EQ(written(kept), " 35.00 to  35.00");
    EXPECT_EQ(written(showing_format("(f6.2,' to',f7.2)", near)), " 35.00000 to 35.00002");
    // A range's numbers each with a format of its own, told apart from
    // both ends.
    const float ends[2] = {0.0479f, 0.0486f};
    const ShowingFormat low = showing_format("(f10.2)", std::span(ends, 1), ends);
    EXPECT_EQ(low.format, "(f11.3)");
    EXPECT_EQ(written(low), "      0.048");
    const ShowingFormat high = showing_format("(f10.2)", std::span(ends + 1, 1), ends);
    EXPECT_EQ(written(high), "      0.049");
}

// An interval is written to read as itself: where its descriptor rounds
// it, with the decimals it needs; elsewhere as its format writes it.
TEST(LabelDigits, IntervalsReadAsThemselves) {
    struct Case {
        const char* cf;
        float x;
        const char* format;
        const char* text;
    } cases[] = {
        {"('ci ',f4.1,' cm/s')", 0.05f, "('ci ',f5.2,' cm/s')", "ci  0.05 cm/s"},
        {"('ci ',f4.1,' sv')", 0.25f, "('ci ',f5.2,' sv')", "ci  0.25 sv"},
        {"('ci ',f4.1,' sv')", 2.5f, "('ci ',f4.1,' sv')", "ci  2.5 sv"},
        {"('ci ',f5.3,' psu')", 0.0125f, "('ci ',f7.4,' psu')", "ci  0.0125 psu"},
        {"('ci ',i3)", 2.5f, "('ci ',f4.1)", "ci  2.5"},
        {"('ci ',f4.1,' m')", 0.0f, "('ci ',f4.1,' m')", "ci  0.0 m"},
        // A value a 32-bit real holds a little off its decimals reads as them.
        {"('ci ',f4.1,' m')", 0.049999997f, "('ci ',f5.2,' m')", "ci  0.05 m"},
    };
    for (const auto& c : cases) {
        const ShowingFormat f = showing_format(c.cf, std::span(&c.x, 1), {}, false, true);
        EXPECT_EQ(f.format, c.format) << c.cf << " " << c.x;
        EXPECT_EQ(written(f), c.text) << c.cf << " " << c.x;
    }
    // Without whole, the format's rounding stays.
    const float x = 0.05f;
    EXPECT_EQ(written(showing_format("('ci ',f4.1,' cm/s')", std::span(&x, 1))), "ci  0.1 cm/s");
    EXPECT_TRUE(reads_as_value("0.05", 0.05f));
    EXPECT_FALSE(reads_as_value(" 0.1", 0.05f));
    EXPECT_FALSE(reads_as_value("****", 0.05f));
}

// An interval written again keeps its fixed text where its line has room;
// where its decimals would run the line past 24 characters it takes the
// short exponent form, at the fewest decimals (up to two) that read as it.
TEST(LabelDigits, IntervalsWhoseDecimalsRunLong) {
    EXPECT_EQ(exponent_text(1.164153218e-10f, 2), "1.16e-10");
    EXPECT_EQ(exponent_text(1e-21f, 0), "1.e-21");
    EXPECT_EQ(exponent_text(123456.7f, 2), "1.23e5");
    EXPECT_EQ(exponent_text(-2.5e-7f, 1), "-2.5e-7");
    struct Case {
        float x;
        const char* fixed;
        std::size_t rest;
        const char* text;
    } cases[] = {
        // One and two steps of 32-bit reals at -1e-3, with " psu".
        {1.164153218e-10f, "0.0000000001164153", 7, "1.16e-10"},
        {2.328306437e-10f, "0.0000000002328306", 7, "2.33e-10"},
        {2.5e-10f, "0.00000000025", 7 + 6, "2.5e-10"},
        {1e-21f, "0.000000000000000000001", 5, "1.e-21"},
        // The line has room: fixed, also at exactly 24 characters.
        {1.164153218e-10f, "0.0000000001164153", 6, "0.0000000001164153"},
        {1.5e-9f, "0.0000000015", 12, "0.0000000015"},
        {5e-8f, "0.00000005", 9, "0.00000005"},
        // A long unit alone makes no exponent: the fixed text is shorter.
        {0.05f, "0.05", 25, "0.05"},
        {0.0f, "0.0", 30, "0.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(interval_number(c.x, c.fixed, c.rest), c.text) << c.x;
}

// The numbers of a label line as written, and the line with a number of its
// own in the descriptor's place.
TEST(LabelDigits, LinesWithTheirNumbers) {
    const float x = 1.164153218e-10f;
    const ShowingFormat f = showing_format("('ci ',f5.3,' psu')", std::span(&x, 1), {}, false, true);
    EXPECT_EQ(written_numbers(f), std::vector<std::string>{"0.0000000001164153"});
    EXPECT_EQ(line_with_number("('ci ',f5.3,' psu')", "1.16e-10"), "ci 1.16e-10 psu");
    EXPECT_EQ(line_with_number("('ci ', f5.2)", "1.e-21"), "ci 1.e-21");
    EXPECT_EQ(line_with_number("(f6.2,' to',f7.2)", "1"), "");
}

}  // namespace
