// The map title of an archive plot run: the date text in the style's form,
// the experiment, echoed.
#include "archive_maps.h"

#include <algorithm>
#include <string>

#include "calwint.h"
#include "mod_plot.h"
#include "rt/fmt.h"

namespace core {

using rt::fixed_length;

namespace {

// The abbreviation is cut from the packed table at offset 3 * (m - 1): month 4 starts at offset 9
// and gives "Apr". The clamp keeps the offset inside the table, so 0 reads as Jan and 13 as Dec.
std::string month_name(int m) {
    static const char* cmonth = "JanFebMarAprMayJunJulAugSepOctNovDec";
    return std::string(cmonth + 3 * (std::clamp(m, 1, 12) - 1), 3);
}

}  // namespace

std::string date_by_archive_type(const Run& run) {
    std::string date;
    const double span = run.time3[1] - run.time3[0];
    // This offset joins the times before they are divided by run.year, for yrflag 0 and 1. With
    // yrflag 3 it stays 0, and 1901 is added after the division instead.
    const double offset = run.yrflag == 0 ? 15.0 : run.yrflag == 1 ? 15.25 : 0.0;
    // The a7 field needs a head of seven characters, blanks included. Two decimals leave room for
    // 9999.99 in seven columns, three for 999.999, so calendar years and spans past year 100 ask
    // for two.
    auto span_text = [&](const char* head, double start, double end, bool two) {
        return rt::fmt_string(two ? "(a7,f7.2,'-',f7.2)" : "(a7,f7.3,'-',f7.3)", {head, start, end});
    };
    if (run.artype == 1 && run.deck.yrflgi < 0) {
        date = rt::fmt_string("(a,f8.2,2x)", {"  model day:", run.time});
    } else if (run.artype == 1) {
        int iyear = 0, month = 1, iday = 1, ihour = 0;
        calwint(run.time, run.yrflag, iyear, month, iday, ihour);
        date = rt::fmt_string("('   ',a3,i3.2,',',i5.4,i3.2,'Z   ')", {month_name(month), iday, iyear, ihour});
    } else if (run.artype == 2 && span < static_cast<double>(1.1f)) {
        int iyear = 0, month = 1, iday = 1, ihour = 0;
        calwint(run.time, run.yrflag, iyear, month, iday, ihour);
        date = rt::fmt_string("('   ',a3,i3.2,',',i5.4,' MEAN  ')", {month_name(month), iday, iyear});
    } else if (run.artype == 4) {
        if (run.yrflag == 3)
            date = span_text(" diff: ", run.time3[0] / run.year + 1901.0, run.time3[1] / run.year + 1901.0, true);
        else
            date = span_text(" diff: ", (offset + run.time3[0]) / run.year, (offset + run.time3[1]) / run.year,
                             run.time3[1] / run.year > 100.0);
    } else {
        const char* head = run.artype == 2 ? " mean: " : " sdev: ";
        // A single-step archive has no interval between its records.
        const int nstep = mod_plot::nstep;
        // Half the mean spacing of the records, by which the span is widened at both ends: five
        // records over a span of 40 lie 10 apart, so half is 5.
        const double half = nstep > 1 ? span * 0.5 / (nstep - 1) : 0.0;
        const double start = (offset + (run.time3[0] - half)) / run.year;
        const double end = (offset + (half + run.time3[1])) / run.year;
        if (run.yrflag == 3)
            date = span_text(head, start + 1901.0, end + 1901.0, true);
        else
            date = span_text(head, start, end, run.time3[1] / run.year > 100.0);
    }
    return date;
}

std::string date_by_model_year(const Run& run) {
    std::string date;
    if (run.deck.yrflgi < 0) {
        date = rt::fmt_string("(a,f8.2,2x)", {"  model day:", run.time});
    } else {
        int iyear = 0, month = 1, iday = 1, ihour = 0;
        calwint(run.time, run.yrflag, iyear, month, iday, ihour);
        const std::string mon = month_name(month);
        if (run.yrflag < 3)
            date = rt::fmt_string("('  year',f7.2,' (',a3,i3.2,')')", {run.time / run.year, mon, iday});
        else
            date = rt::fmt_string("('   ',a3,i3.2,',',i5,'  ',i2.2,'Z  ')", {mon, iday, iyear, ihour});
    }
    return date;
}

void title_text(Run& run) {
    const std::string date = run.style.title_date(run);
    // fixed_length gives the text exactly the width it replaces, so the experiment and everything
    // after it keep their places in the label.
    run.label.replace(label_date, label_date_len, fixed_length(date, label_date_len));
    // The last digit of iexpt goes behind the point: 123 gives " [12.3", the style's letter and
    // "]". The two-digit field holds experiments up to 999.
    const std::string expt =
        rt::fmt_string("(' [',i2.2,'.',i1.1,a1,']')", {run.iexpt / 10, run.iexpt % 10, run.style.expt_letter});
    run.label.replace(label_expt, label_end - label_expt, fixed_length(expt, label_end - label_expt));
    rt::fmt_write(6, "(' now plotting:',a30)", {run.label.substr(label_date, label_end - label_date)});
    log_flush();
    run.nquad = -1;
}

}  // namespace core
