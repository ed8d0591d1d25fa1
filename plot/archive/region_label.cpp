#include "region_label.h"

#include <string>

#include "horplt.h"
#include "ncar.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/units.h"

namespace {

using rt::fixed_length;
using rt::trim_blanks;
using rt::trim_right;

// A value written into a 10-character record with a format; a format that
// writes more than the record holds gives asterisks, as an internal write
// that overflows its record would be refused. An integer format shows the
// value rounded to the nearest integer.
std::string record10(std::string_view cf, float x) {
    const std::string s = rt::fmt_string(cf, {rt::fmt_item_value(cf, x)});
    if (s.size() > 10) return std::string(10, '*');
    return fixed_length(s, 10);
}

// Blanks superfluous trailing zeros of a fixed-point range text; texts
// without a decimal point or with an exponent are left alone.
void trim_zeros(std::string& t) {
    if (t.find('.') == std::string::npos) return;
    if (t.find_first_of("EeDdQq") != std::string::npos) return;
    auto at = [&](int pos, int len) { return t.substr(pos - 1, len); };
    if (at(7, 4) == ".000")
        t.replace(6, 4, "    ");
    else if (at(8, 3) == ".00" || at(8, 3) == "000")
        t.replace(7, 3, "   ");
    else if (at(9, 2) == ".0" || at(9, 2) == "00")
        t.replace(8, 2, "  ");
    else if (t[9] == '.' || t[9] == '0')
        t[9] = ' ';
}

}  // namespace

RegionLabelTexts region_label_texts(float qq, std::string_view cf1, std::string_view cu, float amn, float amx,
                                    std::string_view cf2) {
    const std::string text1 = record10(cf1, qq);
    std::string text2 = record10(cf2, amn);
    std::string text3 = record10(cf2, amx);
    trim_zeros(text2);
    trim_zeros(text3);

    std::size_t a3 = text3.find_first_not_of(' ');
    RegionLabelTexts t;
    t.textc = fixed_length("ci " + std::string(trim_blanks(text1)) + std::string(trim_right(cu)), 24);
    t.textm = fixed_length(std::string(trim_blanks(text2)) + " to " + (a3 == std::string::npos ? std::string() : text3.substr(a3)), 24);
    return t;
}

void region_label(std::string_view region, float xlab0, float ylab0, float csb, float qq, float xlab1, float ylab1,
                  std::string_view cf1, std::string_view cu, float amn, float amx, float xlab2, float ylab2,
                  std::string_view cf2, float csn) {
    const RegionLabelTexts t = region_label_texts(qq, cf1, cu, amn, amx, cf2);

    rt::fmt_write(6, "(3a)", {"cu    = \"", cu, " \""});
    rt::fmt_write(6, "(3a)", {"textc = \"", trim_right(t.textc), "\""});
    rt::fmt_write(6, "(3a)", {"textm = \"", trim_right(t.textm), "\""});

    horplt_texts({{xlab0, ylab0, trim_right(region), csb},
                  {xlab1, ylab1, trim_right(t.textc), csn, true},
                  {xlab2, ylab2, trim_right(t.textm), csn, true}});
}
