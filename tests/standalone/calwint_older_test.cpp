// The older calendar conversion: its own day arithmetic, the truncated
// hour and the error stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include "osse/calwint.h"
#include "plot/input/mod_xc.h"

// The record the program linking the module provides.
linepr_t linepr;

namespace {

struct Date {
    double dtime;
    int yrflag;
    int iyear, month, iday, ihour, jday;
};

// Year, month, day of month, hour and day of year.
const Date cases[] = {
    {0.0, 0, 1, 1, 16, 0, 16},
    {345.0, 0, 2, 1, 1, 0, 1},
    {359.5, 0, 2, 1, 15, 12, 15},
    {0.5, 2, 1, 1, 1, 12, 1},
    {0.0, 2, 1, 1, 1, 0, 1},
    {0.99, 2, 1, 1, 1, 23, 1},        // hour truncated, not rounded to 24
    {59.0, 2, 1, 2, 29, 0, 60},       // 366-day table: day 60 is 29 February
    {59.0 + 366.0, 2, 2, 2, 29, 0, 60},
    {44.0, 1, 1, 2, 29, 0, 60},
    {350.0, 1, 1, 12, 31, 0, 366},
    {1.0, 3, 1901, 1, 1, 0, 1},
    {1.5, 3, 1901, 1, 1, 12, 1},
    {1.98, 3, 1901, 1, 1, 23, 1},
    {1.0 + 2.0 / 24.0, 3, 1901, 1, 1, 1, 1},  // a rounding error below 2 h
    {365.0, 3, 1901, 12, 31, 0, 365},
    {366.0, 3, 1902, 1, 1, 0, 1},
    {1155.0, 3, 1904, 2, 29, 0, 60},
    {1461.0, 3, 1904, 12, 31, 0, 366},
    {1462.0, 3, 1905, 1, 1, 0, 1},
    {1520.0, 3, 1905, 2, 28, 0, 59},  // 365-day year: day 59 is 28 February
    {36160.0, 3, 2000, 1, 1, 0, 1},
};

}  // namespace

TEST(OlderCalendar, Cases) {
    for (const Date& c : cases) {
        int iyear = -1, month = -1, iday = -1, ihour = -1;
        older::calwint(c.dtime, c.yrflag, iyear, month, iday, ihour);
        EXPECT_EQ(iyear, c.iyear) << c.dtime << " yrflag " << c.yrflag;
        EXPECT_EQ(month, c.month) << c.dtime << " yrflag " << c.yrflag;
        EXPECT_EQ(iday, c.iday) << c.dtime << " yrflag " << c.yrflag;
        EXPECT_EQ(ihour, c.ihour) << c.dtime << " yrflag " << c.yrflag;
        int fyear = -1, jday = -1, fhour = -1;
        older::forday(c.dtime, c.yrflag, fyear, jday, fhour);
        EXPECT_EQ(fyear, c.iyear) << c.dtime << " yrflag " << c.yrflag;
        EXPECT_EQ(jday, c.jday) << c.dtime << " yrflag " << c.yrflag;
        EXPECT_EQ(fhour, c.ihour) << c.dtime << " yrflag " << c.yrflag;
    }
}

TEST(OlderCalendar, DayInNoMonthLeavesMonthAndDay) {
    // Just before the origin of the 360-day calendar the day of year is 0.
    int iyear = -1, month = 77, iday = 88, ihour = -1;
    older::calwint(-15.5, 0, iyear, month, iday, ihour);
    EXPECT_EQ(iyear, 1);
    EXPECT_EQ(month, 77);
    EXPECT_EQ(iday, 88);
}

TEST(OlderCalendarDeathTest, UnsupportedYrflag) {
    // The log (unit 6) is sent to standard error here so that the message
    // lines and the stop text are seen in their order: the message on the
    // log, then on standard error the message and the stop text. The empty
    // free-format lines may hold the writer's one leading blank.
    const char* expect =
        "^ ?\n error in forday - unsupported yrflag value\n ?\nerror in forday - unsupported yrflag value\n\\(forday\\)\n$";
    for (int yrflag : {4, -1}) {
        int a = 0, b = 0, c = 0, d = 0;
        EXPECT_EXIT((dup2(2, 1), older::calwint(10.0, yrflag, a, b, c, d)), testing::ExitedWithCode(1), expect);
        EXPECT_EXIT((dup2(2, 1), older::forday(10.0, yrflag, a, b, c)), testing::ExitedWithCode(1), expect);
    }
}
