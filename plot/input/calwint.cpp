/*
 * Converts a model day to a calendar date: forday finds the year, day of the year and hour by the
 * rule yrflag selects, and calwint looks that day up in a table of month beginnings.
 */
#include "calwint.h"

#include <cmath>

#include "mod_xc.h"
#include "rt/fortran.h"
#include "rt/freefmt.h"

namespace {

// Day of the year on which each month begins (row 13: one past the last
// day), for 360-, 365- and 366-day years.
constexpr int month0[13][3] = {
    {1, 1, 1},       {31, 32, 32},    {61, 60, 61},    {91, 91, 92},    {121, 121, 122},
    {151, 152, 153}, {181, 182, 183}, {211, 213, 214}, {241, 244, 245}, {271, 274, 275},
    {301, 305, 306}, {331, 335, 336}, {361, 366, 367}};

}  // namespace

namespace {
[[noreturn]] void forday_error(const char* text) {
    rt::free_stop(linepr.lp, {text}, "(forday)");
}
}  // namespace

// The range test is written as a negated "less than", so a NaN is refused too, before any
// conversion to int.
void forday(double dtime, int yrflag, int& iyear, int& iday, int& ihour) {
    // A model day from a file must convert to whole years and days.
    if ((yrflag >= 0 && yrflag <= 3) && !(std::fabs(dtime) < 7.0e8))
        forday_error("error in forday - model day out of range");
    double hour = 0.0;
    if (yrflag >= 0 && yrflag <= 2) {
        // The 15 makes day 0 the 16th: 15.001 gives r + 1 = 16.001 and iday 16. The 0.001 keeps a
        // day just under a whole number from falling back.
        const double o = yrflag == 2 ? 0.001 : 15.001;
        const double yl = yrflag == 0 ? 360.0 : 366.0;
        const double d = dtime + o;
        iyear = rt::fint(d / yl) + 1;
        const double r = std::fmod(d, yl);
        iday = rt::fint(r + 1.0);
        hour = (r + 1.0 - iday) * 24.0;
    } else if (yrflag == 3) {
        // A first guess from the mean year length, corrected by at most one year below. Day 366
        // gives iyr 0 and day0 366, so it moves on to day 1 of 1902; day 1461 gives iyr 3 and
        // stays day 366 of 1904.
        int iyr = rt::fint((dtime - 1.0) / 365.25);
        int nleap = iyr / 4;
        double start = 365.0 * iyr + nleap + 1.0;
        const double day0 = dtime - start + 1.0;
        bool changed = true;
        if (start > dtime)
            iyr = iyr - 1;
        else if (day0 >= 367.0)
            iyr = iyr + 1;
        else if (day0 >= 366.0 && rt::mod(iyr, 4) != 3)
            iyr = iyr + 1;
        else
            changed = false;
        if (changed) {
            nleap = iyr / 4;
            start = 365.0 * iyr + nleap + 1.0;
        }
        iyear = 1901 + iyr;
        const double day = (dtime - start) + 1.0;
        iday = rt::fint(day);
        hour = (day - iday) * 24.0;
    } else {
        forday_error("error in forday - unsupported yrflag value");
    }
    // Rounded to the nearest hour, so late in a day it can reach 24.
    ihour = rt::nint(hour);
}

void calwint(double dtime, int yrflag, int& iyear, int& month, int& iday, int& ihour) {
    int jday = 0;
    forday(dtime, yrflag, iyear, jday, ihour);
    int k;
    if (yrflag == 3)
        k = rt::mod(iyear, 4) == 0 ? 3 : 2;
    else if (yrflag == 0)
        k = 1;
    else
        k = 3;
    month = 1;
    iday = 1;
    // Each month runs up to, but not including, the next one's beginning: day 60 of a 366-day year
    // lies between 32 and 61, so it is 29 February.
    for (int m = 1; m <= 12; ++m)
        if (month0[m - 1][k - 1] <= jday && jday < month0[m][k - 1]) {
            month = m;
            iday = jday - month0[m - 1][k - 1] + 1;
        }
}
