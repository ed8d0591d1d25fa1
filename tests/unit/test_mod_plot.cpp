/*
 * Sets the grid sizes in globals, which must be in place before plot_alloc reads them, then checks
 * the derived sizes, array shapes, bounds and zeroed values.
 */
#include <gtest/gtest.h>

#include "mod_plot.h"

using namespace mod_plot;

TEST(ModPlot, AllocShapes) {
    ii = 10;
    jj = 20;
    kk = 5;
    ntracr = 2;
    plot_alloc();
    EXPECT_EQ(kkmax, 5);
    EXPECT_EQ(ii1, 9);
    EXPECT_EQ(jj2, 18);
    // With kk = 5 these third extents are 2 * kk, kk or kk + 1.
    EXPECT_EQ(u.extent(3), 10);
    EXPECT_EQ(th3d.extent(3), 10);
    EXPECT_EQ(dp.extent(3), 5);
    EXPECT_EQ(p.extent(3), 6);
    EXPECT_EQ(theta.size(), 5);
    EXPECT_EQ(trcr.extent(4), 2);
    EXPECT_EQ(depths.lbound(1), 0);
    EXPECT_EQ(depths.ubound(2), 20);
    EXPECT_EQ(ifd.extent(1), 30);
    EXPECT_EQ(ifd.extent(2), 99);
    EXPECT_EQ(jfp.extent(1), 10);
    EXPECT_EQ(isp.size(), 20);
    EXPECT_EQ(jsv.size(), 10);
    EXPECT_FALSE(field.allocated());
    for (float x : ke) EXPECT_EQ(x, 0.0f);
    for (float x : kemix) EXPECT_EQ(x, 0.0f);
}
