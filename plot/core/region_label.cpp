#include "region_label.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "horplt.h"
#include "label_digits.h"
#include "ncar.h"
#include "rt/chars.h"
#include "rt/fmt.h"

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

// Blanks superfluous trailing zeros of a fixed-point range text, by its
// last four characters; texts without a decimal point or with an exponent
// are left alone.
void trim_zeros(std::string& t) {
    if (t.size() < 4 || t.find('.') == std::string::npos) return;
    if (t.find_first_of("EeDdQq") != std::string::npos) return;
    const std::size_t n = t.size();
    auto last = [&](std::size_t len) { return t.substr(n - len); };
    if (last(4) == ".000")
        t.replace(n - 4, 4, "    ");
    else if (last(3) == ".00" || last(3) == "000")
        t.replace(n - 3, 3, "   ");
    else if (last(2) == ".0" || last(2) == "00")
        t.replace(n - 2, 2, "  ");
    else if (t[n - 1] == '.' || t[n - 1] == '0')
        t[n - 1] = ' ';
}

// A number of the block as it is drawn: the record's text, or where the
// label must write it again, the value written by its format made to show
// it (and tell it from the values apart, or with whole, read as it), in a
// record as long as it needs.
std::string drawn_number(std::string_view cf, float x, const std::string& record, bool again,
                         std::span<const float> apart = {}, bool whole = false) {
    if (!again) return record;
    const ShowingFormat f = showing_format(cf, std::span(&x, 1), apart, false, whole);
    const std::string line = rt::fmt_lines(f.format, f.items).at(0);
    return fixed_length(line, std::max<std::size_t>(line.size(), 10));
}

// A number written apart without the zeros that end its fraction: the two
// ends share their decimals, which the lower may not need ("35 to
// 35.00002", not "35.00 to 35.00002").
std::string without_end_zeros(std::string t) {
    if (t.find('.') == std::string::npos || t.find_first_of("EeDdQq") != std::string::npos) return t;
    const std::size_t last = t.find_last_not_of(' ');
    std::size_t end = last + 1;
    while (end > 0 && t[end - 1] == '0') --end;
    if (end > 0 && t[end - 1] == '.') --end;
    t.replace(end, last + 1 - end, last + 1 - end, ' ');
    return t;
}

// The interval line and the range line from the interval's and the range
// numbers' texts, cut at cutc and cutm characters.
RegionLabelTexts compose(const std::string& text1, std::string text2, std::string text3, std::string_view cu,
                         std::size_t cutc, std::size_t cutm) {
    trim_zeros(text2);
    trim_zeros(text3);
    const std::size_t a3 = text3.find_first_not_of(' ');
    RegionLabelTexts t;
    t.textc = fixed_length("ci " + std::string(trim_blanks(text1)) + std::string(trim_right(cu)), cutc);
    t.textm = fixed_length(std::string(trim_blanks(text2)) + " to " + (a3 == std::string::npos ? std::string() : text3.substr(a3)), cutm);
    return t;
}

}  // namespace

RegionLabelTexts region_label_texts(float qq, std::string_view cf1, std::string_view cu, float amn, float amx,
                                    std::string_view cf2) {
    return compose(record10(cf1, qq), record10(cf2, amn), record10(cf2, amx), cu, 24, 24);
}

RegionLabelTexts region_label_drawn_texts(float qq, std::string_view cf1, std::string_view cu, float amn, float amx,
                                          std::string_view cf2, bool constant) {
    const std::string records[3] = {record10(cf1, qq), record10(cf2, amn), record10(cf2, amx)};
    const float values[3] = {qq, amn, amx};
    // The interval reads as its value, as the lines stand apart (0.05, not
    // 0.1).
    const std::vector<bool> interval_unshown = {unshown_values(std::span(records, 1), std::span(values, 1))[0] ||
                                                !reads_as_value(records[0], qq)};
    // A field without a value (its range turned over) keeps the record's
    // texts of its range.
    std::vector<bool> range_unshown = unshown_values(std::span(records + 1, 2), std::span(values + 1, 2));
    if (!(amn <= amx)) range_unshown = {false, false};
    std::string text1 = drawn_number(cf1, qq, records[0], interval_unshown[0], {}, true);
    // Written again, an interval whose decimals would run long takes the
    // exponent form.
    if (interval_unshown[0])
        text1 = interval_number(qq, std::string(trim_blanks(text1)), 3 + trim_right(cu).size());
    std::string text2 = drawn_number(cf2, amn, records[1], range_unshown[0]);
    std::string text3 = drawn_number(cf2, amx, records[2], range_unshown[1]);
    // A range whose two ends read alike though the field is not constant:
    // both ends at the fewest decimals that tell them apart.
    const std::string ends[2] = {text2, text3};
    if (!constant && amn <= amx && alike_values(ends, std::span(values + 1, 2))[0]) {
        text2 = without_end_zeros(drawn_number(cf2, amn, records[1], true, std::span(values + 1, 2)));
        text3 = without_end_zeros(drawn_number(cf2, amx, records[2], true, std::span(values + 1, 2)));
        range_unshown = {true, true};
    }
    // The interval line keeps its units whole; a line that holds a number
    // written again is not cut inside it.
    const std::size_t cutc = std::max<std::size_t>(24, 3 + trim_blanks(text1).size() + trim_right(cu).size());
    const std::size_t cutm =
        range_unshown[0] || range_unshown[1] ? std::max<std::size_t>(24, text2.size() + 4 + text3.size()) : 24;
    return compose(text1, text2, text3, cu, cutc, cutm);
}

void region_label(std::string_view region, float xlab0, float ylab0, float csb, float qq, float xlab1, float ylab1,
                  std::string_view cf1, std::string_view cu, float amn, float amx, float xlab2, float ylab2,
                  std::string_view cf2, float csn, FrameRecord& frame, bool constant) {
    const RegionLabelTexts t = region_label_texts(qq, cf1, cu, amn, amx, cf2);
    const RegionLabelTexts drawn = region_label_drawn_texts(qq, cf1, cu, amn, amx, cf2, constant);

    rt::fmt_write(6, "(3a)", {"cu    = \"", cu, " \""});
    rt::fmt_write(6, "(3a)", {"textc = \"", trim_right(t.textc), "\""});
    rt::fmt_write(6, "(3a)", {"textm = \"", trim_right(t.textm), "\""});

    // For the tests' records: the interval that the interval line shows,
    // the field's range that the range line shows, and whether it is drawn
    // as a constant field.
    ncar::record_mark("interval", qq, 0.0f, 0.0f, 0.0f);
    ncar::record_mark("range", amn, amx, constant ? 1.0f : 0.0f, 0.0f);
    horplt_texts({{xlab0, ylab0, trim_right(region), csb},
                  {xlab1, ylab1, trim_right(drawn.textc), csn, true},
                  {xlab2, ylab2, trim_right(drawn.textm), csn, true}},
                 frame);
}
