// Numbers that a label's own format cannot show. Where the format would
// write a value as asterisks, a text's non-zero values as zero, or two
// different values of one key or one range alike, the label writes it with the fewest digits that
// show it: the format's decimals, or the fewest more that show every value
// to its first significant digit (and tell the values apart), in a field as wide as the number needs.
// A number that fills its field right after a text gets a blank before it.
// Everywhere else a label keeps its format's text.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rt/fmt.h"

enum class DigitsForm {
    fixed,    // fixed point; an integer at 0 decimals
    exponent  // one digit, the point, the decimals and an exponent (1P Ew.d)
};

// Whether text, a number as a format wrote it, shows x: no asterisks, and
// a non-zero x not as zero. A value that is not finite counts as shown.
bool shows_value(std::string_view text, float x);

// Whether text, a number as a format wrote it, reads as x to a 32-bit
// real's precision (within a millionth of it): an interval of 0.05 written
// "0.1" does not. A value that is not finite counts as read.
bool reads_as_value(std::string_view text, float x);

// Which numbers of one label text, written by their formats as texts,
// the label must write again: those written as asterisks and, where every
// number of the text reads as zero, those that are not zero (a range of
// 0.0006 to 9.94 may read "0.00 to 9.94"; one of -1e-6 to 1e-6 not
// "-0.0 to 0.0").
std::vector<bool> unshown_values(std::span<const std::string> texts, std::span<const float> xs);

// Which numbers of one label text, as it is drawn, read alike though
// their values differ: two finite values apart whose texts read as the
// same number ("0.05 to 0.05" for a range of 0.0479 to 0.0486). Texts
// with asterisks read as no number.
std::vector<bool> alike_values(std::span<const std::string> texts, std::span<const float> xs);

// x with d decimals in the form, without blanks. At 0 decimals the fixed
// form is x rounded to an integer, halves away from zero.
std::string digits_text(float x, int d, DigitsForm form);

// The rule: the fewest decimals, d or more, at which digits_text shows
// every value of xs and, when distinct, writes no two different values
// alike; decimals beyond d also keep every value's first significant digit
// (5e-8 is written 0.00000005, not 0.0000001).
int shown_decimals(std::span<const float> xs, int d, DigitsForm form, bool distinct);

// The longest interval line ("ci ", the interval and its units) whose
// interval, written again, keeps the fixed form: the block's line length.
constexpr std::size_t interval_line_length = 24;

// x in the short exponent form: one digit, the point, d decimals, "e" and
// the exponent without a plus sign or leading zeros ("1.16e-10", "1.e-21",
// "1.23e5").
std::string exponent_text(float x, int d);

// An interval written again as its label line shows it: its fixed text,
// or where the fixed text would make the line (rest: its characters
// besides the number) longer than interval_line_length and the exponent
// form is shorter, the exponent form at the fewest decimals, up to two,
// that read as the interval (three digits at the most: "1.16e-10").
std::string interval_number(float x, const std::string& fixed, std::size_t rest);

// A label format with its values: the format text and one item a value.
struct ShowingFormat {
    std::string format;
    std::vector<rt::FmtArg> items;
    bool changed = false;  // a descriptor was made to show its value
};

// The format text cf (quoted texts and edit descriptors, one F, I, E or G
// descriptor a value of xs, in order) with every F and I descriptor whose
// value unshown_values names made one that shows it: the decimals of the rule,
// the width the number needs where the descriptor's is too small; an I
// descriptor that needs decimals becomes an F descriptor. Values that then
// read alike (alike_values) are written at the fewest decimals that tell
// them apart, but for the values of a field drawn as a constant one
// (constant); with apart given (values to tell apart, its own among them:
// the numbers of one range, each written with a format of its own), every
// F and I descriptor is. A descriptor whose number would fill its field
// right after a character that is not blank is written a column wider
// ("27.200 to 27.200", not "27.200 to27.200"). An I descriptor takes its
// value rounded to an integer. A format whose descriptors do not match the
// values one to one (another data descriptor, a repeat count or a repeated
// group among them) is left as it is.
// With whole, every F and I descriptor whose text does not read as its
// value (reads_as_value) also writes it with the fewest decimals, its own
// or more, at which it does: an interval, whose lines stand that far apart.
ShowingFormat showing_format(std::string_view cf, std::span<const float> xs, std::span<const float> apart = {},
                             bool constant = false, bool whole = false);

// The numbers of a label format's line (showing_format's) as its
// descriptors write them, blanks cut; empty where its descriptors do not
// match its values one to one.
std::vector<std::string> written_numbers(const ShowingFormat& f);

// The line a label format with one value descriptor writes with the number
// text in the descriptor's place (written as a text); empty where the
// format does not have exactly one F, I, E or G descriptor.
std::string line_with_number(std::string_view cf, const std::string& number);
