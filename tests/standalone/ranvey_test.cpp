// The ranvey object module: mod_plot's sizes from whatever links it.
#include <gtest/gtest.h>

#include "plot/input/mod_plot.h"
#include "plot/input/mod_xc.h"
#include "plot/input/ranvey.h"

// Sets mod_plot's sizes, runs ranvey on a two-column mask and checks the log line, then each
// column's run count and bounds.
linepr_t linepr;

TEST(RanveyModule, RunsAlongColumns) {
    mod_plot::ii = 2;
    mod_plot::jj = 7;
    mod_plot::ii1 = 1;
    mod_plot::jj1 = 6;
    rt::Array2<int> jpt(2, 7), jf(2, 99), jl(2, 99);
    rt::Array1<int> js(2);
    // Runs at rows 2-3 and 6-7; the second reaches row jj with no zero to end it.
    const int col2[7] = {0, 1, 1, 0, 0, 1, 1};
    for (int j = 1; j <= 7; ++j) jpt(2, j) = col2[j - 1];
    // Starting from -1 shows that ranvey itself zeroes the unused entries checked below.
    jf.fill(-1);
    testing::internal::CaptureStdout();
    ranvey(jpt, jf, jl, js);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ranvey called with ii,jj,ii1,jj1 =     2     7     1     6\n");
    EXPECT_EQ(js(1), 0);
    EXPECT_EQ(js(2), 2);
    EXPECT_EQ(jf(2, 1), 2);
    EXPECT_EQ(jl(2, 1), 3);
    EXPECT_EQ(jf(2, 2), 6);
    EXPECT_EQ(jl(2, 2), 7);
    EXPECT_EQ(jf(1, 1), 0);
    EXPECT_EQ(jf(2, 3), 0);
}
