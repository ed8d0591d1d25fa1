// Calendar conversion: the cases of each calendar, days before the origin,
// and the unsupported calendar flag. (yrflag 3 is checked day by day
// against Python's datetime in the program tests.)
#include <gtest/gtest.h>

#include "calwint.h"
#include "getdat.h"

namespace {
// Checks how a day number becomes a calendar date under yrflag 0 to 3, how other flags stop the
// run, and how time_hour snaps times to whole hours. cal gathers calwint's four outputs into one
// Date, compared member by member, while doy takes the day of the year from forday, so each table
// row tests both.
struct Date {
    int iyear, month, iday, ihour;
    bool operator==(const Date&) const = default;
};
Date cal(double dtime, int yrflag) {
    // No expected date holds -9, so an output that calwint leaves unset fails the comparison.
    Date d{-9, -9, -9, -9};
    calwint(dtime, yrflag, d.iyear, d.month, d.iday, d.ihour);
    return d;
}
int doy(double dtime, int yrflag) {
    int y, d, h;
    forday(dtime, yrflag, y, d, h);
    return d;
}
std::ostream& operator<<(std::ostream& o, const Date& d) {
    return o << d.iyear << "-" << d.month << "-" << d.iday << " h" << d.ihour;
}
}  // namespace

TEST(Calwint, CalendarCases) {
    // With yrflag 0, day 0 is January 16 of a 360-day year, so day 345 is 345 + 15 = 360 days in,
    // the start of year 2. A rounded hour does not carry: 1.98 gives 0.98 * 24 = 23.52, hour 24 of
    // the same day.
    const struct {
        double dtime;
        int yrflag;
        Date want;
        int jday;
    } cases[] = {
        {0.0, 0, {1, 1, 16, 0}, 16},       {345.0, 0, {2, 1, 1, 0}, 1},
        {350.0, 1, {1, 12, 31, 0}, 366},   {0.0, 2, {1, 1, 1, 0}, 1},
        {365.99, 2, {1, 12, 31, 24}, 366}, {1.0, 3, {1901, 1, 1, 0}, 1},
        {1.5, 3, {1901, 1, 1, 12}, 1},     {1.98, 3, {1901, 1, 1, 24}, 1},
        {365.0, 3, {1901, 12, 31, 0}, 365}, {366.0, 3, {1902, 1, 1, 0}, 1},
        {1155.0, 3, {1904, 2, 29, 0}, 60}, {1461.0, 3, {1904, 12, 31, 0}, 366},
        {1462.0, 3, {1905, 1, 1, 0}, 1},   {36160.0, 3, {2000, 1, 1, 0}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cal(c.dtime, c.yrflag), c.want) << c.dtime << " yrflag " << c.yrflag;
        EXPECT_EQ(doy(c.dtime, c.yrflag), c.jday) << c.dtime << " yrflag " << c.yrflag;
    }
}

TEST(Calwint, DayBeforeOriginGivesMonthAndDayOne) {
    // yrflag 0: day -20 is day -3 of year 1, in no month.
    EXPECT_LT(doy(-20.0, 0), 1);
    const Date d = cal(-20.0, 0);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.iday, 1);
    EXPECT_LT(doy(-0.5, 2), 1);
    EXPECT_EQ(cal(-0.5, 2).month, 1);
    EXPECT_EQ(cal(-0.5, 2).iday, 1);
}

TEST(CalwintDeath, UnsupportedYrflagStops) {
    for (int yrflag : {4, -1}) {
        EXPECT_EXIT(cal(10.0, yrflag), ::testing::ExitedWithCode(1), "\\(forday\\)");
        int y, d, h;
        EXPECT_EXIT(forday(10.0, yrflag, y, d, h), ::testing::ExitedWithCode(1), "\\(forday\\)");
    }
}

TEST(TimeHour, SnapsWithinNineMinutes) {
    // The second time lies 0.2 hours, or 12 minutes, past the hour and must stay exactly as it
    // was.
    double t[3] = {10.9999, 10.5 + 0.2 / 24.0, 12.0};
    time_hour(t);
    EXPECT_EQ(t[0], 11.0);
    EXPECT_EQ(t[1], 10.5 + 0.2 / 24.0);
    EXPECT_EQ(t[2], 12.0);
    double u[3] = {3.0 + 5.1 / 24.0, -2.25 - 0.001, 7.0 + 0.16 / 24.0};
    time_hour(u);
    EXPECT_EQ(u[0], 3.0 + 5.0 / 24.0);
    EXPECT_EQ(u[1], -2.25);  // negative days truncate toward zero
    EXPECT_EQ(u[2], 7.0 + 0.16 / 24.0);
}
