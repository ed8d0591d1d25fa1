// Formatter cases: the expected lines and values are gfortran's for the same
// format and items (tools/fmt_oracle.py prints both tables).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "rt/fmt.h"

namespace {

struct WriteCase {
    const char* format;
    std::vector<rt::FmtArg> items;
    std::vector<std::string> lines;
};

const std::vector<WriteCase>& write_cases() {
    static const std::vector<WriteCase> cases = {
    {"('blkini: ',a6,' =',i6)", {"kpalet", 2}, {"blkini: kpalet =     2"}},
    {"('blkini: ',a6,' =',i6)", {"idm   ", -123456}, {"blkini: idm    =******"}},
    {"('blkinl: ',a6,' =',l6)", {"smooth", true}, {"blkinl: smooth =     T"}},
    {"('blkinr: ',a6,' =',f11.4,' m')", {"botqq ", 0.5f}, {"blkinr: botqq  =     0.5000 m"}},
    {"(' j-th line of ipt array:'/(7(1x,10i1)))", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4}, {" j-th line of ipt array:", " 0123456789 0123456789 0123456789 0123456789 0123456789 0123456789 0123456789", " 01234"}},
    {"(i5.3)", {7}, {"  007"}},
    {"(i5.3)", {-7}, {" -007"}},
    {"(i3.0)", {0}, {"   "}},
    {"(i3)", {1000}, {"***"}},
    {"(i1)", {-1}, {"*"}},
    {"(i0)", {-42}, {"-42"}},
    {"(3i4)", {1, -22, 333}, {"   1 -22 333"}},
    {"(f5.2)", {0.125f}, {" 0.12"}},
    {"(f5.2)", {0.375f}, {" 0.38"}},
    {"(f5.2)", {2.675e0}, {" 2.67"}},
    {"(f5.2)", {-0.001f}, {"-0.00"}},
    {"(f5.2)", {-0.0f}, {"-0.00"}},
    {"(f5.1)", {-0.04f}, {" -0.0"}},
    {"(f3.2)", {0.5f}, {".50"}},
    {"(f4.2)", {-0.5f}, {"-.50"}},
    {"(f3.2)", {-0.5f}, {"***"}},
    {"(f5.0)", {0.3f}, {"   0."}},
    {"(f5.0)", {-0.3f}, {"  -0."}},
    {"(f3.0)", {2.5f}, {" 2."}},
    {"(f3.0)", {3.5f}, {" 4."}},
    {"(f4.1)", {9.96f}, {"10.0"}},
    {"(f4.3)", {0.0f}, {".000"}},
    {"(f0.2)", {0.5f}, {".50"}},
    {"(f8.3)", {1.0e10f}, {"********"}},
    {"(f8.3)", {123456.7f}, {"********"}},
    {"(f8.3)", {12345.67f}, {"********"}},
    {"(f8.3)", {-123.4567f}, {"-123.457"}},
    {"(f8.3)", {-1234.567f}, {"********"}},
    {"(f8.3)", {9999.9999f}, {"********"}},
    {"(f8.3)", {1267650600228229401496703205376.0f}, {"********"}},
    {"(f12.4)", {0.1f}, {"      0.1000"}},
    {"(f20.15)", {0.1e0}, {"   0.100000000000000"}},
    {"(f10.3)", {1234567.8915e0}, {"**********"}},
    {"(e12.4)", {1234.5f}, {"  0.1234E+04"}},
    {"(1pe12.4)", {1234.5f}, {"  1.2345E+03"}},
    {"(2pe12.4)", {1234.5f}, {"  12.345E+02"}},
    {"(-1pe12.4)", {1234.5f}, {"  0.0123E+05"}},
    {"(e12.4)", {0.0f}, {"  0.0000E+00"}},
    {"(1pe12.4)", {0.0f}, {"  0.0000E+00"}},
    {"(e12.4)", {-0.0f}, {" -0.0000E+00"}},
    {"(e12.4)", {-1.0e-30f}, {" -0.1000E-29"}},
    {"(e9.4)", {1234.5f}, {".1234E+04"}},
    {"(e10.4)", {1234.5f}, {"0.1234E+04"}},
    {"(e10.4)", {-1234.5f}, {"-.1234E+04"}},
    {"(e12.4)", {1.0e100}, {"  0.1000+101"}},
    {"(e12.4)", {1.0e-100}, {"  0.1000E-99"}},
    {"(1pe12.4)", {1.0e-100}, {"  1.0000-100"}},
    {"(e12.4e3)", {1.0e-100}, {" 0.1000E-099"}},
    {"(e15.4e1)", {1.0e-5f}, {"      0.1000E-4"}},
    {"(e12.4e1)", {1.0e-15f}, {"************"}},
    {"(d12.4)", {1.0e-5f}, {"  0.1000D-04"}},
    {"(e12.4)", {9.99996f}, {"  0.1000E+02"}},
    {"(e10.2)", {0.125f}, {"  0.12E+00"}},
    {"(e7.1)", {1.0f}, {"0.1E+01"}},
    {"(e6.1)", {1.0f}, {".1E+01"}},
    {"(e5.1)", {1.0f}, {"*****"}},
    {"(e14.6)", {1267650600228229401496703205376.0f}, {"  0.126765E+31"}},
    {"(1p,e14.6)", {3.4028235e38f}, {"  3.402823E+38"}},
    {"(g12.4)", {0.0f}, {"   0.000    "}},
    {"(g12.4)", {-0.0f}, {"  -0.000    "}},
    {"(g12.4)", {1.0f}, {"   1.000    "}},
    {"(g12.4)", {0.09999f}, {"  0.9999E-01"}},
    {"(g12.4)", {0.5f}, {"  0.5000    "}},
    {"(g12.4)", {12345.0f}, {"  0.1234E+05"}},
    {"(g12.4)", {9999.6f}, {"  0.1000E+05"}},
    {"(g12.4)", {999.96f}, {"   1000.    "}},
    {"(g12.4)", {0.01f}, {"  0.1000E-01"}},
    {"(g10.3)", {0.0001f}, {" 0.100E-03"}},
    {"(1pg12.4)", {1.0f}, {"   1.000    "}},
    {"(1pg12.4)", {12345.0f}, {"  1.2345E+04"}},
    {"(g14.4e3)", {12.5f}, {"    12.50     "}},
    {"(g8.2)", {5}, {"       5"}},
    {"(g8.2)", {true}, {"       T"}},
    {"(g8.2)", {"ab"}, {"      ab"}},
    {"(1p,f8.3,e12.4,f8.3)", {1.5f, 1.5f, 1.5f}, {"  15.000  1.5000E+00  15.000"}},
    {"(f8.3,1pe12.4,f8.3)", {1.5f, 1.5f, 1.5f}, {"   1.500  1.5000E+00  15.000"}},
    {"(1p,2e12.4)", {1.5f, -1.5f}, {"  1.5000E+00 -1.5000E+00"}},
    {"(1pe12.4/f8.3)", {1.5f, 1.5f}, {"  1.5000E+00", "  15.000"}},
    {"(-2p,f8.3)", {1234.5f}, {"  12.345"}},
    {"(2p,f8.3)", {0.0015f}, {"   0.150"}},
    {"(l6)", {false}, {"     F"}},
    {"(a4)", {"abcdefg"}, {"abcd"}},
    {"(a8)", {"abc"}, {"     abc"}},
    {"(a,5x)", {"abc"}, {"abc"}},
    {"(a,5x,a)", {"abc", "d"}, {"abc     d"}},
    {"(a,t2,a)", {"abcdef", "X"}, {"aXcdef"}},
    {"(a,tl2,a)", {"abcdef", "X"}, {"abcdXf"}},
    {"(a,tr2,a)", {"ab", "X"}, {"ab  X"}},
    {"(t10,a)", {"X"}, {"         X"}},
    {"(3(i2,1x),i2)", {1, 2, 3, 4, 5, 6, 7, 8, 9}, {" 1  2  3  4", " 5  6  7  8", " 9"}},
    {"('x',2(i2,'y'))", {1, 2, 3}, {"x 1y 2y", " 3y"}},
    {"('h',(i2,'y'),'z')", {1, 2, 3}, {"h 1yz", " 2yz", " 3yz"}},
    {"(2(i2,'a'),2(i3,'b'),'c')", {1, 2, 3, 4, 5, 6, 7, 8}, {" 1a 2a  3b  4bc", "  5b  6bc", "  7b  8bc"}},
    {"(i2,'a',i2,'b')", {1}, {" 1a"}},
    {"(i2,:,'a',i2,'b')", {1}, {" 1"}},
    {"(2(i2,/),i3)", {1, 2, 3}, {" 1", " 2", "  3"}},
    {"(a/)", {"x"}, {"x", ""}},
    {"(//a)", {"x"}, {"", "", "x"}},
    {"(2/a)", {"x"}, {"", "", "x"}},
    {"(/ / 10x,'ERROR IN ZHOPEN (UNIT',i3.2,')  -' / 20x,'ONLY UNFORMATTED DIRECT ACCESS ALLOWED.' / /)", {7}, {"", "", "          ERROR IN ZHOPEN (UNIT 07)  -", "                    ONLY UNFORMATTED DIRECT ACCESS ALLOWED.", "", ""}},
    {"(3habc,i2)", {5}, {"abc 5"}},
    {"('it''s',a)", {"!"}, {"it's!"}},
    {"(\"say \"\"hi\"\"\",i2)", {5}, {"say \"hi\" 5"}},
    {"(sp,i3,f5.1,ss,i3)", {5, 1.5f, 5}, {" +5 +1.5  5"}},
    {"( 1x , i 4 , f 6 . 2 )", {12, 3.25f}, {"   12  3.25"}},
    {"('none')", {}, {"none"}},
    {"('a',i3,'b')", {}, {"a"}},
    {"(2(1x,2(i1,'.')),'|')", {1, 2, 3, 4, 5, 6, 7}, {" 1.2. 3.4.|", " 5.6. 7."}},
    };
    return cases;
}

TEST(FmtWrite, MatchesGfortran) {
    for (const WriteCase& c : write_cases()) {
        const std::vector<std::string> got = rt::fmt_lines(c.format, std::span<const rt::FmtArg>(c.items));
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
    const auto lines = rt::fmt_lines("('row',i4,':'/(1p,10e10.2))", [&] {
        std::vector<rt::FmtArg> a{7};
        a.insert(a.end(), v.begin(), v.end());
        return a;
    }());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "row   7:");
    EXPECT_EQ(lines[1].size(), 100u);
    EXPECT_EQ(lines[1].substr(0, 20), "  0.00E+00  5.00E-01");
    EXPECT_EQ(lines[3], "  1.00E+01  1.05E+01  1.10E+01  1.15E+01  1.20E+01");
}

TEST(FmtWrite, ShortestRoundTripIsNotUsed) {
    // 0.1f is 0.100000001490116...: the exact value decides the digits.
    EXPECT_EQ(rt::fmt_string("(f12.9)", {0.1f}), " 0.100000001");
    EXPECT_EQ(rt::fmt_string("(f12.9)", {0.1}), " 0.100000000");
    EXPECT_EQ(rt::fmt_string("(e16.9)", {0.1f}), " 0.100000001E+00");
}

TEST(FmtCheck, RejectsBadFormats) {
    const char* bad[] = {"i5",        "(i5",      "(i)",        "(f8)",   "(e12)",    "(q5)",
                         "('abc)",    "(0i5)",    "(p,f8.3)",   "(i5))",  "(l)",      "(t0,a)",
                         "(3habc",    "(f8.3)x",  "(-f8.3)",    "(a0)",   "(e0.4)"};
    for (const char* f : bad) {
        std::string why;
        EXPECT_FALSE(rt::fmt_check(f, &why)) << f;
        EXPECT_FALSE(why.empty()) << f;
    }
}

// The run stops with "error in format - ..." on the log; the message is
// checked in the log file the child process wrote.
std::string log_of_death(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::remove(path.c_str());
    return ss.str();
}

TEST(FmtDeath, ItemKindMismatchStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string log = ::testing::TempDir() + "fmt_death.log";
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
    EXPECT_EXIT(
        {
            std::freopen(log.c_str(), "w", stdout);
            rt::fmt_lines("('no data')", {2});
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_NE(log_of_death(log).find("error in format - no edit descriptor left for the items"), std::string::npos);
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
}

// ------------------------------------------------------------ reading

struct ReadCase {
    const char* format;
    const char* line;
    const char* kinds;  // "i", "r", "d", "l", "s3", "s6", separated by blanks
    bool ok;
    std::vector<rt::FmtArg> values;
};

const std::vector<ReadCase>& read_cases() {
    static const std::vector<ReadCase> cases = {
    {"(f6.2)", "  1234", "r", true, {1.23400002e+01f}},
    {"(f7.3)", "  12.34", "r", true, {1.23400002e+01f}},
    {"(1pf6.2)", "  1234", "r", true, {1.23399997e+00f}},
    {"(1pe6.2)", "  1234", "r", true, {1.23399997e+00f}},
    {"(1pe7.2)", "  1.5e2", "r", true, {1.50000000e+02f}},
    {"(1pe6.2)", "  15e2", "r", true, {1.50000000e+01f}},
    {"(-1pf6.2)", "  1234", "r", true, {1.23400002e+02f}},
    {"(2pe10.3)", "   12.5   ", "r", true, {1.25000000e-01f}},
    {"(f6.2)", " 1 2 3", "r", true, {1.23000002e+00f}},
    {"(f6.2)", "      ", "r", true, {0.00000000e+00f}},
    {"(f6.2)", " 1.5+3", "r", true, {1.50000000e+03f}},
    {"(e6.2)", " 1.5-3", "r", true, {1.50000001e-03f}},
    {"(e6.2)", " 1.5d3", "r", true, {1.50000000e+03f}},
    {"(e8.2)", " -1.5E+3", "r", true, {-1.50000000e+03f}},
    {"(f4.2)", "  1.", "r", true, {1.00000000e+00f}},
    {"(f3.2)", "  .", "r", true, {0.00000000e+00f}},
    {"(f3.1)", "  -", "r", true, {0.00000000e+00f}},
    {"(f4.2)", " 12e", "r", false, {}},
    {"(f2.0)", "1x", "r", false, {}},
    {"(g6.2)", "  1234", "r", true, {1.23400002e+01f}},
    {"(1pg7.2)", "  1.5E2", "r", true, {1.50000000e+02f}},
    {"(1pg5.2)", "  1.5", "r", true, {1.50000006e-01f}},
    {"(f10.0)", "   0.1", "d", true, {1.0000000000000001e-001}},
    {"(e25.0)", "  1.0000000000000000001", "d", true, {1.0000000000000000e+000}},
    {"(i6)", " -12 4", "i", true, {-124}},
    {"(i6)", "      ", "i", true, {0}},
    {"(i3)", "  +", "i", false, {}},
    {"(i12)", " 3000000000", "i", false, {}},
    {"(i4)", "12", "i", true, {12}},
    {"(2i2)", "1 2", "i i", true, {1, 2}},
    {"(i2,1x,i2)", "12345", "i i", true, {12, 45}},
    {"(t4,i2,tl4,i2)", "123456", "i i", true, {45, 23}},
    {"(i3)", " 1.", "i", false, {}},
    {"(a)", "abcdefgh", "s6", true, {"abcdef"}},
    {"(a8)", "abcdefgh", "s6", true, {"cdefgh"}},
    {"(a3)", "abcdefgh", "s6", true, {"abc   "}},
    {"(a)", "ab", "s6", true, {"ab    "}},
    {"(2x,a3,a)", "abcdefgh", "s3 s6", true, {"cde", "fgh   "}},
    {"(l3)", " .t", "l", true, {true}},
    {"(l3)", " F", "l", true, {false}},
    {"(l3)", "   ", "l", false, {}},
    {"(l3)", " x", "l", false, {}},
    {"(a6,1x,f8.3)", "botqq     2.500", "s6 r", true, {"botqq ", 2.50000000e+00f}},
    };
    return cases;
}

TEST(FmtRead, MatchesGfortran) {
    for (const ReadCase& c : read_cases()) {
        std::istringstream ks(c.kinds);
        std::vector<std::string> kinds;
        for (std::string k; ks >> k;) kinds.push_back(k);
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
            if (k[0] == 's') t.emplace_back(&sv[j], std::stoi(k.substr(1)));
        }
        std::string why;
        const bool ok = rt::fmt_read(c.format, c.line, std::span<const rt::FmtTarget>(t), &why);
        EXPECT_EQ(ok, c.ok) << c.format << " on \"" << c.line << "\": " << why;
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
    EXPECT_TRUE(rt::fmt_read("(a6,1x,f8.3)", "depth  1.25", {{&name, 6}, &x}));
    EXPECT_EQ(name, "depth ");
    EXPECT_EQ(x, 1.25f);
    std::string why;
    int i = 0;
    EXPECT_FALSE(rt::fmt_read("(i2/i2)", "12", {&i, &i}, &why));
    EXPECT_EQ(why, "the format reads past the end of the line");
    EXPECT_FALSE(rt::fmt_read("(f8.3)", "1", {&i}, &why));
    EXPECT_EQ(why, "an integer target for f8.3");
    EXPECT_FALSE(rt::fmt_read("(i5)", "  abc", {&i}, &why));
    EXPECT_EQ(why, "cannot read \"  abc\" with i5");
    EXPECT_FALSE(rt::fmt_read("(f10.2)", "    1.0e99", {&x}, &why));  // overflows a REAL
    double d = 0;
    EXPECT_TRUE(rt::fmt_read("(f10.2)", "    1.0e99", {&d}));
    EXPECT_EQ(d, 1.0e99);
}

}  // namespace
