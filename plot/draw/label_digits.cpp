#include "label_digits.h"

#include <cctype>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "rt/chars.h"

namespace {

// More decimals than any 32-bit real needs to show itself.
constexpr int max_decimals = 45;

// The fixed or exponent text of x at d decimals in a field wide enough for
// any 32-bit real, blanks cut.
std::string wide_text(float x, int d, DigitsForm form) {
    const std::string w = std::to_string(d + 48), ds = std::to_string(d);
    const std::string f = form == DigitsForm::fixed ? "(f" + w + "." + ds + ")" : "(1p,e" + w + "." + ds + ")";
    return std::string(rt::trim_blanks(rt::fmt_string(f, {x})));
}

// Whether x at d decimals keeps its first significant digit, the first of
// the seven that a 32-bit real holds (1e-5, a little below it, at 5).
bool leads(float x, int d, DigitsForm form) {
    if (form == DigitsForm::exponent || x == 0.0f || !std::isfinite(x)) return true;
    const std::string e = wide_text(x, 6, DigitsForm::exponent);
    int exponent = 0;
    if (!rt::read_int_text(e.substr(e.find('E') + 1), &exponent)) return true;
    return d >= -exponent;
}

// Whether a number's text holds a digit other than 0 before its exponent.
bool nonzero_digit(std::string_view text) {
    for (const char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c))) break;  // the exponent
        if (c >= '1' && c <= '9') return true;
    }
    return false;
}

// Whether a number's text reads as zero: zeros its only digits, no
// asterisks.
bool reads_zero(std::string_view text) {
    return text.find('*') == std::string_view::npos && !nonzero_digit(text) &&
           text.find('0') != std::string_view::npos;
}

// Whether the character the format cf writes right before its value
// descriptor k (a value of xs each, in order) is one that is not blank:
// the last of a quoted text, or of the number before it. The text before
// the descriptor is written with a marker after it, so that positioning
// descriptors count as the blanks they leave.
bool after_text(const std::string& cf, const std::vector<rt::FmtValueDescriptor>& ds, std::span<const float> xs,
                std::size_t k) {
    std::string head = cf.substr(0, ds[k].at);
    while (!head.empty() && head.back() == ',') head.pop_back();
    if (head == "(") return false;
    head += ",'|')";
    if (!rt::fmt_check(head)) return false;
    std::vector<rt::FmtArg> items;
    for (std::size_t n = 0; n < k; ++n) {
        const std::string item = "(" + cf.substr(ds[n].at, ds[n].len) + ")";
        items.push_back(rt::fmt_item_value(item, xs[n]));
    }
    const std::vector<std::string> lines = rt::fmt_lines(head, items);
    if (lines.empty()) return false;
    const std::string& line = lines.back();
    return line.size() >= 2 && line[line.size() - 2] != ' ';
}

// A format text without the blanks outside its quoted texts, which mean
// nothing in a format.
std::string compact_format(std::string_view own) {
    std::string cf;
    char quote = 0;
    for (const char c : own) {
        if (quote ? c == quote : c == '\'' || c == '"') quote = quote ? 0 : c;
        if (quote || c != ' ') cf += c;
    }
    return cf;
}

// The F, I, E and G descriptors of a compact format, one a value of n
// values; false for any other list.
bool value_descriptors(const std::string& cf, std::size_t n, std::vector<rt::FmtValueDescriptor>& ds) {
    return rt::fmt_value_descriptors(cf, &ds) && ds.size() == n &&
           std::ranges::all_of(ds, [](const rt::FmtValueDescriptor& dk) {
               return dk.times == 1 && std::string_view("fieg").find(dk.kind) != std::string_view::npos;
           });
}

}  // namespace

std::string exponent_text(float x, int d) {
    const std::string s = wide_text(x, d, DigitsForm::exponent);
    const auto e = s.find('E');
    if (e == std::string::npos || e + 2 >= s.size()) return s;
    const auto lead = s.find_first_not_of('0', e + 2);
    return s.substr(0, e) + "e" + (s[e + 1] == '-' ? "-" : "") +
           (lead == std::string::npos ? std::string("0") : s.substr(lead));
}

std::string interval_number(float x, const std::string& fixed, std::size_t rest) {
    if (rest + fixed.size() <= interval_line_length || !std::isfinite(x) || x == 0.0f) return fixed;
    int d = 0;
    while (d < 2 && !reads_as_value(exponent_text(x, d), x)) ++d;
    const std::string e = exponent_text(x, d);
    return e.size() < fixed.size() ? e : fixed;
}

std::vector<std::string> written_numbers(const ShowingFormat& f) {
    const std::string cf = compact_format(f.format);
    std::vector<rt::FmtValueDescriptor> ds;
    if (!value_descriptors(cf, f.items.size(), ds)) return {};
    std::vector<std::string> out;
    for (std::size_t k = 0; k < ds.size(); ++k) {
        std::string item = "(";
        item.append(cf, ds[k].at, ds[k].len).push_back(')');
        out.emplace_back(rt::trim_blanks(rt::fmt_string(item, {f.items[k]})));
    }
    return out;
}

std::string line_with_number(std::string_view own, const std::string& number) {
    const std::string cf = compact_format(own);
    std::vector<rt::FmtValueDescriptor> ds;
    if (!value_descriptors(cf, 1, ds)) return {};
    const std::string f = cf.substr(0, ds[0].at) + "a" + cf.substr(ds[0].at + ds[0].len);
    const std::vector<std::string> lines = rt::fmt_lines(f, {number});
    return lines.empty() ? std::string() : lines[0];
}

bool shows_value(std::string_view text, float x) {
    if (!std::isfinite(x)) return true;
    if (text.find('*') != std::string_view::npos) return false;
    return x == 0.0f || nonzero_digit(text);
}

bool reads_as_value(std::string_view text, float x) {
    if (!std::isfinite(x)) return true;
    double v = 0.0;
    if (text.find('*') != std::string_view::npos || !rt::read_real_text(rt::trim_blanks(text), true, &v)) return false;
    return std::fabs(v - double(x)) <= 1e-6 * std::fabs(double(x));
}

std::vector<bool> unshown_values(std::span<const std::string> texts, std::span<const float> xs) {
    std::vector<bool> out(xs.size(), false);
    bool all_zero = true, nonzero = false;
    for (std::size_t k = 0; k < xs.size(); ++k) {
        const bool stars = std::isfinite(xs[k]) && texts[k].find('*') != std::string::npos;
        const bool zero = !stars && reads_zero(texts[k]);
        out[k] = stars;
        all_zero = all_zero && zero;
        nonzero = nonzero || (zero && xs[k] != 0.0f && std::isfinite(xs[k]));
    }
    if (all_zero && nonzero)
        for (std::size_t k = 0; k < xs.size(); ++k) out[k] = xs[k] != 0.0f && std::isfinite(xs[k]);
    return out;
}

std::string digits_text(float x, int d, DigitsForm form) {
    if (form == DigitsForm::fixed && d == 0 && std::fabs(x) < 1e15f)
        return std::string(rt::trim_blanks(rt::fmt_string("(i40)", {rt::fmt_item_value("(i40)", x)})));
    std::string s = wide_text(x, d, form);
    if (form == DigitsForm::fixed && d == 0 && !s.empty() && s.back() == '.') s.pop_back();
    return s;
}

int shown_decimals(std::span<const float> xs, int d, DigitsForm form, bool distinct) {
    // At d decimals the format's own test; at more, every value also keeps
    // its first significant digit.
    for (int k = d; k < max_decimals; ++k) {
        bool shown = true;
        std::map<std::string, float> seen;
        for (const float x : xs) {
            const std::string t = digits_text(x, k, form);
            shown = shows_value(t, x) && (k == d || leads(x, k, form));
            if (shown && distinct && std::isfinite(x)) {
                const auto [it, fresh] = seen.emplace(t, x);
                shown = fresh || it->second == x;
            }
            if (!shown) break;
        }
        if (shown) return k;
    }
    return std::max(d, max_decimals);
}

std::vector<bool> alike_values(std::span<const std::string> texts, std::span<const float> xs) {
    std::vector<bool> out(xs.size(), false);
    std::vector<double> read(xs.size(), 0.0);
    std::vector<bool> number(xs.size(), false);
    for (std::size_t k = 0; k < xs.size(); ++k)
        number[k] = std::isfinite(xs[k]) && texts[k].find('*') == std::string::npos &&
                    rt::read_real_text(rt::trim_blanks(texts[k]), true, &read[k]);
    for (std::size_t a = 0; a < xs.size(); ++a)
        for (std::size_t b = a + 1; b < xs.size(); ++b)
            if (number[a] && number[b] && xs[a] != xs[b] && read[a] == read[b]) out[a] = out[b] = true;
    return out;
}

ShowingFormat showing_format(std::string_view own, std::span<const float> xs, std::span<const float> apart,
                             bool constant, bool whole) {
    ShowingFormat out{std::string(own), {}, false};
    const std::string cf = compact_format(own);
    // The F, I, E and G descriptors, one a value; any other list is left
    // as it is.
    std::vector<rt::FmtValueDescriptor> ds;
    if (!value_descriptors(cf, xs.size(), ds)) {
        for (const float x : xs) out.items.emplace_back(x);
        return out;
    }
    // Each value as its own descriptor writes it.
    std::vector<std::string> texts;
    for (std::size_t k = 0; k < ds.size(); ++k) {
        const std::string item = "(" + cf.substr(ds[k].at, ds[k].len) + ")";
        texts.push_back(rt::fmt_string(item, {rt::fmt_item_value(item, xs[k])}));
    }
    const std::vector<bool> unshown = unshown_values(texts, xs);
    // Each F and I descriptor as it shows its value, or the values of
    // group apart.
    std::vector<rt::FmtValueDescriptor> shown = ds;
    auto write_again = [&](std::size_t k, std::span<const float> group) {
        rt::FmtValueDescriptor& dk = shown[k];
        const float x = xs[k];
        const bool integer = dk.kind == 'i';
        int d = shown_decimals(group, integer ? 0 : dk.d, DigitsForm::fixed, group.size() > 1);
        while (whole && d < max_decimals && !reads_as_value(digits_text(x, d, DigitsForm::fixed), x)) ++d;
        // An integer beyond what an I descriptor takes is written in F.
        if (d > 0 || !(std::fabs(x) < 1e15f)) dk.kind = 'f';
        const std::string need = dk.kind == 'i' ? digits_text(x, 0, DigitsForm::fixed) : wide_text(x, d, DigitsForm::fixed);
        dk.w = std::max(dk.w, int(need.size()));
        dk.d = d;
        dk.len = 0;  // written anew
        out.changed = true;
    };
    auto fixed = [&](std::size_t k) { return shown[k].kind == 'i' || shown[k].kind == 'f'; };
    for (std::size_t k = 0; k < ds.size(); ++k)
        if (fixed(k) && (unshown[k] || !apart.empty() || (whole && !reads_as_value(texts[k], xs[k]))))
            write_again(k, apart.empty() ? std::span(&xs[k], 1) : apart);
    // The descriptor text as it stands now (not yet a column wider).
    auto descriptor = [&](std::size_t k) {
        const rt::FmtValueDescriptor& dk = shown[k];
        if (dk.len != 0) return cf.substr(ds[k].at, ds[k].len);
        return dk.kind + std::to_string(dk.w) + (dk.kind == 'f' ? "." + std::to_string(dk.d) : "");
    };
    // Values that still read alike: told apart.
    if (apart.empty() && !constant) {
        std::vector<std::string> now;
        for (std::size_t k = 0; k < ds.size(); ++k) {
            const std::string item = "(" + descriptor(k) + ")";
            now.push_back(rt::fmt_string(item, {rt::fmt_item_value(item, xs[k])}));
        }
        const std::vector<bool> alike = alike_values(now, xs);
        std::vector<float> group;
        for (std::size_t k = 0; k < ds.size(); ++k)
            if (alike[k] && fixed(k)) group.push_back(xs[k]);
        if (group.size() > 1)
            for (std::size_t k = 0; k < ds.size(); ++k)
                if (alike[k] && fixed(k)) write_again(k, group);
    }
    // A number that would fill its field right after a character that is
    // not blank runs into it: the descriptors are written a column wider.
    for (std::size_t k = 0; k < ds.size() && !out.changed; ++k)
        if (fixed(k) && !texts[k].empty() && texts[k].front() != ' ' && after_text(cf, ds, xs, k)) out.changed = true;
    // Written again, every F and I descriptor takes a column more, so that
    // no number runs into the text or number before it.
    std::string f;
    std::size_t from = 0;
    for (std::size_t k = 0; k < ds.size(); ++k) {
        const rt::FmtValueDescriptor& dk = shown[k];
        f.append(cf.substr(from, dk.at - from));
        from = ds[k].at + ds[k].len;
        const std::string item(cf.substr(ds[k].at, ds[k].len));
        std::string written = item;
        if (out.changed && dk.kind != 'e' && dk.kind != 'g') {
            if (dk.len == 0) {
                written = dk.kind + std::to_string(dk.w + 1) + (dk.kind == 'f' ? "." + std::to_string(dk.d) : "");
            } else {
                // The descriptor as it was, one column wider.
                const std::size_t e = item.find_first_not_of("0123456789", 1);
                written = item.substr(0, 1) + std::to_string(dk.w + 1) + (e == std::string::npos ? "" : item.substr(e));
            }
        }
        f.append(written);
        out.items.push_back(rt::fmt_item_value("(" + written + ")", xs[k]));
    }
    f.append(cf.substr(from));
    if (out.changed) out.format = f;
    return out;
}
