// The seawater routines against the UNESCO 1983 check values
// (Fofonoff and Millard) and their exact edge cases.
#include <gtest/gtest.h>

#include <cmath>

#include "archive/saltery.h"

TEST(Saltery, PublishedCheckValues) {
    // ATG(S=40, T=40 degC, P=10000 dbar) = 3.255976e-4 degC/dbar.
    EXPECT_NEAR(saltery::atg(40.0f, 40.0f, 10000.0f), 3.255976e-4, 1e-10);
    // THETA(S=40, T0=40 degC, P0=10000 dbar, PR=0) = 36.89073 degC.
    EXPECT_NEAR(saltery::theta(40.0f, 40.0f, 10000.0f, 0.0f), 36.89073f, 2e-5f);
    // Bringing the parcel back down gives the in-situ temperature again
    // within the accuracy of one integration step.
    const float back = saltery::theta(40.0f, 36.89073f, 0.0f, 10000.0f);
    EXPECT_NEAR(back, 40.0f, 2e-3f);
}

TEST(Saltery, ExactEdges) {
    // No pressure change: every step adds zero.
    for (float t0 : {-1.8f, 0.0f, 4.25f, 29.5f})
        EXPECT_EQ(saltery::theta(34.7f, t0, 3000.0f, 3000.0f), t0);
    EXPECT_EQ(saltery::atg(35.0f, 0.0f, 0.0f), 3.5803e-5f);
    // Potential temperature below the in-situ one when raised to the
    // surface, for ordinary deep water.
    EXPECT_LT(saltery::theta(34.7f, 2.0f, 4000.0f, 0.0f), 2.0f);
}

TEST(Saltery, PressureFromDepth) {
    for (float lat : {0.0f, 17.5f, 45.0f, 90.0f}) {
        EXPECT_EQ(saltery::p80(0.0f, lat), 0.0f);
        EXPECT_EQ(saltery::p80(0.0f, -lat), 0.0f);
        for (float d : {10.0f, 1000.0f, 5000.0f, 10000.0f}) {
            EXPECT_EQ(saltery::p80(d, lat), saltery::p80(d, -lat)) << d << " " << lat;
        }
    }
    // Saunders (1981) at 30 degrees: 1000 m is about 1009.55 dbar.
    EXPECT_NEAR(saltery::p80(1000.0f, 30.0f), 1009.554f, 0.05f);
    // Pressure grows with depth and with latitude (gravity).
    EXPECT_GT(saltery::p80(1000.0f, 60.0f), saltery::p80(1000.0f, 0.0f));
    // Beyond about 110 km the square root has a negative argument.
    EXPECT_TRUE(std::isnan(saltery::p80(2.0e5f, 0.0f)));
}
