// Great-circle distances: known lengths, exact symmetry and the capped
// cosine.
#include <gtest/gtest.h>

#include <cmath>

#include "topo/arcspan.h"

TEST(Arcspan, KnownDistances) {
    // One degree on a sphere of 6371001 m (with the module's degree factor).
    EXPECT_NEAR(arcspan(0.0, 0.0, 1.0, 0.0), 111195.0, 1.0);     // equator
    EXPECT_NEAR(arcspan(20.0, 10.0, 20.0, 11.0), 111195.0, 1.0);  // meridian
    EXPECT_NEAR(arcspan(0.0, 0.0, 90.0, 0.0), 10007545.0, 2.0);   // quarter
    EXPECT_NEAR(arcspan(0.0, 0.0, 0.0, 90.0), 10007545.0, 2.0);   // to the pole
    // Antipodes: half the circumference, without a NaN from a cosine that
    // rounds below -1.
    const double half = arcspan(0.0, 0.0, 180.0, 0.0);
    EXPECT_FALSE(std::isnan(half));
    EXPECT_NEAR(half, 2.0 * 10007545.0, 4.0);
    for (double lat : {-89.999, -45.0, -0.3, 12.0, 60.0, 89.999}) {
        const double d = arcspan(10.0, lat, 190.0, -lat);
        EXPECT_FALSE(std::isnan(d)) << lat;
        EXPECT_NEAR(d, 2.0 * 10007545.0, 4.0) << lat;
    }
}

TEST(Arcspan, CosineCappedAtMinusOne) {
    // Points antipodal under the module's degree factor, whose dot product
    // rounds below -1: the distance is half the circumference, not a NaN.
    const double pairs[][4] = {
        {161.3972304258514, 7.068327588691332, 341.39723578815176, -7.06833295099166},
        {53.013535173670036, -46.74904407393164, 233.01354053597038, 46.749038711631314},
        {69.81464384749619, -2.261928959679821, 249.81464920979653, 2.261923597379493},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(arcspan(p[0], p[1], p[2], p[3]), std::acos(-1.0) * 6371001.0) << p[0];
        EXPECT_EQ(arcspan(p[2], p[3], p[0], p[1]), std::acos(-1.0) * 6371001.0) << p[0];
    }
}

TEST(Arcspan, EqualPoints) {
    // Where the dot product rounds to 1 or above the distance is 0.
    EXPECT_EQ(arcspan(0.0, 0.0, 0.0, 0.0), 0.0);
    EXPECT_EQ(arcspan(-10.0, 90.0, 350.0, 90.0), 0.0);
    EXPECT_EQ(arcspan(45.0, -90.0, 45.0, -90.0), 0.0);
    // Elsewhere it may round just below 1: arccos then gives a few
    // centimetres, never a NaN.
    for (double lat : {-90.0, -33.3, 0.0, 0.1, 47.123456, 90.0})
        for (double lon : {-179.9, 0.0, 13.7, 359.5}) {
            const double d = arcspan(lon, lat, lon, lat);
            EXPECT_GE(d, 0.0) << lon << " " << lat;
            EXPECT_LT(d, 0.2) << lon << " " << lat;
        }
}

TEST(Arcspan, ExchangeAndWrapAreBitIdentical) {
    const double pts[][4] = {
        {-10.0, 5.0, 30.0, -7.5}, {0.3, 44.1, 0.7, 44.1}, {359.0, -60.0, 1.0, -61.0},
        {123.375, 0.001, -123.375, -0.001}, {-170.25, 80.5, 170.75, 80.5},
    };
    for (const auto& p : pts) {
        const double d = arcspan(p[0], p[1], p[2], p[3]);
        EXPECT_EQ(d, arcspan(p[2], p[3], p[0], p[1]));
        // Longitudes exactly representable after adding 360.
        EXPECT_EQ(d, arcspan(p[0] + 360.0, p[1], p[2], p[3])) << p[0];
        EXPECT_EQ(d, arcspan(p[0], p[1], p[2] - 360.0, p[3])) << p[2];
    }
    EXPECT_EQ(arcspan(-10.0, 20.0, 5.0, 25.0), arcspan(350.0, 20.0, 5.0, 25.0));
}
