// wtime on an injected clock: the first call, elapsed time, small backward
// steps held still, wrap-arounds continued by one cycle.
#include <gtest/gtest.h>

#include "wtime.h"
#include "zh.h"

namespace {

struct Clock {
    int rate, max;
    double at(int count) {
        wtime_set_clock(count, rate, max);
        return wtime();
    }
};

class WtimeTest : public ::testing::Test {
protected:
    void SetUp() override { wtime_reset(); }
    void TearDown() override {
        wtime_use_system_clock();
        wtime_reset();
    }
};

}  // namespace

TEST_F(WtimeTest, FirstCallIsZeroThenElapsedSeconds) {
    Clock c{1000, 100000};
    EXPECT_EQ(c.at(5000), 0.0);
    EXPECT_DOUBLE_EQ(c.at(5500), 0.5);
    EXPECT_DOUBLE_EQ(c.at(9000), 4.0);
    EXPECT_DOUBLE_EQ(c.at(9000), 4.0);
}

TEST_F(WtimeTest, BackwardStepsAndWrapArounds) {
    Clock c{1000, 100000};  // the largest step back that is not a wrap: 1000 counts
    c.at(1000);
    EXPECT_DOUBLE_EQ(c.at(1600), 0.6);
    // a step back of less than 1 % of the maximum: time stands still
    EXPECT_DOUBLE_EQ(c.at(1400), 0.6);
    EXPECT_DOUBLE_EQ(c.at(601), 0.6);
    // the held count is the previous one, so later counts measure from it
    EXPECT_DOUBLE_EQ(c.at(1700), 0.7);
    // a step back of exactly the limit is a wrap-around: one cycle of
    // maximum counts (not maximum + 1) is added
    EXPECT_DOUBLE_EQ(c.at(700), 100.0 - 1.0 + 0.7);
    EXPECT_DOUBLE_EQ(c.at(900), 99.9);
    // within the new cycle the small-step rule still holds
    EXPECT_DOUBLE_EQ(c.at(850), 99.9);
    // a second wrap adds a second cycle
    EXPECT_DOUBLE_EQ(c.at(50000), 149.0);
    EXPECT_DOUBLE_EQ(c.at(100), 200.0 - 1.0 + 0.1);
}

TEST_F(WtimeTest, RateSetsTheUnit) {
    Clock c{50, 2147483647};
    c.at(2147480000);
    EXPECT_DOUBLE_EQ(c.at(2147483647), 3647.0 / 50.0);
    // the wrap to a small count continues across the cycle
    EXPECT_NEAR(c.at(53), (2147483647.0 + 53.0 - 2147480000.0) / 50.0, 1e-6);
}

TEST_F(WtimeTest, SystemClockStartsAtZeroAndRunsForward) {
    wtime_use_system_clock();
    EXPECT_EQ(wtime(), 0.0);
    const double t = wtime();
    EXPECT_GE(t, 0.0);
    EXPECT_LT(t, 60.0);
}

TEST(LenTrim, TrailingBlanksOnly) {
    EXPECT_EQ(len_trim("abc  "), 3);
    EXPECT_EQ(len_trim("   "), 0);
    EXPECT_EQ(len_trim(""), 0);
    EXPECT_EQ(len_trim("  a b"), 5);
    EXPECT_EQ(len_trim(std::string_view("x\0 ", 3)), 2);  // only blanks count
}
