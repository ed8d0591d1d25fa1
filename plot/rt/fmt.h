// The one formatter for format texts: Fortran edit descriptors written as
// text at run time ('text', a, aw, iw, iw.m, fw.d, ew.d, gw.d, kp, lw, nx,
// /, repeat counts, groups, reversion). Every echo of the system goes
// through it; deck text is only ever interpreted here.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// One value handed to a format.
struct FmtArg {
    enum Kind { I, R4, R8, L, S } kind;
    std::int64_t i = 0;
    float r4 = 0;
    double r8 = 0;
    bool l = false;
    std::string_view s;
    FmtArg(int v) : kind(I), i(v) {}
    FmtArg(long v) : kind(I), i(v) {}
    FmtArg(long long v) : kind(I), i(v) {}
    FmtArg(float v) : kind(R4), r4(v) {}
    FmtArg(double v) : kind(R8), r8(v) {}
    FmtArg(bool v) : kind(L), l(v) {}
    FmtArg(std::string_view v) : kind(S), s(v) {}
    FmtArg(const char* v) : kind(S), s(v) {}
    FmtArg(const std::string& v) : kind(S), s(v) {}
};

// Checks a format text; on failure *why says what is wrong.
bool fmt_check(std::string_view format, std::string* why = nullptr);

// One data edit descriptor (A, I, F, E, D, G or L) of a format text.
struct FmtValueDescriptor {
    char kind;            // its letter, lower case
    int w, d;             // width and decimals, -1 where the text gives none (I: no decimals)
    int times;            // its repeat count times those of the groups around it (at most 100000)
    std::size_t at, len;  // where it stands in the text: its letter to its last character, no repeat count
};

// The data edit descriptors of a format text in the order they stand in
// it, as the formatter reads them; false (and none) for a text that is no
// valid format.
bool fmt_value_descriptors(std::string_view format, std::vector<FmtValueDescriptor>* out);

// Checks that item (a format text without its parentheses, as a deck gives
// it) is one F, E, G or I edit descriptor of width 1 to max_width that can
// write a number: decimals below the width (F), at least one decimal and
// room for ".", the decimals and the exponent (E, G), minimum digits within
// the width (I). On failure *why says what is wrong.
bool fmt_value_item(std::string_view item, int max_width, std::string* why = nullptr);

// A real value as the argument of a one-item format text, "(iw)" or "(fw.d)"
// (a tracer's format from the deck may be either): for an integer item the
// value rounded to the nearest integer (one beyond any field width when it
// has none), otherwise the value itself.
FmtArg fmt_item_value(std::string_view format, float x);

// The lines a formatted write of the items produces. An invalid format or
// an item that does not match its edit descriptor stops the run with
// "error in format - ...".
std::vector<std::string> fmt_lines(std::string_view format, std::span<const FmtArg> items);
std::vector<std::string> fmt_lines(std::string_view format, std::initializer_list<FmtArg> items);

// A write into a character variable: the single line produced (lines
// joined by nothing would be wrong, so more than one line is an error).
std::string fmt_string(std::string_view format, std::initializer_list<FmtArg> items);

// Formatted write to a text unit.
void fmt_write(int unit, std::string_view format, std::span<const FmtArg> items);
void fmt_write(int unit, std::string_view format, std::initializer_list<FmtArg> items);

// A message written as fmt_write writes it; returned is its first line that
// is not blank, with its blanks cut: the text its stop says (rt::stop). The
// lines after it (numbers, a unit) belong to the log only.
std::string fmt_message(int unit, std::string_view format, std::initializer_list<FmtArg> items);
// A message written as fmt_message writes it, the unit flushed, then an
// error stop that says the message on standard error, followed by the
// short stop text when one is given ("(colors)").
[[noreturn]] void fmt_stop(int unit, std::string_view format, std::initializer_list<FmtArg> items,
                           std::string_view text = "");

// A place a formatted or free-format read stores into.
struct FmtTarget {
    enum Kind { I, R4, R8, L, S } kind;
    void* p;
    int len = 0;  // for S: the character length (the value is blank-padded to it)
    FmtTarget(int* v) : kind(I), p(v) {}
    FmtTarget(float* v) : kind(R4), p(v) {}
    FmtTarget(double* v) : kind(R8), p(v) {}
    FmtTarget(bool* v) : kind(L), p(v) {}
    FmtTarget(std::string* v, int n) : kind(S), p(v), len(n) {}
};

// Formatted read of one line (a format with / takes further lines from
// `more`, when given). False when a field cannot be read; *why says why.
bool fmt_read(std::string_view format, std::string_view line, std::initializer_list<FmtTarget> targets,
              std::string* why = nullptr);
// The same for a list of targets built at run time (for example one per
// array element).
bool fmt_read(std::string_view format, std::string_view line, std::span<const FmtTarget> targets,
              std::string* why = nullptr);

// Reads a Fortran real constant (no blanks): [sign] digits [. digits]
// [(E|D|Q)[sign]digits | sign digits]. Without a decimal point the last
// `implied` digits are decimals; without an exponent the value is divided
// by 10^scale. The value is rounded once, to float unless r8 (a float result
// is returned widened). False when the text is no such number or the value
// overflows its kind; a value below the kind's range reads as zero.
bool read_real_text(std::string_view text, bool r8, double* out, int implied = 0, int scale = 0);
// Reads [sign] digits into a 32-bit integer; false outside its range.
bool read_int_text(std::string_view text, int* out);

}  // namespace rt
