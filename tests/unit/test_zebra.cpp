// Digit maps: the band width, the heading, the map's shape and characters,
// the constant-field message, and the fields that give no map.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "rt/fortran.h"
#include "zebra.h"

namespace {

std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// A field rising linearly in j from lo to hi, ii by jj.
std::vector<float> ramp(int ii, int jj, float lo, float hi) {
    std::vector<float> a(static_cast<std::size_t>(ii) * jj);
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) a[(i - 1) + (j - 1) * ii] = lo + (hi - lo) * (j - 1) / float(jj - 1);
    return a;
}

TEST(Zebra, BandWidthHeadingAndMapShape) {
    struct Case {
        float lo, hi;
        const char* heading;
    } cases[] = {
        {0.0f, 60.0f, " contour interval in plot below is  1.0E+01      min/max =  0.000E+00  6.000E+01"},
        {0.0f, 30.0f, " contour interval in plot below is  5.0E+00      min/max =  0.000E+00  3.000E+01"},
        {0.0f, 0.3f, " contour interval in plot below is  5.0E-02      min/max =  0.000E+00  3.000E-01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        const auto a = ramp(10, 10, c.lo, c.hi);
        testing::internal::CaptureStdout();
        zebra(a.data(), 10, 10, 10);
        const auto out = lines_of(testing::internal::GetCapturedStdout());
        ASSERT_EQ(out.size(), 2u + 43u);  // ii = jj: 43 map lines
        EXPECT_EQ(out[0], c.heading);
        EXPECT_EQ(out[1], "");
        for (std::size_t l = 2; l < out.size(); ++l) {
            ASSERT_EQ(out[l].size(), 80u);
            EXPECT_EQ(out[l].substr(0, 3), " i ");
            EXPECT_EQ(out[l].substr(78), " i");
            EXPECT_EQ(out[l][3], '0');  // the field's minimum 0 is a band centre
        }
    }
}

TEST(Zebra, SamplesOnBandCentresPrintDigitsHalfwayBlanks) {
    struct Case {
        float v;
        char ch;
    } cases[] = {{0.0f, '0'}, {1.0f, ' '}, {2.0f, '1'}, {-2.0f, '9'}, {-1.0f, ' '}, {20.0f, '0'}, {18.0f, '9'}};
    for (const auto& c : cases) {
        const std::vector<float> a(4, c.v);
        testing::internal::CaptureStdout();
        digplt(a.data(), 2, 2, 2, 2.0f);
        const auto out = lines_of(testing::internal::GetCapturedStdout());
        ASSERT_EQ(out.size(), 43u);
        EXPECT_EQ(out[0], " i " + std::string(75, c.ch) + " i") << c.v;
    }
}

TEST(Zebra, ConstantFieldAndFieldsWithoutAMap) {
    const std::vector<float> a(12, 3.0f);
    testing::internal::CaptureStdout();
    zebra(a.data(), 3, 3, 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n\n field to be contoured is constant ...    3.00000E+00\n\n");

    // One row or one column: no map (the samples need two of each).
    const auto r = ramp(1, 6, 0.0f, 5.0f);
    testing::internal::CaptureStdout();
    zebra(r.data(), 1, 1, 6);
    zebra(r.data(), 6, 6, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Zebra, AVoidSamplePrintsABlank) {
    std::vector<float> a = {0.0f, 1.0f, 2.0f, rt::spval};  // the void at (2, 2)
    testing::internal::CaptureStdout();
    digplt(a.data(), 2, 2, 2, 1.0f);
    const auto out = lines_of(testing::internal::GetCapturedStdout());
    ASSERT_EQ(out.size(), 43u);
    EXPECT_EQ(out.front()[3], '0');
    EXPECT_EQ(out.back()[77], ' ');
    for (const auto& l : out) EXPECT_EQ(l.size(), 80u);
    // zebra leaves the void out of the range (it is no value) and prints
    // the map of the other points.
    testing::internal::CaptureStdout();
    zebra(a.data(), 2, 2, 2);
    const auto map = lines_of(testing::internal::GetCapturedStdout());
    ASSERT_EQ(map.size(), 45u);
    EXPECT_EQ(map[0], " contour interval in plot below is  5.0E-01      min/max =  0.000E+00  2.000E+00");
    // A field that is constant but for a void is constant.
    const std::vector<float> c = {3.0f, rt::spval, 3.0f, 3.0f};
    testing::internal::CaptureStdout();
    zebra(c.data(), 2, 2, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n field to be contoured is constant ...    3.00000E+00\n\n");
}

}  // namespace
