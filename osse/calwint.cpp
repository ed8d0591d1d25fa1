#include "calwint.h"

#include <cmath>

// The shared record linepr (lp, the unit of the error message); the
// program that links the module defines and sets it.
#include "mod_xc.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace older {

namespace {

// First day of each month, and one past the last day of the year, for
// 360-, 365- and 366-day years.
constexpr int month0[3][13] = {
    {1, 31, 61, 91, 121, 151, 181, 211, 241, 271, 301, 331, 361},
    {1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
    {1, 32, 61, 92, 122, 153, 183, 214, 245, 275, 306, 336, 367},
};

[[noreturn]] void bad_yrflag() {
    rt::free_write(linepr.lp, {});
    const std::string message = rt::free_message(linepr.lp, {"error in forday - unsupported yrflag value"});
    rt::free_write(linepr.lp, {});
    rt::text_flush(linepr.lp);
    rt::stop(message, "(forday)");
}

// Year, day of year and hour; k is the month0 column of that year.
void yearday(double dtime, int yrflag, int& iyear, int& jday, int& ihour, int& k) {
    if (yrflag >= 0 && yrflag <= 2) {
        const double off = yrflag == 2 ? 0.001 : 15.001;
        const double len = yrflag == 0 ? 360.0 : 366.0;
        const double d = dtime + off;
        iyear = static_cast<int>(d / len) + 1;
        const double r = std::fmod(d, len);
        jday = static_cast<int>(r + 1.0);
        ihour = static_cast<int>((r + 1.0 - jday) * 24.0);
        k = yrflag == 0 ? 0 : 2;
    } else if (yrflag == 3) {
        int nyr = static_cast<int>((dtime - 1.0) / 365.25);
        double day1 = 365 * nyr + 1 + nyr / 4;
        if (dtime < day1) {
            nyr = nyr - 1;
            day1 = 365 * nyr + 1 + nyr / 4;
        } else if (dtime + 1.0 - day1 >= 367.0 || (dtime + 1.0 - day1 >= 366.0 && nyr % 4 != 3)) {
            nyr = nyr + 1;
            day1 = 365 * nyr + 1 + nyr / 4;
        }
        iyear = nyr + 1901;
        const double t = dtime + 1.0 - day1;
        jday = static_cast<int>(t);
        ihour = static_cast<int>((t - jday) * 24.0);
        k = iyear % 4 == 0 ? 2 : 1;
    } else {
        bad_yrflag();
    }
}

}  // namespace

void forday(double dtime, int yrflag, int& iyear, int& iday, int& ihour) {
    int k = 0;
    yearday(dtime, yrflag, iyear, iday, ihour, k);
}

void calwint(double dtime, int yrflag, int& iyear, int& month, int& iday, int& ihour) {
    int jday = 0, k = 0;
    yearday(dtime, yrflag, iyear, jday, ihour, k);
    for (int m = 1; m <= 12; ++m) {
        if (month0[k][m - 1] <= jday && jday < month0[k][m]) {
            month = m;
            iday = jday - month0[k][m - 1] + 1;
        }
    }
}

}  // namespace older
