// Packed-field codec: item layout, quantisation, the header-only field and
// the item-count stop.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "pakk.h"

namespace {

// Item n, counted from 1, is the two characters at offset 2 * (n - 1); item 15, the first after
// the header, starts at character 28.
std::string item(const std::vector<char>& c, int n) { return std::string(c.data() + 2 * (n - 1), 2); }

}  // namespace

TEST(Pakk, ZeroToMaxLevelsAndDigits) {
    // 4096 values 0..4095 as a 64 by 64 field: base 0, scale 1.
    const int ii = 64, jj = 64;
    std::vector<float> a(ii * jj);
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) a[(i - 1) + (j - 1) * ii] = float((i - 1) * jj + (j - 1));
    // Two characters an item: 14 items of header, which hold base and scale as 14 characters each,
    // then one item a point.
    std::vector<char> c(2 * (14 + ii * jj));
    int length = 0;
    pakk(a.data(), ii, ii, jj, c.data(), length);
    EXPECT_EQ(length, 14 + ii * jj);
    EXPECT_EQ(std::string(c.data(), 14), " 0.0000000E+00");
    EXPECT_EQ(std::string(c.data() + 14, 14), " 1.0000000E+00");
    // Value v sits in item 15 + v (point order: j fastest).
    EXPECT_EQ(item(c, 15 + 0), "..");
    // A level is two base-64 digits, high digit first, running from '.' for 0 to 'z' for 63: 12 is
    // 0 * 64 + 12, 64 is 1 * 64 + 0, 4095 is 63 * 64 + 63.
    EXPECT_EQ(item(c, 15 + 12), ".A");
    EXPECT_EQ(item(c, 15 + 64), "/.");
    EXPECT_EQ(item(c, 15 + 4095), "zz");
    std::vector<float> b(ii * jj, -1.0f);
    unpakk(b.data(), ii, ii, jj, c.data(), length);
    // Exact equality holds because the values are whole numbers and the scale is 1, so each value
    // is its own level.
    EXPECT_EQ(a, b);
}

TEST(Pakk, ConstantFieldAndPointOrder) {
    std::vector<float> a(6, 7.5f);
    std::vector<char> c(2 * 20, 'x');
    int length = 0;
    pakk(a.data(), 2, 2, 3, c.data(), length);
    EXPECT_EQ(length, 20);
    EXPECT_EQ(std::string(c.data() + 14, 14), " 0.0000000E+00");
    // With no range the scale is 0 and the items are blanks, not digits; the 'x' filling shows
    // that they are really written. Decoding then gives the base at each point.
    for (int n = 15; n <= 20; ++n) EXPECT_EQ(item(c, n), "  ");
    std::vector<float> b(6, 0.0f);
    unpakk(b.data(), 2, 2, 3, c.data(), length);
    for (float x : b) EXPECT_EQ(x, 7.5f);

    // A 2 by 3 field (leading dimension 4): items 15..20 are (1,1), (1,2),
    // (1,3), (2,1), (2,2), (2,3).
    std::vector<float> d(4 * 3, 99.0f);
    // The range 0 to 4095 makes the scale 1, so the items read as the values themselves. Rows 3
    // and 4 of the array lie outside the field: their 99 must not be packed, nor their -5
    // overwritten on decoding.
    const float v[2][3] = {{0, 1, 2}, {3, 4, 4095}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) d[i + 4 * j] = v[i][j];
    pakk(d.data(), 4, 2, 3, c.data(), length);
    EXPECT_EQ(std::string(c.data() + 28, 12), ".../.0.1.2zz");
    std::vector<float> e(4 * 3, -5.0f);
    unpakk(e.data(), 4, 2, 3, c.data(), length);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(e[i + 4 * j], i < 2 ? v[i][j] : -5.0f) << i << "," << j;
}

TEST(Pakk, HalvesRoundUpAndVoidTakesPart) {
    std::vector<float> a = {0.0f, 2.5f, 4095.0f};
    std::vector<char> c(2 * 17);
    int length = 0;
    pakk(a.data(), 3, 3, 1, c.data(), length);
    // Rounding halves to even would give level 2, which is ".0".
    EXPECT_EQ(item(c, 16), ".1");  // level 3

    // A void in the field: every ordinary value becomes level 0.
    std::vector<float> w = {1.0f, 2.0f, 0x1p100f};
    // The scale becomes about 2^100 / 4095, so the difference between 1 and 2 is far below half a
    // step.
    pakk(w.data(), 3, 3, 1, c.data(), length);
    EXPECT_EQ(item(c, 15), "..");
    EXPECT_EQ(item(c, 16), "..");
    EXPECT_EQ(item(c, 17), "zz");
}

TEST(Pakk, EmptyFieldWritesHeaderOnly) {
    std::vector<char> c(28, 'x');
    int length = 0;
    float dummy = 1.0f;
    pakk(&dummy, 1, 0, 5, c.data(), length);
    EXPECT_EQ(length, 14);
    // With no points to search, the base is 1e22 as the nearest float prints, and the scale is 0.
    EXPECT_EQ(std::string(c.data(), 14), " 9.9999998E+21");
    EXPECT_EQ(std::string(c.data() + 14, 14), " 0.0000000E+00");
    // 14 + 3 * -1 would be 11, yet a count of 14 is accepted: a negative extent counts as no
    // points.
    unpakk(&dummy, 1, 3, -1, c.data(), 14);  // decodes nothing
    EXPECT_EQ(dummy, 1.0f);
}

TEST(Pakk, RoundTripWithinHalfAStep) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> u(-3.0e3f, 5.0e4f);
    const int ii = 37, jj = 23;
    std::vector<float> a(ii * jj);
    for (float& x : a) x = u(rng);
    std::vector<char> c(2 * (14 + ii * jj));
    int length = 0;
    pakk(a.data(), ii, ii, jj, c.data(), length);
    const float scale = std::stof(std::string(c.data() + 14, 14));
    std::vector<float> b(ii * jj);
    unpakk(b.data(), ii, ii, jj, c.data(), length);
    // Rounding to the nearest level errs by at most half a step; the factor 1.0001 leaves room for
    // float arithmetic and the header's rounded decimals.
    for (int n = 0; n < ii * jj; ++n) EXPECT_LE(std::fabs(a[n] - b[n]), 0.5f * scale * 1.0001f) << n;
}

using PakkDeath = ::testing::Test;

TEST(PakkDeath, WrongItemCountStops) {
    std::vector<float> a(6, 1.0f);
    std::vector<char> c(2 * 20);
    int length = 0;
    pakk(a.data(), 2, 2, 3, c.data(), length);
    // Each stop runs in a child process, so the test goes on after it. A 2 by 3 field needs 14 + 6
    // = 20 items; one more or one fewer must stop.
    EXPECT_EXIT(unpakk(a.data(), 2, 2, 3, c.data(), 21), ::testing::ExitedWithCode(1), "^unpack\n$");
    EXPECT_EXIT(unpakk(a.data(), 2, 2, 3, c.data(), 19), ::testing::ExitedWithCode(1), "^unpack\n$");
    // An extent of 0 needs the header's 14 items alone, so 20 is refused.
    EXPECT_EXIT(unpakk(a.data(), 2, 0, 3, c.data(), 20), ::testing::ExitedWithCode(1), "^unpack\n$");
    // The count is taken in 64 bits: 65536*65536 + 14 wraps to 14 in 32.
    EXPECT_EXIT(unpakk(a.data(), 2, 65536, 65536, c.data(), 14), ::testing::ExitedWithCode(1), "^unpack\n$");
}
