// Free format: list-directed reads of text lines and the matching writes.
#include "rt/freefmt.h"

#include <cctype>
#include <charconv>
#include <span>
#include <string>

#include "rt/chars.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace rt {

namespace {

// Turns text lines into typed values and typed values into text lines by Fortran's list-directed
// rules. A read goes through one ListRead, whose line() splits the text into items and hands each
// to store(), which converts it to the kind of its target. The position in the target list
// outlives a line, so free_read can feed further lines into the same ListRead, while free_parse
// gives it exactly one. Writes all build their text in the span form of free_line, and the message
// and stop routines wrap that line.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool ends_bare(char c) { return blank(c) || c == ',' || c == '/'; }

// State of one list-directed read, kept across the lines it takes.
struct ListRead {
    std::span<const FmtTarget> targets;
    std::size_t k = 0;         // next target
    // Kept across lines, so a comma that opens a continuation line still closes the value before
    // it instead of counting as a null item.
    bool after_value = false;  // a value was read and its separator is not yet seen
    std::string why;

    bool done() const { return k >= targets.size(); }

    bool fail(const std::string& what) {
        why = what;
        return false;
    }

    static const char* kind_name(FmtTarget::Kind k) {
        switch (k) {
            case FmtTarget::I: return "an integer";
            case FmtTarget::R4:
            case FmtTarget::R8: return "a real";
            case FmtTarget::L: return "a logical";
            default: return "a text";
        }
    }

    // Converts one item and writes it through the target's pointer. A text is cut or blank-padded
    // to exactly t.len characters: "abc" becomes "ab" for length 2 and "abc  " for length 5. A
    // failed conversion leaves the target untouched.
    bool store(const FmtTarget& t, std::string_view v, bool quoted) {
        if (t.kind == FmtTarget::S) {
            const std::size_t len = t.len > 0 ? static_cast<std::size_t>(t.len) : 0;
            std::string s(v.substr(0, len));
            s.resize(len, ' ');
            *static_cast<std::string*>(t.p) = std::move(s);
            return true;
        }
        const std::string bad = "cannot read \"" + std::string(v) + "\" as " + kind_name(t.kind);
        // Quotes make an item a text, so '12' is refused for an integer, real or logical target.
        if (quoted) return fail(bad);
        switch (t.kind) {
            case FmtTarget::I: {
                int i;
                if (!read_int_text(v, &i)) return fail(bad);
                *static_cast<int*>(t.p) = i;
                return true;
            }
            case FmtTarget::R4:
            case FmtTarget::R8: {
                double x;
                // The reader has already rounded to float unless the target is R8, so the
                // narrowing cast below does not round a second time.
                if (!read_real_text(v, t.kind == FmtTarget::R8, &x)) return fail(bad);
                if (t.kind == FmtTarget::R8)
                    *static_cast<double*>(t.p) = x;
                else
                    *static_cast<float*>(t.p) = static_cast<float>(x);
                return true;
            }
            case FmtTarget::L: {
                // One leading dot is skipped when something follows it, and then a single letter
                // decides: ".TRUE.", "t" and "true" all store true.
                std::size_t i = v.size() > 1 && v[0] == '.' ? 1 : 0;
                const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(v[i])));
                if (c != 't' && c != 'f') return fail(bad);
                *static_cast<bool*>(t.p) = c == 't';
                return true;
            }
            default: return true;
        }
    }

    // Takes the items of one line. Returns false on a bad item; *slash is
    // set when a slash ended the read.
    bool line(std::string_view s, bool* slash) {
        *slash = false;
        std::size_t p = 0;
        const std::size_t n = s.size();
        std::string text;
        // The targets are tested before the next item is looked at, so whatever follows the last
        // one needed is neither read nor checked.
        while (!done()) {
            while (p < n && blank(s[p])) ++p;
            // Running out of text is no error here; the caller decides whether unfilled targets
            // matter.
            if (p >= n) return true;
            const char c = s[p];
            if (c == ',') {
                ++p;
                // The first comma after a value only separates. "1,,3" therefore fills the first
                // and third targets and leaves the second as it was.
                if (after_value) {
                    after_value = false;
                } else {
                    ++k;  // null item: the target keeps its value
                }
                continue;
            }
            if (c == '/') {
                *slash = true;
                return true;
            }
            // r*value: a count of digits followed by an asterisk.
            long rep = 1;
            std::size_t q = p;
            while (q < n && std::isdigit(static_cast<unsigned char>(s[q]))) ++q;
            if (q > p && q < n && s[q] == '*') {
                rep = 0;
                for (std::size_t i = p; i < q; ++i) {
                    rep = rep * 10 + (s[i] - '0');
                    // Tested after each digit, so a long run of digits is refused before the sum
                    // can overflow a 64-bit long.
                    if (rep > 2147483647L) return fail("repeat count too large");
                }
                if (rep == 0) return fail("zero repeat count");
                p = q + 1;
            }
            bool null = false, quoted = false;
            text.clear();
            // With targets a, b and c, "2*,7" passes over a and b; the comma then closes the null
            // group and 7 goes to c.
            if (p >= n || ends_bare(s[p])) {
                null = true;  // "r*" alone: r null values
            } else if (s[p] == '\'' || s[p] == '"') {
                const char qc = s[p++];
                quoted = true;
                for (;;) {
                    if (p >= n) break;  // an open quote ends with the line
                    if (s[p] == qc) {
                        // A doubled quote stands for one quote character: 'it''s' gives it's.
                        if (p + 1 < n && s[p + 1] == qc) {
                            text.push_back(qc);
                            p += 2;
                            continue;
                        }
                        ++p;
                        if (p < n && !ends_bare(s[p])) return fail("text after a closing quote");
                        break;
                    }
                    text.push_back(s[p++]);
                }
            } else {
                const std::size_t b = p;
                while (p < n && !ends_bare(s[p])) ++p;
                text.assign(s.substr(b, p - b));
            }
            // A repeat count larger than the targets left is cut short without error: "5*0" for
            // two targets stores two zeros.
            for (long r = 0; r < rep && !done(); ++r) {
                if (!null && !store(targets[k], text, quoted)) return false;
                ++k;
            }
            after_value = true;
        }
        return true;
    }
};

}  // namespace

FreeStatus free_parse(std::string_view line, std::initializer_list<FmtTarget> targets, std::string* why,
                      bool allow_short) {
    return free_parse(line, std::span<const FmtTarget>(targets.begin(), targets.size()), why, allow_short);
}

FreeStatus free_read(int unit, std::initializer_list<FmtTarget> targets, std::string* why) {
    return free_read(unit, std::span<const FmtTarget>(targets.begin(), targets.size()), why);
}

FreeStatus free_parse(std::string_view line, std::span<const FmtTarget> targets, std::string* why,
                      bool allow_short) {
    ListRead r;
    r.targets = targets;
    bool slash;
    if (!r.line(line, &slash)) {
        if (why) *why = r.why;
        return FreeStatus::bad;
    }
    // A slash counts as a complete read even with targets left over; those keep their values.
    if (r.done() || slash || allow_short) return FreeStatus::ok;
    if (why) *why = "end of line before all items were read";
    return FreeStatus::eof;
}

// Reads at least one line, even for an empty target list. Values stored before a bad item or the
// end of the file stay stored.
FreeStatus free_read(int unit, std::span<const FmtTarget> targets, std::string* why) {
    ListRead r;
    r.targets = targets;
    std::string line;
    do {
        if (!text_read(unit, line)) {
            if (why) *why = "end of file on text unit " + std::to_string(unit);
            return FreeStatus::eof;
        }
        bool slash;
        if (!r.line(line, &slash)) {
            if (why) *why = r.why;
            return FreeStatus::bad;
        }
        if (slash) break;
    } while (!r.done());
    return FreeStatus::ok;
}

std::string free_line(std::initializer_list<FmtArg> items) {
    return free_line(std::span<const FmtArg>(items.begin(), items.size()));
}

void free_write(int unit, std::initializer_list<FmtArg> items) { text_write(unit, free_line(items)); }

void free_write(int unit, std::span<const FmtArg> items) { text_write(unit, free_line(items)); }

std::string free_message(int unit, std::initializer_list<FmtArg> items) {
    const std::string line = free_line(items);
    text_write(unit, line);
    return std::string(trim_blanks(line));
}

// The message is written and the unit flushed before stop() ends the process, which gets the
// trimmed message as its cause line.
void free_stop(int unit, std::initializer_list<FmtArg> items, std::string_view text) {
    text_write(unit, "");
    const std::string message = free_message(unit, items);
    text_write(unit, "");
    text_flush(unit);
    stop(message, text);
}

// Texts are appended without a separator, numbers and logicals with a blank before them: "n =" and
// 5 give " n = 5", while 5 alone gives two blanks and the digit.
std::string free_line(std::span<const FmtArg> items) {
    // A write of no items is an empty record, as gfortran writes it.
    if (items.empty()) return "";
    std::string s = " ";
    char b[64];
    for (const FmtArg& a : items) {
        switch (a.kind) {
            case FmtArg::S: s += a.s; break;
            case FmtArg::I: {
                auto r = std::to_chars(b, b + sizeof b, a.i);
                s += ' ';
                s.append(b, r.ptr);
                break;
            }
            case FmtArg::R4: {
                // The float overload gives the shortest digits that read back to the same float,
                // so 0.1f prints as 0.1; widening to double first would print many more digits.
                auto r = std::to_chars(b, b + sizeof b, a.r4);
                s += ' ';
                s.append(b, r.ptr);
                break;
            }
            case FmtArg::R8: {
                auto r = std::to_chars(b, b + sizeof b, a.r8);
                s += ' ';
                s.append(b, r.ptr);
                break;
            }
            case FmtArg::L: s += a.l ? " T" : " F"; break;
        }
    }
    return s;
}

}  // namespace rt
