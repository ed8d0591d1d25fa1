// The scan shared by ranvex (runs along rows) and ranvey (runs along
// columns): the two differ only in which index walks the lines and in
// their texts. Header only, so that each routine still builds alone as an
// object module.
#pragma once

#include <string>
#include <vector>

#include "mod_xc.h"
#include "rt/array.h"
#include "rt/fmt.h"
#include "rt/stop.h"

namespace seaseg {

constexpr int maxruns = 99;

struct Texts {
    const char* echo;      // "ranvex called with ii,jj,ii1,jj1 ="
    const char* overflow;  // " error in ranvex - ms too small at i,j ="
    const char* heading;   // format of the printed line of the mask
    const char* stoptext;  // "(ranvex)"
};

// Walks lines line = 1..nline, points pt = 1..npt of each; value(pt, line)
// is the mask there (sea when not 0). first(line, n), last(line, n) and
// count(line) receive the runs. The counters line, pt and k are the
// caller's (the float-tracking build counts in its module's variables).
// rows: the lines are rows (i = pt, j = line), else columns (i = line, j = pt).
template <class Value>
void runs(const Texts& t, int ii, int jj, int ii1, int jj1, bool rows, Value value, rt::Array2<int>& first,
          rt::Array2<int>& last, rt::Array1<int>& count, int& line, int& pt, int& k) {
    const int lp = linepr.lp;
    rt::fmt_write(lp, "(a,6i6)", {t.echo, ii, jj, ii1, jj1});
    const int nline = rows ? jj : ii;
    const int npt = rows ? ii : jj;
    for (line = 1; line <= nline; ++line) {
        count(line) = 0;
        for (k = 1; k <= maxruns; ++k) {
            first(line, k) = 0;
            last(line, k) = 0;
        }
        int n = 1;
        pt = 1;
        while (true) {
            while (pt <= npt && value(pt, line) == 0) ++pt;
            if (pt > npt) break;
            if (n > maxruns) {
                const std::string message =
                    rt::fmt_message(lp, "(a,2i5)", {t.overflow, rows ? pt : line, rows ? line : pt});
                std::vector<rt::FmtArg> v;
                v.reserve(static_cast<std::size_t>(npt));
                for (k = 1; k <= npt; ++k) v.emplace_back(value(k, line));
                rt::fmt_write(lp, t.heading, v);
                rt::stop(message, t.stoptext);
            }
            first(line, n) = pt;
            for (k = pt; k < npt && value(k + 1, line) != 0; ++k) {
            }
            last(line, n) = k;
            count(line) = n;
            if (k == npt) break;
            ++n;
            pt = k + 1;  // the land point after the run
        }
    }
}

}  // namespace seaseg
