// The tabbrix object module alone: the sub-domain size from whatever links
// it, the same submersion and log line as the library routine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot/input/mod_plot.h"
#include "plot/draw/tabbrix.h"
#include "rt/units.h"

TEST(TabbrixModule, SubmergesIslandsAlone) {
    mod_plot::ii = 6;
    mod_plot::jj = 5;
    mod_plot::ii1 = 5;
    mod_plot::jj1 = 4;
    // Land: the edge column 1, an island at (3,3), land joined to the edge
    // only diagonally at (2,2) via (1,1).
    std::vector<float> d(30, 20.0f);
    auto at = [&](int i, int j) -> float& { return d[(i - 1) + (j - 1) * 6]; };
    at(1, 1) = 0;
    at(2, 2) = 0;
    at(4, 3) = 0;
    at(6, 3) = 0;  // column ii: outside the window
    testing::internal::CaptureStdout();
    tabbrix(d.data(), 0.25f);
    rt::text_flush_all();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "      1 island points submerged\n");
    EXPECT_EQ(at(4, 3), 0.25f);
    EXPECT_EQ(at(2, 2), 0.0f);
    EXPECT_EQ(at(6, 3), 0.0f);
}
