// The labels beside a map of an archive plot run, in the style's form: the
// label block (region name, interval with its units, range), or the label
// texts written each with its own format.
#include "archive_maps.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "horplt.h"
#include "label_digits.h"
#include "ncar.h"
#include "records.h"
#include "region_label.h"
#include "rt/chars.h"
#include "rt/fmt.h"

namespace core {

namespace {

// A text with its runs of blanks made one.
std::string squeezed(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    return out;
}

// A label text written with its format; where the format writes a value
// as asterisks or a non-zero value as zero (with whole: as a number that
// does not read as the value), the text is written again with
// the descriptors made to show the values and its runs of blanks made one,
// so that the picture shows the numbers.
std::string label_text(std::string_view cf, std::initializer_list<float> values, bool constant = false,
                       bool whole = false) {
    const ShowingFormat f = showing_format(cf, std::span(values.begin(), values.size()), {}, constant, whole);
    const std::string text = rt::fmt_lines(f.format, f.items).at(0);
    return f.changed ? squeezed(text) : text;
}

// The interval text: label_text's, an interval written again whose
// decimals would run long in the exponent form.
std::string interval_text(std::string_view cf, float qq) {
    const ShowingFormat f = showing_format(cf, std::span(&qq, 1), {}, false, true);
    const std::string line = label_text(cf, {qq}, false, true);
    const std::vector<std::string> numbers = written_numbers(f);
    const std::size_t length = rt::trim_blanks(line).size();
    if (!f.changed || numbers.size() != 1 || length < numbers[0].size()) return line;
    const std::string number = interval_number(qq, numbers[0], length - numbers[0].size());
    return number == numbers[0] ? line : squeezed(line_with_number(cf, number));
}

}  // namespace

// Region name, interval and range texts of the label block.
void label_block(Run& run, const MapRoad& m) {
    region_label(run.deck.region, run.xlab0, run.ylab0, run.csb, run.qq, run.xlab1, run.ylab1, m.cf1, m.cu, conrng.amn,
                 conrng.amx, run.xlab2, run.ylab2, m.cf2, run.csn, run.frame, run.drawn_constant);
}

// Region name, interval text and range text beside the panel, each at the
// width its format gives; a tracer map's texts lose their trailing blanks
// and its two formats go to the log. A tracer's integer format shows its
// values rounded.
void label_texts(Run& run, const MapRoad& m) {
    if (m.tracer) rt::fmt_write(6, "(a)", {m.ci_text});
    // The interval reads as its value (0.05, not 0.1).
    const std::string ci = interval_text(m.ci_text, run.qq);
    if (m.tracer) rt::fmt_write(6, "(a)", {m.range_text});
    // A field without a value (its range turned over) keeps its format's
    // range text.
    const std::string range = conrng.amn <= conrng.amx
                                  ? label_text(m.range_text, {conrng.amn, conrng.amx}, run.drawn_constant)
                                  : rt::fmt_string(m.range_text, {conrng.amn, conrng.amx});
    // For the tests' records: the interval that the interval text shows
    // and the field's range that the range text shows.
    ncar::record_mark("interval", run.qq, 0.0f, 0.0f, 0.0f);
    ncar::record_mark("range", conrng.amn, conrng.amx, run.drawn_constant ? 1.0f : 0.0f, 0.0f);
    horplt_texts({{run.xlab0, run.ylab0, run.deck.region, run.csb},
                  {run.xlab1, run.ylab1, m.tracer ? trim(ci) : std::string_view(ci), run.csn, true},
                  {run.xlab2, run.ylab2, m.tracer ? trim(range) : std::string_view(range), run.csn, true}},
                 run.frame);
}

}  // namespace core
