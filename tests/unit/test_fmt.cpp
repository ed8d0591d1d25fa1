// Formatter cases: the expected lines and values are gfortran's for the same
// format and items (tools/fmt_oracle.py writes both tables, fmt_cases.inc).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "rt/fmt.h"

#include "fmt_cases.inc"

namespace {

// Checks the Fortran-style formatter in both directions: items to lines through fmt_lines and
// fmt_string, and a line back to variables through fmt_read. Two tables from the included case
// file drive the broad comparisons, and hand-written cases cover infinities, reversion, digit
// rounding and the limits on runaway formats. The write calls stop the process on an error, so
// those cases run in a child process whose log is read afterwards; fmt_check, fmt_value_item and
// fmt_read instead return false and give a reason.
struct WriteCase {
    const char* format;
    std::vector<rt::FmtArg> items;
    std::vector<std::string> lines;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<WriteCase>& write_cases() {
    static const std::vector<WriteCase> cases = {
FMT_WRITE_CASES
    };
    return cases;
}

TEST(FmtWrite, MatchesGfortran) {
    for (const WriteCase& c : write_cases()) {
        const std::vector<std::string> got = rt::fmt_lines(c.format, std::span<const rt::FmtArg>(c.items));
        // Whole vectors are compared, so a missing line or a lost trailing blank fails as well as
        // a wrong digit.
        EXPECT_EQ(got, c.lines) << "format " << c.format;
        std::string why;
        EXPECT_TRUE(rt::fmt_check(c.format, &why)) << c.format << ": " << why;
    }
}

// Infinity and NaN as gfortran writes them.
TEST(FmtWrite, InfinityAndNan) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(rt::fmt_string("(f8.3)", {inf}), "Infinity");
    // The long form with its sign needs nine characters, so width 8 falls back to -Inf, set to the
    // right. Below four characters even that does not fit and the field fills with asterisks.
    EXPECT_EQ(rt::fmt_string("(f8.3)", {-inf}), "    -Inf");
    EXPECT_EQ(rt::fmt_string("(f9.3)", {-inf}), "-Infinity");
    EXPECT_EQ(rt::fmt_string("(f3.0)", {-inf}), "***");
    EXPECT_EQ(rt::fmt_string("(f4.0)", {-inf}), "-Inf");
    EXPECT_EQ(rt::fmt_string("(e12.4)", {nan}), "         NaN");
    EXPECT_EQ(rt::fmt_string("(g12.4)", {inf}), "    Infinity");
}

// A log line with many values and a long reversion, as the digit maps and
// masked-array prints write them.
TEST(FmtWrite, ReversionOverManyItems) {
    std::vector<rt::FmtArg> v;
    for (int i = 0; i < 25; ++i) v.emplace_back(i * 0.5f);
    // The 7 goes to i4 and the 25 reals to the inner group. When that group runs out, the format
    // reverts to it and not to its start, so 'row' appears once and the reals fall into lines of
    // 10, 10 and 5, four lines in all.
    const auto lines = rt::fmt_lines("('row',i4,':'/(1p,10e10.2))", [&] {
        std::vector<rt::FmtArg> a{7};
        a.insert(a.end(), v.begin(), v.end());
        return a;
    }());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "row   7:");
    EXPECT_EQ(lines[1].size(), 100u);
    EXPECT_EQ(lines[1].substr(0, 20), "  0.00E+00  5.00E-01");
    // The last line holds reals 20 to 24, that is 10.0 to 12.0 in steps of 0.5. The 1p still holds
    // after reversion, which keeps one digit before the point.
    EXPECT_EQ(lines[3], "  1.00E+01  1.05E+01  1.10E+01  1.15E+01  1.20E+01");
}

TEST(FmtWrite, ShortestRoundTripIsNotUsed) {
    // 0.1f is 0.100000001490116...: the exact value decides the digits.
    EXPECT_EQ(rt::fmt_string("(f12.9)", {0.1f}), " 0.100000001");
    // The double 0.1 differs from one tenth only far beyond the ninth decimal, so its digits end
    // in zero where those of the float end in 1.
    EXPECT_EQ(rt::fmt_string("(f12.9)", {0.1}), " 0.100000000");
    EXPECT_EQ(rt::fmt_string("(e16.9)", {0.1f}), " 0.100000001E+00");
}

TEST(FmtCheck, RejectsBadFormats) {
    const char* bad[] = {"i5",        "(i5",      "(i)",        "(f8)",   "(e12)",    "(q5)",
                         "('abc)",    "(0i5)",    "(p,f8.3)",   "(i5))",  "(l)",      "(t0,a)",
                         "(3habc",    "(f8.3)x",  "(-f8.3)",    "(a0)",   "(e0.4)"};
    for (const char* f : bad) {
        // A fresh string for each format keeps the reason of an earlier one from satisfying the
        // check below.
        std::string why;
        EXPECT_FALSE(rt::fmt_check(f, &why)) << f;
        EXPECT_FALSE(why.empty()) << f;
    }
}

// A deck's value format: one F, E, G or I item of width 1 to 10 that can
// write a number. Each accepted real item writes 0.25 (and its negative)
// without filling the field with asterisks.
TEST(FmtValueItem, AcceptsItemsThatWriteANumber) {
    // The narrowest items drop the leading zero: f10.9 writes .250000000 in exactly ten
    // characters, and e6.1 needs one each for the point and the digit and four for the exponent. A
    // three-digit exponent makes that seven, hence e7.1e3.
    for (const char* item : {"f10.9", "f2.1", "f2.0", "F6.2", " f6.2  ", "e6.1", "e10.3", "e7.1e3", "g6.1", "g10.4"}) {
        std::string why;
        EXPECT_TRUE(rt::fmt_value_item(item, 10, &why)) << item << ": " << why;
        const std::string f = "(" + std::string(item) + ")";
        EXPECT_EQ(rt::fmt_string(f, {0.25f}).find('*'), std::string::npos) << item;
    }
    // Integer items are only checked for acceptance, since a real value such as 0.25 is a kind
    // mismatch for them and would stop the run.
    for (const char* item : {"i1", "i5", "i3.3"}) EXPECT_TRUE(rt::fmt_value_item(item, 10)) << item;
}

TEST(FmtValueItem, RefusesItemsThatCannotWriteANumber) {
    const struct {
        const char* item;
        const char* why;
    } cases[] = {
        {"f10.10", "decimals not below the width"},
        {"f3.5", "decimals not below the width"},
        {"f1.0", "too narrow for a digit and the point"},
        {"e1.0", "no decimals"},
        {"e9.0", "no decimals"},
        {"e5.1", "too narrow for its decimals and exponent"},
        {"e5.1e2", "too narrow for its decimals and exponent"},
        {"g5.1", "too narrow for its decimals and exponent"},
        {"f11.2", "width not between 1 and 10"},
        {"i11", "width not between 1 and 10"},
        {"2f5.1", "not one edit descriptor"},
        {"f5.1,f5.1", "not one edit descriptor"},
        {"(f6.2)", "not an F, E, G or I item"},
        {"'x'", "not an F, E, G or I item"},
        {"a8", "not an F, E, G or I item"},
        {"l2", "not an F, E, G or I item"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(rt::fmt_value_item(c.item, 10, &why)) << c.item;
        // The exact reason is compared, so the order of the tests inside fmt_value_item matters:
        // f3.5 must be refused for its decimals.
        EXPECT_EQ(why, c.why) << c.item;
    }
    // Items the format parser itself refuses carry its reason.
    for (const char* item : {"", "f6", "x6.2", "i3.4"}) {
        std::string why;
        EXPECT_FALSE(rt::fmt_value_item(item, 10, &why)) << item;
        EXPECT_FALSE(why.empty()) << item;
    }
}

// The data edit descriptors of a format text as the formatter reads them:
// letter, width, decimals, repeat count (with its groups') and the text
// where each stands, without its repeat count.
TEST(FmtValueDescriptors, ListsTheDataDescriptorsWhereTheyStand) {
    // Turns the descriptor list into one text for comparison. A valid format without data
    // descriptors gives an empty text, which differs from "invalid".
    auto listed = [](std::string_view format) {
        std::vector<rt::FmtValueDescriptor> ds;
        if (!rt::fmt_value_descriptors(format, &ds)) return std::string("invalid");
        std::string s;
        for (const auto& d : ds)
            s += std::string(s.empty() ? "" : " ") + d.kind + "," + std::to_string(d.w) + "," + std::to_string(d.d) +
                 "," + std::to_string(d.times) + ",'" + std::string(format.substr(d.at, d.len)) + "'";
        return s;
    };
    // A member that does not apply is -1, and the .3 of i5.3 is not reported as decimals. Nested
    // repeats multiply, so g12.4 inside 2(...3(...)) counts 6, but the product is held at 100000.
    // The letter is given in lower case while the text keeps its own case.
    const struct {
        const char* format;
        const char* list;
    } cases[] = {
        {"('ci ',f5.1,' m')", "f,5,1,1,'f5.1'"},
        {"(1pe10.3,' to',2f8.2)", "e,10,3,1,'e10.3' f,8,2,2,'f8.2'"},
        {"( F6.2 ,' to', i5.3 )", "f,6,2,1,'F6.2' i,5,-1,1,'i5.3'"},
        {"(1e10.3e2,2(i4,3(g12.4)))", "e,10,3,1,'e10.3e2' i,4,-1,2,'i4' g,12,4,6,'g12.4'"},
        {"(f1000.2,'if 5',a,l2,d9.2)", "f,1000,2,1,'f1000.2' a,-1,-1,1,'a' l,2,-1,1,'l2' d,9,2,1,'d9.2'"},
        {"(1x,'text only',/)", ""},
        {"(99999(99999(99999(f5.1))))", "f,5,1,100000,'f5.1'"},
        {"(f6)", "invalid"},
        {"f6.2", "invalid"},
    };
    for (const auto& c : cases) EXPECT_EQ(listed(c.format), c.list) << c.format;
}

// The run stops with "error in format - ..." on the log; the message is
// checked in the log file the child process wrote.
std::string log_of_death(const std::string& path) {
    // If the child wrote no file, the result is an empty text and the caller's search for the
    // message fails.
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::remove(path.c_str());
    return ss.str();
}

TEST(FmtDeath, ItemKindMismatchStops) {
    // The process id in the name keeps test programs running at the same time from sharing a log.
    const std::string log = ::testing::TempDir() + "fmt_death." + std::to_string(getpid()) + ".log";
    // Only the child's standard output is redirected. The matcher sees standard error alone, so
    // its pattern is left empty and the message is checked in the file.
    EXPECT_EXIT(
        {
            std::freopen(log.c_str(), "w", stdout);
            rt::fmt_lines("('x =',f8.3)", {5});
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(log_of_death(log), "\nerror in format - an integer item for f8.3: ('x =',f8.3)\n\n");
    EXPECT_EXIT(
        {
            std::freopen(log.c_str(), "w", stdout);
            rt::fmt_lines("(i5)", {2.5f});
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_NE(log_of_death(log).find("error in format - a real item for i5"), std::string::npos);
    EXPECT_EXIT(
        {
            std::freopen(log.c_str(), "w", stdout);
            rt::fmt_lines("(i5", {2});
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_NE(log_of_death(log).find("error in format - missing right parenthesis: (i5"), std::string::npos);
    // Without a data descriptor, reversion could repeat the format forever and never use up the
    // item, so this has to be an error.
    EXPECT_EXIT(
        {
            std::freopen(log.c_str(), "w", stdout);
            rt::fmt_lines("('no data')", {2});
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_NE(log_of_death(log).find("error in format - no edit descriptor left for the items"), std::string::npos);
    // fmt_string returns a single line, and the slash between two items would produce two.
    EXPECT_EXIT(
        {
            std::freopen(log.c_str(), "w", stdout);
            rt::fmt_string("(i2/i2)", {1, 2});
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_NE(log_of_death(log).find("error in format - more than one line"), std::string::npos);
    EXPECT_EXIT(
        {
            std::freopen(log.c_str(), "w", stdout);
            rt::fmt_lines("(e12.0)", {1.0f});
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_NE(log_of_death(log).find("error in format - scale factor 0 out of range for e12.0"), std::string::npos);
    // A format text from input cannot make a write run away.
    EXPECT_EXIT(
        {
            std::freopen(log.c_str(), "w", stdout);
            rt::fmt_lines("(99999(99999(99999x)))", {});
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_NE(log_of_death(log).find("error in format - line longer than 1000000 characters"), std::string::npos);
    // tl1 moves left and never lengthens the line, so the length limit cannot catch it. A separate
    // limit on descriptors that use no item ends the roughly ten billion repeats.
    EXPECT_EXIT(
        {
            std::freopen(log.c_str(), "w", stdout);
            rt::fmt_lines("(99999(99999(tl1)))", {});
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_NE(log_of_death(log).find("error in format - more than 1000000 edit descriptors without an item"),
              std::string::npos);
    std::string why;
    int i = 0;
    // Reading has the same limit, but reports it through the return value and the reason instead
    // of stopping the run.
    EXPECT_FALSE(rt::fmt_read("(99999(99999(t5)),i2)", "12345", {&i}, &why));
    EXPECT_EQ(why, "more than 1000000 edit descriptors without an item");
}

// ------------------------------------------------------------ reading

struct ReadCase {
    const char* format;
    const char* line;
    const char* kinds;  // "i", "r", "d", "l", "s3", "s6", separated by blanks
    bool ok;
    // One value for each kind, in the same order; they are looked up without a bounds check when
    // the read succeeds.
    std::vector<rt::FmtArg> values;
};

const std::vector<ReadCase>& read_cases() {
    static const std::vector<ReadCase> cases = {
FMT_READ_CASES
    };
    return cases;
}

TEST(FmtRead, MatchesGfortran) {
    for (const ReadCase& c : read_cases()) {
        std::istringstream ks(c.kinds);
        std::vector<std::string> kinds;
        for (std::string k; ks >> k;) kinds.push_back(k);
        // Item j uses slot j of the array for its kind, so a case can hold at most four kinds. The
        // targets keep pointers into these arrays, which therefore must not move before the read
        // is done.
        int iv[4] = {-1, -1, -1, -1};
        float rv[4] = {-1, -1, -1, -1};
        double dv[4] = {-1, -1, -1, -1};
        bool lv[4] = {};
        std::string sv[4];
        std::vector<rt::FmtTarget> t;
        for (std::size_t j = 0; j < kinds.size(); ++j) {
            const std::string& k = kinds[j];
            if (k == "i") t.emplace_back(&iv[j]);
            if (k == "r") t.emplace_back(&rv[j]);
            if (k == "d") t.emplace_back(&dv[j]);
            if (k == "l") t.emplace_back(&lv[j]);
            // The digits after the s are the length of the character variable, so s6 makes a
            // target of six characters.
            if (k[0] == 's') t.emplace_back(&sv[j], std::stoi(k.substr(1)));
        }
        std::string why;
        const bool ok = rt::fmt_read(c.format, c.line, std::span<const rt::FmtTarget>(t), &why);
        EXPECT_EQ(ok, c.ok) << c.format << " on \"" << c.line << "\": " << why;
        // A failed read must give a reason, and its targets are not compared. A wrong outcome has
        // already been reported above.
        if (!ok || !c.ok) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        for (std::size_t j = 0; j < kinds.size(); ++j) {
            const rt::FmtArg& e = c.values[j];
            const std::string& k = kinds[j];
            if (k == "i") {
                EXPECT_EQ(iv[j], e.i) << c.format << " on " << c.line;
            }
            if (k == "r") {
                EXPECT_EQ(rv[j], e.r4) << c.format << " on " << c.line;
            }
            if (k == "d") {
                EXPECT_EQ(dv[j], e.r8) << c.format << " on " << c.line;
            }
            if (k == "l") {
                EXPECT_EQ(lv[j], e.l) << c.format << " on " << c.line;
            }
            if (k[0] == 's') {
                EXPECT_EQ(sv[j], e.s) << c.format << " on " << c.line;
            }
        }
    }
}

TEST(FmtRead, InitializerListAndErrors) {
    std::string name;
    float x = 0;
    // a6 takes "depth " with its blank, 1x skips the second blank, and f8.3 reads the four
    // characters left. The point in the text overrides the three decimals of the format.
    EXPECT_TRUE(rt::fmt_read("(a6,1x,f8.3)", "depth  1.25", {{&name, 6}, &x}));
    EXPECT_EQ(name, "depth ");
    EXPECT_EQ(x, 1.25f);
    std::string why;
    int i = 0;
    // The slash asks for a second line, and fmt_read is given only one.
    EXPECT_FALSE(rt::fmt_read("(i2/i2)", "12", {&i, &i}, &why));
    EXPECT_EQ(why, "the format reads past the end of the line");
    EXPECT_FALSE(rt::fmt_read("(f8.3)", "1", {&i}, &why));
    EXPECT_EQ(why, "an integer target for f8.3");
    EXPECT_FALSE(rt::fmt_read("(i5)", "  abc", {&i}, &why));
    EXPECT_EQ(why, "cannot read \"  abc\" with i5");
    // The largest REAL is about 3.4e38, so the read must fail rather than store infinity; the same
    // field fits a double below.
    EXPECT_FALSE(rt::fmt_read("(f10.2)", "    1.0e99", {&x}, &why));  // overflows a REAL
    double d = 0;
    EXPECT_TRUE(rt::fmt_read("(f10.2)", "    1.0e99", {&d}));
    EXPECT_EQ(d, 1.0e99);
}

}  // namespace
