// SSORT: order, the carried array, the four sort controls, and the stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "rt/units.h"
#include "ssort.h"

namespace {

// Random arrays with many ties, of sizes around the insertion-sort and
// stack boundaries: x is ordered as asked, y follows x (each pair stays
// together) or is left alone.
TEST(Ssort, OrdersAndCarries) {
    std::mt19937 gen(7);
    for (int n : {1, 2, 3, 5, 11, 12, 13, 50, 257, 4000}) {
        for (int kflag : {2, 1, -1, -2}) {
            SCOPED_TRACE("n " + std::to_string(n) + " kflag " + std::to_string(kflag));
            std::uniform_int_distribution<int> d(-n / 3 - 1, n / 3 + 1);
            std::vector<float> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                x[std::size_t(i)] = 0.5f * float(d(gen));
                y[std::size_t(i)] = float(i);
            }
            const std::vector<float> x0 = x, y0 = y;
            ssort(x.data(), y.data(), n, kflag);
            std::vector<float> want = x0;
            if (kflag > 0)
                std::sort(want.begin(), want.end());
            else
                std::sort(want.begin(), want.end(), std::greater<float>());
            EXPECT_EQ(x, want);
            if (std::abs(kflag) == 1) {
                EXPECT_EQ(y, y0);
            } else {
                for (int i = 0; i < n; ++i) EXPECT_EQ(x[std::size_t(i)], x0[std::size_t(y[std::size_t(i)])]) << i;
                std::vector<float> ys = y;
                std::sort(ys.begin(), ys.end());
                EXPECT_EQ(ys, y0);  // a permutation
            }
        }
    }
}

// The program's call: one array as x and y, kflag 1.
TEST(Ssort, SameArrayForBoth) {
    std::vector<float> a = {3, -1, 2, 2, 9, 0, -7};
    ssort(a.data(), a.data(), 7, 1);
    EXPECT_EQ(a, (std::vector<float>{-7, -1, 0, 2, 2, 3, 9}));
}

TEST(SsortDeathTest, BadArgumentsStop) {
    float x[2] = {1, 2};
    EXPECT_EXIT(ssort(x, x, 0, 1), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(ssort(x, x, 2, 3), testing::ExitedWithCode(1), "");
}

TEST(Xerror, LinesAndLevels) {
    testing::internal::CaptureStdout();
    xerror("SSORT- THE SORT CONTROL PARAMETER, K, WAS NOT 2, 1, -1, OR -2.", 62, 2, 0);
    xerror("abcdef", 3, 0, 3);
    xerror("abcdef", 0, 0, -1);
    rt::text_flush_all();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "XERROR: SSORT- THE SORT CONTROL PARAMETER, K, WAS NOT 2, 1, -1, OR -2.\n"
              "XERROR: abc\n"
              "XERROR: \n");
    // The stop writes the line first.
    EXPECT_EXIT(
        {
            xerror("SSORT- THE NUMBER OF VALUES TO BE SORTED WAS NOT POSITIVE.", 58, 1, 1);
        },
        testing::ExitedWithCode(1), "");
}

}  // namespace
