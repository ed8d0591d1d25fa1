// The ranvex object module for the float-tracking tools: sizes from the
// module mod_floats, its loop counters left changed, 0 echoed for ii1, jj1.
#include <gtest/gtest.h>

#include "plot/input/ranvex.h"

// The record the program linking the module provides.
linepr_t linepr;

TEST(RanvexModule, TakesItsSizesFromModFloats) {
    mod_floats::ii = 6;
    mod_floats::jj = 2;
    mod_floats::i = mod_floats::j = mod_floats::k = -5;
    rt::Array2<int> ipt(6, 2), if_(2, 99), il(2, 99);
    rt::Array1<int> is_(2);
    const int row1[6] = {1, 1, 0, 4, 0, 1};
    for (int i = 1; i <= 6; ++i) ipt(i, 1) = row1[i - 1];
    testing::internal::CaptureStdout();
    ranvex(ipt, if_, il, is_);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ranvex called with ii,jj,ii1,jj1 =     6     2     0     0\n");
    EXPECT_EQ(is_(1), 3);
    const int first[3] = {1, 4, 6}, last[3] = {2, 4, 6};
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(if_(1, n), first[n - 1]);
        EXPECT_EQ(il(1, n), last[n - 1]);
    }
    EXPECT_EQ(is_(2), 0);
    // The rows were counted in the module's j, the points in its i and k.
    EXPECT_EQ(mod_floats::j, 3);
    EXPECT_NE(mod_floats::i, -5);
    EXPECT_NE(mod_floats::k, -5);
}
