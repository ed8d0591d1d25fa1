// Equation of state: the reference values of the ten fits bit for bit,
// the void rules and the unknown equation-of-state number.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "getdat.h"

namespace {
float one(int sigver, float t, float s, float thbase = 0.0f) {
    float r = -1.0f;
    th3d_p(&t, &s, &r, 1, 1, sigver, thbase);
    return r;
}
constexpr float spval = 0x1p100f;
const int fits[] = {1, 2, 3, 4, 5, 6, 7, 8, 46, 48};
}  // namespace

TEST(Th3d, ReferenceValuesBitForBit) {
    const struct {
        int sigver;
        float value;
    } ref[] = {{1, 26.95742f}, {3, 26.95635f}, {5, 26.955273f}, {7, 26.953852f}, {2, 35.764473f},
               {4, 35.76636f}, {6, 35.76394f}, {8, 35.765064f}, {46, 44.190765f}, {48, 44.190697f}};
    for (const auto& r : ref) EXPECT_EQ(one(r.sigver, 10.0f, 35.0f), r.value) << "sigver " << r.sigver;
}

TEST(Th3d, DispatchMatchesTheFitRoutines) {
    std::vector<float> t = {-1.5f, 2.0f, 10.0f, 28.0f, 15.0f, 4.0f}, s = {34.0f, 35.5f, 35.0f, 36.5f, -1.0f, 0.0f};
    void (*f[])(const float*, const float*, float*, int, int, float) = {th3d_p1, th3d_p2, th3d_p3, th3d_p4,
                                                                       th3d_p5, th3d_p6, th3d_p7, th3d_p8,
                                                                       th3d_p46, th3d_p48};
    for (int n = 0; n < 10; ++n) {
        std::vector<float> a(6), b(6);
        th3d_p(t.data(), s.data(), a.data(), 3, 2, fits[n], 25.0f);
        f[n](t.data(), s.data(), b.data(), 3, 2, 25.0f);
        EXPECT_EQ(a, b) << fits[n];
        for (float x : a) EXPECT_TRUE(std::isfinite(x)) << fits[n];  // negative salinity included
    }
}

TEST(Th3d, ThbaseSubtractedBeforeRounding) {
    // sigma - thbase is rounded once: equal to the reference less thbase
    // only up to a rounding, and exactly what a 64-bit difference gives.
    for (int sv : fits) {
        const float a = one(sv, 10.0f, 35.0f, 25.0f);
        const float b = one(sv, 10.0f, 35.0f, 0.0f);
        EXPECT_NEAR(a, b - 25.0f, 4e-6f) << sv;
    }
}

TEST(Th3d, VoidTemperatureOrSalinity) {
    for (int sv : fits) {
        EXPECT_EQ(one(sv, spval, 35.0f), spval) << sv;
        EXPECT_EQ(one(sv, spval, spval), spval) << sv;
        EXPECT_EQ(one(sv, 10.0f, spval), spval) << sv;       // void salinity
        EXPECT_EQ(one(sv, 10.0f, 0x1.000002p99f), spval) << sv;  // just above 2^99
        EXPECT_NE(one(sv, 10.0f, 0x1p99f), spval) << sv;     // 2^99 itself is a number
        EXPECT_NE(one(sv, 0x1.fffffep99f, 35.0f), spval) << sv;  // just below 2^100 is a number
    }
}

TEST(Th3d, UnknownNumberGivesZeroAndEmptyExtentsNothing) {
    for (int sv : {0, 9, 45, 47, 49, 100, -1}) {
        EXPECT_FALSE(th3d_known(sv));
        EXPECT_EQ(one(sv, 10.0f, 35.0f), 0.0f);
        EXPECT_EQ(one(sv, spval, 35.0f), 0.0f);
    }
    for (int sv : fits) EXPECT_TRUE(th3d_known(sv));
    for (int sv : {1, 5, 7, 9}) {
        float t = 10.0f, s = 35.0f, r = -7.0f;
        th3d_p(&t, &s, &r, 0, 1, sv, 0.0f);
        th3d_p(&t, &s, &r, 1, -2, sv, 0.0f);
        EXPECT_EQ(r, -7.0f);
    }
}
