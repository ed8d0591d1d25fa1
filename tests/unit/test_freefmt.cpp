// Free-format reads of deck lines and free-format writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "rt/freefmt.h"
#include "rt/units.h"

namespace {

using rt::FreeStatus;

// The starting values are ones no deck line in the table below spells out, so a target the parser
// left alone can be told from one it stored.
struct Line {
    FreeStatus st;
    int i = -1;
    std::string name = "??????";
};

// A deck line read as an integer value and a six-character name.
Line int_name(std::string_view text) {
    Line r;
    // Targets are filled in list order. The 6 is the width a text is padded or cut to: botqq comes
    // back with one trailing blank, toolongname as toolon.
    r.st = rt::free_parse(text, {&r.i, {&r.name, 6}});
    return r;
}

// An unquoted name ends at a blank, comma or slash, and a quote inside it is an ordinary
// character. A closing quote must be followed by a separator, so "ab"cd is bad. A star means a
// repeat only after a count: 3*ab reads as ab, while ab*cd stays whole.
TEST(FreeParse, DeckLineForms) {
    struct Case {
        const char* line;
        FreeStatus st;
        // Items stored before a failure or the end of the line stay stored, so a bad or eof case
        // can still expect 2 here.
        int i;
        const char* name;
    } cases[] = {
        {"2 kpalet comment", FreeStatus::ok, 2, "kpalet"},
        {"  2   'kpalet'  any comment", FreeStatus::ok, 2, "kpalet"},
        {"2,'kpalet'", FreeStatus::ok, 2, "kpalet"},
        {"2 , kpalet", FreeStatus::ok, 2, "kpalet"},
        {"-7\t\"botqq\"", FreeStatus::ok, -7, "botqq "},
        {"+7 sshqq", FreeStatus::ok, 7, "sshqq "},
        {"2 toolongname", FreeStatus::ok, 2, "toolon"},
        {"2 'kp''alet'", FreeStatus::ok, 2, "kp'ale"},
        {"2 kpal/et", FreeStatus::ok, 2, "kpal  "},
        {"2 kpal,et", FreeStatus::ok, 2, "kpal  "},
        {"2 ab\"cd", FreeStatus::ok, 2, "ab\"cd "},
        {"2 3*ab", FreeStatus::ok, 2, "ab    "},
        {"2 ab*cd", FreeStatus::ok, 2, "ab*cd "},
        {"2 \"ab\"cd", FreeStatus::bad, 2, "??????"},
        {"2.5 kpalet", FreeStatus::bad, -1, "??????"},
        {"3000000000 kpalet", FreeStatus::bad, -1, "??????"},
        {"-2147483648 kpalet", FreeStatus::ok, -2147483648, "kpalet"},
        {"x kpalet", FreeStatus::bad, -1, "??????"},
        {"2", FreeStatus::eof, 2, "??????"},
        {"", FreeStatus::eof, -1, "??????"},
        {"2 / kpalet", FreeStatus::ok, 2, "??????"},
        {",kpalet", FreeStatus::ok, -1, "kpalet"},
        {"2,,", FreeStatus::ok, 2, "??????"},
        {"0*2 x", FreeStatus::bad, -1, "??????"},
    };
    for (const Case& c : cases) {
        const Line r = int_name(c.line);
        EXPECT_EQ(r.st, c.st) << c.line;
        EXPECT_EQ(r.i, c.i) << c.line;
        EXPECT_EQ(r.name, c.name) << c.line;
    }
}

// The exponent may follow e, d, q or a bare sign, so 1.5+3 is 1500, but it needs digits. Underflow
// is accepted as zero while overflow is bad. 16777217 is 2^24 + 1, which float cannot hold, so it
// rounds to 16777216.
TEST(FreeParse, RealForms) {
    struct Case {
        const char* text;
        bool ok;
        float v;
    } cases[] = {
        {"1", true, 1.0f},         {"1.", true, 1.0f},         {".5", true, 0.5f},
        {"1e3", true, 1000.0f},    {"1d3", true, 1000.0f},     {"1.5E-02", true, 0.015f},
        {"+2.5", true, 2.5f},      {"-.5e-1", true, -0.05f},   {"1.5+3", true, 1500.0f},
        {"2.5D2", true, 250.0f},   {"1.5q2", true, 150.0f},    {"1e-50", true, 0.0f},
        {"0.1", true, 0.1f},       {"16777217", true, 16777216.0f},
        {"1e50", false, 0},        {"inf", false, 0},          {"nan", false, 0},
        {"abc", false, 0},         {"e5", false, 0},           {".", false, 0},
        {"1.e", false, 0},         {"1.5e", false, 0},         {"1d", false, 0},
        {"1.2.3", false, 0},       {"--1", false, 0},          {"1e+", false, 0},
        {"'1.5'", false, 0},       {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        // No text in the table reads as -99, so a rejected item that still wrote to its target
        // would show.
        float x = -99.0f;
        std::string why;
        const FreeStatus st = rt::free_parse(c.text, {&x}, &why);
        EXPECT_EQ(st, c.ok ? FreeStatus::ok : FreeStatus::bad) << c.text;
        if (c.ok) {
            EXPECT_EQ(x, c.v) << c.text;
        } else {
            EXPECT_EQ(x, -99.0f) << c.text;
            EXPECT_FALSE(why.empty());
        }
    }
    // The range check follows the target type: 1e50 is bad for a float but fits a double. Passing
    // through float would turn 0.1 into about 0.10000000149 and fail the exact comparison.
    double d = 0;
    EXPECT_EQ(rt::free_parse("0.1", {&d}), FreeStatus::ok);
    EXPECT_EQ(d, 0.1);  // rounded once, to double
    EXPECT_EQ(rt::free_parse("1e50", {&d}), FreeStatus::ok);
    EXPECT_EQ(d, 1e50);
    EXPECT_EQ(rt::free_parse("1e400", {&d}), FreeStatus::bad);
}

// After an optional dot the first letter decides, in either case, and the rest is ignored: fxyz is
// false.
TEST(FreeParse, Logicals) {
    struct Case {
        const char* text;
        FreeStatus st;
        bool v;
    } cases[] = {
        {"T", FreeStatus::ok, true},        {"f", FreeStatus::ok, false},     {".true.", FreeStatus::ok, true},
        {".FALSE.", FreeStatus::ok, false}, {".tru", FreeStatus::ok, true},   {"fxyz", FreeStatus::ok, false},
        {"x", FreeStatus::bad, false},      {"1", FreeStatus::bad, false},    {".", FreeStatus::bad, false},
    };
    for (const Case& c : cases) {
        // Starting from the opposite of the expected value makes an ok read that stored nothing
        // fail.
        bool l = !c.v;
        EXPECT_EQ(rt::free_parse(c.text, {&l}), c.st) << c.text;
        if (c.st == FreeStatus::ok) {
            EXPECT_EQ(l, c.v) << c.text;
        }
    }
}

// Null items, repeat counts and slashes: what a list-directed read leaves
// in three targets that start at -1.
TEST(FreeParse, NullsRepeatsAndSlash) {
    struct Case {
        const char* line;
        FreeStatus st;
        // A -1 marks a target that must keep its start value. In "2* 7" the count has no value, so
        // x and y are skipped and z gets 7; in "5*2" the surplus repeats are dropped.
        float x, y, z;
    } cases[] = {
        {"1,,3", FreeStatus::ok, 1, -1, 3},
        {"1 , , 3", FreeStatus::ok, 1, -1, 3},
        {"1 ,2 ,3 4", FreeStatus::ok, 1, 2, 3},
        {" , 1 ,  , 7", FreeStatus::ok, -1, 1, -1},
        {"2*4 7", FreeStatus::ok, 4, 4, 7},
        {"2* 7", FreeStatus::ok, -1, -1, 7},
        {"5*2", FreeStatus::ok, 2, 2, 2},
        {"1 / 7", FreeStatus::ok, 1, -1, -1},
        {"1 2/", FreeStatus::ok, 1, 2, -1},
        {"/", FreeStatus::ok, -1, -1, -1},
        {"1 2", FreeStatus::eof, 1, 2, -1},
        {"0*1 2 3", FreeStatus::bad, -1, -1, -1},
        {"1 2 x", FreeStatus::bad, 1, 2, -1},
    };
    for (const Case& c : cases) {
        float x = -1, y = -1, z = -1;
        EXPECT_EQ(rt::free_parse(c.line, {&x, &y, &z}), c.st) << c.line;
        EXPECT_EQ(x, c.x) << c.line;
        EXPECT_EQ(y, c.y) << c.line;
        EXPECT_EQ(z, c.z) << c.line;
    }
    float x = -1, y = -1;
    // With the last argument true, running out of items is ok instead of eof, and y is left as it
    // was.
    EXPECT_EQ(rt::free_parse("5", {&x, &y}, nullptr, true), FreeStatus::ok);
    EXPECT_EQ(x, 5.0f);
    EXPECT_EQ(y, -1.0f);
}

TEST(FreeParse, Texts) {
    std::string a, b;
    // The doubled quotes collapse first, then the width applies: nine characters gain three
    // blanks, and say "x" is cut to three.
    EXPECT_EQ(rt::free_parse("'it''s here' \"say \"\"x\"\"\"", {{&a, 12}, {&b, 3}}), FreeStatus::ok);
    EXPECT_EQ(a, "it's here   ");
    EXPECT_EQ(b, "say");
    EXPECT_EQ(rt::free_parse("'a,b/c d'", {{&a, 8}}), FreeStatus::ok);
    EXPECT_EQ(a, "a,b/c d ");
    // A quote left open runs to the end of the text and is still ok.
    EXPECT_EQ(rt::free_parse("'open quote", {{&a, 12}}), FreeStatus::ok);
    EXPECT_EQ(a, "open quote  ");
    // A target of width 0 still uses up its item, so 1.5 is passed over and x reaches b.
    EXPECT_EQ(rt::free_parse("1.5 x", {{&a, 0}, {&b, 2}}), FreeStatus::ok);
    EXPECT_EQ(a, "");
    EXPECT_EQ(b, "x ");
}

// A deck on a text unit: empty lines are passed over and a line that ends
// early continues on the next one.
TEST(FreeRead, ContinuesOverLines) {
    // The process id keeps test processes running at the same time off each other's file.
    const std::string path = ::testing::TempDir() + "free_read_deck." + std::to_string(getpid()) + ".txt";
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs("\n\n   2\n'kpalet' first comment\n0.5,botqq\r\n7 /\n1 2\n", f);
        std::fclose(f);
    }
    ASSERT_TRUE(rt::text_open(21, path, rt::TextMode::read));
    int i = 0;
    std::string name;
    // The name comes from the line after the 2. What follows it there is dropped, and the next
    // read starts on a new line.
    EXPECT_EQ(rt::free_read(21, {&i, {&name, 6}}), FreeStatus::ok);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(name, "kpalet");
    float x = 0;
    EXPECT_EQ(rt::free_read(21, {&x, {&name, 6}}), FreeStatus::ok);
    EXPECT_EQ(x, 0.5f);
    // The carriage return before the line feed does not become part of the name; the sixth
    // character is padding.
    EXPECT_EQ(name, "botqq ");
    int j = -1;
    EXPECT_EQ(rt::free_read(21, {&i, &j}), FreeStatus::ok);  // the slash ends the read
    EXPECT_EQ(i, 7);
    EXPECT_EQ(j, -1);
    std::string why;
    int k = -1;
    // Only "1 2" is left for three targets, so i and j are stored before the file ends.
    EXPECT_EQ(rt::free_read(21, {&i, &j, &k}, &why), FreeStatus::eof);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(j, 2);
    EXPECT_EQ(why, "end of file on text unit 21");
    EXPECT_EQ(rt::free_read(21, {&i}, &why), FreeStatus::eof);
    rt::text_close(21);

    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs("1 2\nx\n", f);
        std::fclose(f);
    }
    ASSERT_TRUE(rt::text_open(21, path, rt::TextMode::read));
    // The first line fills i and j, then the read continues to the next line, where x fails for k.
    EXPECT_EQ(rt::free_read(21, {&i, &j, &k}, &why), FreeStatus::bad);
    EXPECT_EQ(why, "cannot read \"x\" as an integer");
    rt::text_close(21);
    std::remove(path.c_str());
}

// A line opens with one blank. Numbers and logicals each add a blank in front, texts add none,
// hence two blanks before 1.5 and none between -3 and x.
TEST(FreeLine, Spacing) {
    EXPECT_EQ(rt::free_line({"error in blkini - input ", "kpalx ", " but should be ", "kpalet"}),
              " error in blkini - input kpalx  but should be kpalet");
    EXPECT_EQ(rt::free_line({"IOS = ", 5}), " IOS =  5");
    EXPECT_EQ(rt::free_line({1.5f, 0.1, true, -3, "x"}), "  1.5 0.1 T -3x");
    EXPECT_EQ(rt::free_line({0.1f, 1e20f, 2.5e-7}), "  0.1 1e+20 2.5e-07");
    EXPECT_EQ(rt::free_line({}), "");
    // The largest finite float must be written with enough digits to read back exactly, without
    // being rejected as overflow.
    float back = 0;
    EXPECT_EQ(rt::free_parse(rt::free_line({3.4028235e38f}), {&back}), FreeStatus::ok);
    EXPECT_EQ(back, 3.4028235e38f);
}

}  // namespace
