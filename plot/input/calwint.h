// Calendar conversion: a model day to year, day of the year and hour
// (forday), and further to month and day of the month (calwint).
// yrflag 0: 360-day years from 16 January of year 1; 1: 366-day years from
// 16 January; 2: 366-day years from 1 January; 3: the real calendar from
// 1 January 1901 (model day 1.0), every fourth year a leap year.
// Any other yrflag stops the run with "(forday)".
#pragma once

void forday(double dtime, int yrflag, int& iyear, int& iday, int& ihour);

// month and iday are set to 1 first, so a day before the calendar's origin
// (no month contains it) gives 1 and 1.
void calwint(double dtime, int yrflag, int& iyear, int& month, int& iday, int& ihour);
