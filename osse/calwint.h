// The older calendar conversion: model day to year, month, day and hour
// (calwint) or to year, day of year and hour (forday). Both truncate the
// hour. Kept in namespace older, apart from the plot library's routines of
// the same names.
#pragma once

// The error message of either routine goes to unit linepr.lp: the linking
// program defines the record.
#include "linepr.h"

namespace older {

// Year, month (1..12), day of month and hour of model day dtime under
// calendar yrflag (0..3). When the day of year lies in no month, month and
// iday are not written.
void calwint(double dtime, int yrflag, int& iyear, int& month, int& iday, int& ihour);

// Year, day of year (from 1) and hour of model day dtime.
void forday(double dtime, int yrflag, int& iyear, int& iday, int& ihour);

}  // namespace older
