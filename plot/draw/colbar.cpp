#include "colbar.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "conrec.h"
#include "frame_layout.h"
#include "contur.h"
#include "label_digits.h"
#include "ncar.h"
#include "records.h"
#include "rt/fmt.h"
#include "rt/chars.h"
#include "rt/fortran.h"
#include "rt/stop.h"

namespace {

using rt::fixed_length;

constexpr int nramp = 35;
// The ramp, kept between calls: array1(35,2) horizontal, array2(2,35) vertical.
float array1[2 * nramp];
float array2[2 * nramp];

// The label of a value in the exponent form, with d decimals (8
// characters at one decimal): 1.2e5, 1.2e10 where the exponent has two
// digits, 1.5e-6 below one.
std::string exponent_label(float v, int d) {
    const std::string s = rt::fmt_string("(1p,e" + std::to_string(d + 7) + "." + std::to_string(d) + ")", {v});
    const auto e = s.find('E');
    if (e == std::string::npos || e + 2 >= s.size()) return fixed_length(s, std::max<std::size_t>(s.size(), 8));
    const auto x = s.find_first_not_of('0', e + 2);
    std::string t = s.substr(0, e) + "e" + (s[e + 1] == '-' ? "-" : "") +
                    (x == std::string::npos ? std::string("0") : s.substr(x));
    t.resize(std::max<std::size_t>(t.size(), 8), ' ');
    return t;
}

// A fixed-point label with d decimals in a field of w characters (at least
// 8 in all): the first "-0." reads " -." and trailing zeros are blanked.
std::string fixed_label(float v, int d, int w) {
    std::string s = rt::fmt_string("(f" + std::to_string(w) + "." + std::to_string(d) + ")", {v});
    s.resize(std::max<std::size_t>(s.size(), 8), ' ');
    const auto m = s.find("-0.");
    if (m != std::string::npos) s.replace(m, 3, " -.");
    for (;;) {
        const auto last = s.find_last_not_of(' ');
        if (last == std::string::npos || s[last] != '0') break;
        s[last] = ' ';
    }
    return s;
}

// The decimals of the fixed-point labels, chosen by the contour interval.
int fixed_decimals(float qinc) { return qinc >= 0.1f ? 1 : qinc >= 0.01f ? 2 : qinc >= 0.001f ? 3 : 4; }

float bar_size() { return bar_label_size(perframe.nperfr); }

// Label step: the first of 1, 2, 5 times a power of ten giving at most 12
// steps; 0 when there is none.
float label_step(float qlo, float qhi) {
    const float e = std::log10((qhi - qlo) / 13.0f) - 2.0f;
    float q = rt::int_convertible(e) ? ten_pow(static_cast<int>(e)) : 0.0f;
    if (q == 0.0f) return 0.0f;
    while (int_sat((qhi - qlo) / q) >= 13) {
        q = 2.0f * q;
        if (int_sat((qhi - qlo) / q) < 13) break;
        q = 2.5f * q;
        if (int_sat((qhi - qlo) / q) < 13) break;
        q = 2.0f * q;
    }
    return q;
}

struct Label {
    float v;  // the value
    float p;  // ramp position, 1 at qlo, 35 at qhi
    std::string text;
    float size;
};

// A label step (1, 2 or 5 times a power of ten, as a 32-bit real) as the
// decimal number it stands for.
double decimal_step(float q) {
    const double p = std::pow(10.0, std::floor(std::log10(double(q))));
    return std::round(double(q) / p) * p;
}

// Whether a label's text, read as a number, is its level v, a multiple of
// the step q: the decimal multiple of the step that v stands for, to a
// thousandth of the step (the digits a short label leaves out are zeros of
// it: "1.e-4" is the level 1.0e-4, never 1.2e-4; "1023.9999" is not the
// level 1024 that a 32-bit real holds as 1023.99994).
bool reads_as_level(std::string_view text, float v, float q) {
    double r = 0.0;
    if (!rt::read_real_text(rt::trim_blanks(text), true, &r)) return false;
    const double step = decimal_step(q);
    const double level = double(std::llround(double(v) / step)) * step;
    return std::fabs(r - level) <= 1e-3 * step;
}

// The fewest decimals, d or more, at which every value of xs (levels of
// the step q) written in the form reads as its level; d where no count of
// decimals does (a level a 32-bit real cannot write: its label is thinned
// away).
int level_decimals(const std::vector<float>& xs, int d, DigitsForm form, float q) {
    for (int k = d; k < 9; ++k)
        if (std::ranges::all_of(xs, [&](float x) { return reads_as_level(digits_text(x, k, form), x, q); })) return k;
    return d;
}

// The bar's labels at step q. Each label takes its form (exponent,
// integer, fixed point) by its value; where the labels of a form would
// show a value as zero or two levels alike, they all take the fewest
// decimals that show every one of them, integers as fixed-point labels,
// and small levels the exponent form where fixed point would not fit.
// widest: the characters a fixed-point label may take before the small
// levels take the exponent form; least: the fewest decimals of an
// exponent label.
std::vector<Label> labels(float qlo, float qhi, float qinc, float q, bool horizontal, float size, int widest = 8,
                          int least = 1) {
    enum Form { exponent, integer, fixed };
    std::vector<Label> out;
    std::vector<Form> forms;
    std::vector<float> of[3];
    const float ilo = qlo / q, ihi = qhi / q;
    if (!rt::int_convertible(ilo) || !rt::int_convertible(ihi)) return out;
    for (long i = long(static_cast<int>(ilo)) - 1; i <= long(static_cast<int>(ihi)) + 1; ++i) {
        const float v = float(i) * q;
        const float p = ((qhi - v) + (v - qlo) * 35.0f) / (qhi - qlo);
        if (!(p >= 0.9999f && p <= 35.0001f)) continue;
        const bool large = horizontal ? (v > 99999.0f || v < -9999.0f) : std::fabs(v) > 9999.0f;
        const Form f = large ? exponent : (std::fabs(v) > 49.0f || q > 0.9999f) ? integer : fixed;
        out.push_back({v, p, "", f == exponent ? 0.9f * size : size});
        forms.push_back(f);
        of[f].push_back(v);
    }
    const int own[3] = {least, 0, fixed_decimals(qinc)};
    int d[3], w[3] = {0, 0, 0};
    for (int f = exponent; f <= fixed; ++f) {
        const DigitsForm form = f == exponent ? DigitsForm::exponent : DigitsForm::fixed;
        d[f] = level_decimals(of[f], shown_decimals(of[f], own[f], form, true), form, q);
        if (f == exponent) continue;  // exponent labels take no field width
        // The fixed-point forms' own field (i5, or the contour interval's),
        // or as wide as the widest label needs.
        w[f] = f == integer ? 5 : own[f] + 4;
        for (const float v : of[f]) w[f] = std::max(w[f], int(digits_text(v, d[f], DigitsForm::fixed).size()));
    }
    // Fixed-point labels of small levels that would need more than a
    // label's 8 characters take the exponent form, the zero level its own.
    const bool small = w[fixed] > widest;
    int de = 1;
    if (small) {
        std::vector<float> nonzero;
        for (const float v : of[fixed])
            if (v != 0.0f) nonzero.push_back(v);
        de = level_decimals(nonzero, shown_decimals(nonzero, least, DigitsForm::exponent, true), DigitsForm::exponent, q);
    }
    for (std::size_t n = 0; n < out.size(); ++n) {
        const Form f = forms[n];
        const float v = out[n].v;
        if (f == fixed && small) {
            out[n].text = v == 0.0f ? fixed_label(v, own[f], own[f] + 4) : exponent_label(v, de);
            if (v != 0.0f) out[n].size = 0.9f * size;
        } else if (f == exponent) {
            out[n].text = exponent_label(v, d[f]);
        } else if (f == integer && d[f] == 0) {
            const int iv = v >= 0.0f ? static_cast<int>(v + 0.5f) : static_cast<int>(v - 0.5f);
            out[n].text = rt::fmt_string("(i5)", {iv});
            out[n].text.resize(8, ' ');
        } else {
            out[n].text = fixed_label(v, d[f], w[f]);
        }
    }
    return out;
}

// The distinct values the labels show (labels that read alike show one).
std::size_t shown_values(const std::vector<Label>& ls) {
    std::vector<std::string> vs;
    for (const Label& l : ls) {
        const auto a = l.text.find_first_not_of(' ');
        if (a != std::string::npos) vs.push_back(l.text.substr(a, l.text.find_last_not_of(' ') + 1 - a));
    }
    std::sort(vs.begin(), vs.end());
    return std::size_t(std::unique(vs.begin(), vs.end()) - vs.begin());
}

// Thins labels along the bar (every k-th of the multiples of the step q,
// 0 among them) where neighbours would stand closer than a line's pitch
// (step: the frame distance between neighbours); short_room: where that
// leaves fewer than two values, the k-th labels from the first of the
// others that shows most.
void thin_labels(std::vector<Label>& ls, float step, float q, bool short_room) {
    float need = 0.0f;
    for (const Label& l : ls) need = std::max(need, ncar::pcloqu_pitch(l.size));
    if (!(step > 0.0f) || step >= need || ls.size() < 2) return;
    const long k = std::min(long(ls.size()), long(std::ceil(need / step)));
    auto every = [&ls, q, k](long from) {
        std::vector<Label> kept;
        for (const Label& l : ls) {
            const long i = std::lround(l.v / q);
            if (((i % k) + k) % k == from) kept.push_back(l);
        }
        return kept;
    };
    std::vector<Label> kept = every(0);
    if (short_room && shown_values(kept) < 2)
        for (long from = 1; from < k; ++from) {
            std::vector<Label> other = every(from);
            if (shown_values(other) > shown_values(kept)) kept = std::move(other);
        }
    ls = std::move(kept);
}

// The frame length a label takes from its start to its last character.
float label_need(const Label& l) {
    const auto last = l.text.find_last_not_of(' ');
    return last == std::string::npos ? 0.0f : (float(last + 1) - 0.1f) * ncar::pcloqu_cell(l.size);
}

// The labels of a bar at the size their room allows, but never smaller
// than the layouts' smallest labels (legible_size): where the room is
// smaller still, the labels of an upright bar drop the blanks they all
// start with but one, and those that still reach past it are left out. Every other
// (or every third, ...) is kept where the labels along the bar would meet.
// start: the frame x (upright) or y (flat) where the labels begin; step:
// the frame distance between neighbouring labels along the bar.
void fit_labels(std::vector<Label>& ls, bool horizontal, float start, float step, float q, float limit) {
    if (!std::isnan(limit)) {
        const float room = horizontal ? start - limit : limit - start;
        auto factor = [&ls, room] {
            float f = 1.0f;
            for (const Label& l : ls) {
                const float need = label_need(l);
                if (need > room) f = std::min(f, std::max(room, 0.0f) / need);
            }
            return f;
        };
        float least = 0.0f;
        for (const Label& l : ls)
            if (l.size > 0.0f && l.text.find_first_not_of(' ') != std::string::npos)
                least = std::max(least, std::min(1.0f, legible_size / l.size));
        float f = factor();
        if (f < least && !horizontal) {
            std::size_t lead = std::string::npos;
            for (const Label& l : ls) lead = std::min(lead, l.text.find_first_not_of(' '));
            // One blank is kept: the labels start within the ramp.
            if (lead != std::string::npos && lead > 1)
                for (Label& l : ls) l.text.erase(0, lead - 1);
            f = factor();
        }
        if (f < 1.0f)
            for (Label& l : ls) l.size *= std::max(f, least);
        if (f < least)
            std::erase_if(ls, [room](const Label& l) { return label_need(l) > room + 1e-6f; });
    }
    // Labels along the bar stand at least a line's pitch apart.
    thin_labels(ls, step, q, false);
}

// A label's first character keeps lead cells of clear space from the
// ramp's edge before it, counted from the start of its cell (a minus sign
// is drawn out to its cell's edge), so that it does not read as a tick.
constexpr float lead = 0.3f;

// Where the labels stand across the bar: the labels start at the fraction
// inside of the ramp's width across (0.1 upright: at 1.9 of the ramp's
// 1..2; 0.2 flat: at 1.2), or further out where a first character would
// stand closer to the ramp's edge than lead cells.
struct Across {
    float inside;
    const std::vector<Label>& ls;
    // The labels' start from the ramp's edge outward with a ramp w across.
    float start(float w) const {
        float s = -inside * w;
        for (const Label& l : ls) {
            const auto first = l.text.find_first_not_of(' ');
            if (first == std::string::npos) continue;
            const float c = ncar::pcloqu_cell(l.size);
            s = std::max(s, (lead - float(first)) * c);
        }
        return s;
    }
    // How far outward from the ramp's edge the labels reach.
    float beyond(float w) const {
        float end = 0.0f;
        for (const Label& l : ls)
            if (l.text.find_first_not_of(' ') != std::string::npos) end = std::max(end, label_need(l));
        return start(w) + end;
    }
    // The labels' height (their cell): the least width across that a
    // ramp's colours read from.
    float height() const {
        float c = 0.0f;
        for (const Label& l : ls) c = std::max(c, ncar::pcloqu_cell(l.size));
        return c;
    }
    // The ramp's width across in an inset box inner across whose ramp and
    // labels have room from the ramp's start to the box's far side: 0.3 of
    // the inset box, and no less than the labels' height where the box has
    // the room for the labels beside it (as much of it as there is).
    float ramp(float inner, float room) const {
        const float w = 0.3f * inner, c = height();
        if (w >= c) return w;
        if (c + beyond(c) <= room + 1e-6f) return c;
        return std::min(c, std::max(w, room - beyond(w)));
    }
    // The least side across of a box whose labels lie inside it, after
    // them the room after: the inset, the ramp, the labels and that room.
    float least_side(float after) const {
        const float c = height();
        float side = 0.015f + c + beyond(c) + after;
        if (0.3f * (side - 0.03f) <= c) return side;
        for (int k = 0; k < 40; ++k) {
            const float w = 0.3f * (side - 0.03f);
            side = 0.015f + w + beyond(w) + after;
        }
        return side;
    }
};

// Labels short of room: where the labels fitted to their room show fewer
// than two values, they are drawn at the least legible size, the blanks
// they all start with dropped but one, their first character lead cells
// (of that size) from the ramp's edge and their last character's cell
// ending a quarter of a cell inside the box. The labels at that size, and
// where they start from the ramp's edge outward.
struct Short {
    std::vector<Label> ls;
    float start = 0.0f;  // from the ramp's edge outward
    float trail = 0.0f;  // the room kept before the box's far side
};

Short short_labels(std::vector<Label> ls) {
    float least = 0.0f;
    for (const Label& l : ls)
        if (l.size > 0.0f && l.text.find_first_not_of(' ') != std::string::npos)
            least = std::max(least, std::min(1.0f, legible_size / l.size));
    std::size_t lead_blanks = std::string::npos;
    for (const Label& l : ls) lead_blanks = std::min(lead_blanks, l.text.find_first_not_of(' '));
    Short out;
    out.start = -std::numeric_limits<float>::infinity();
    float c = 0.0f;
    for (Label& l : ls) {
        l.size *= least;
        if (lead_blanks != std::string::npos && lead_blanks > 1) l.text.erase(0, lead_blanks - 1);
        const auto first = l.text.find_first_not_of(' ');
        const float cl = ncar::pcloqu_cell(l.size);
        c = std::max(c, cl);
        if (first != std::string::npos) out.start = std::max(out.start, (lead - float(first)) * cl);
    }
    if (!std::isfinite(out.start)) out.start = 0.0f;
    out.trail = 0.35f * c;
    out.ls = std::move(ls);
    return out;
}

// The labels of ls that fit beside the ramp short of room, from its edge
// (frame x upright, y flat) to the box's far side: from each label in
// turn, the shortest first, as many as fit with the blanks and the start
// of those kept; the most values that way. from: where they start.
struct ShortFit {
    std::vector<Label> ls;
    float from = 0.0f;
};

ShortFit short_fit(const std::vector<Label>& ls, bool horizontal, float edge, float far) {
    std::vector<std::size_t> order(ls.size());
    for (std::size_t n = 0; n < order.size(); ++n) order[n] = n;
    std::stable_sort(order.begin(), order.end(),
                     [&ls](std::size_t a, std::size_t b) { return label_need(ls[a]) < label_need(ls[b]); });
    // The labels marked in, at the least size, and where they start, when
    // they all fit.
    auto fit = [&](const std::vector<bool>& in, ShortFit& out) {
        std::vector<Label> sel;
        for (std::size_t n = 0; n < ls.size(); ++n)
            if (in[n]) sel.push_back(ls[n]);
        const Short s = short_labels(sel);
        const float from = horizontal ? edge - s.start : edge + s.start;
        const float room = horizontal ? from - (far + s.trail) : (far - s.trail) - from;
        for (const Label& l : s.ls)
            if (label_need(l) > room + 1e-6f) return false;
        out = {s.ls, from};
        return true;
    };
    ShortFit best{{}, edge};
    for (const std::size_t seed : order) {
        if (ls[seed].text.find_first_not_of(' ') == std::string::npos) continue;
        std::vector<bool> in(ls.size(), false);
        in[seed] = true;
        ShortFit got;
        if (!fit(in, got)) continue;
        for (const std::size_t k : order) {
            if (in[k] || ls[k].text.find_first_not_of(' ') == std::string::npos) continue;
            in[k] = true;
            if (!fit(in, got)) {
                in[k] = false;
                fit(in, got);
            }
        }
        if (shown_values(got.ls) > shown_values(best.ls)) best = std::move(got);
    }
    return best;
}

// The label sets that thin the labels further, after those at step q:
// at q with the small levels in the exponent form where it is shorter
// than their fixed-point one, then with the exponent labels' decimals as
// few as show the values apart, then at twice, 2.5 times and twice again
// the step before (each also so), as long as two multiples of it can lie
// on the bar.
std::vector<std::pair<float, std::vector<Label>>> thinner_labels(float qlo, float qhi, float qinc, float q, bool flat,
                                                                 float size) {
    std::vector<std::pair<float, std::vector<Label>>> out;
    const float by[3] = {2.0f, 2.5f, 2.0f};
    for (int n = 0; n < 30; ++n) {
        if (n > 0) q *= by[(n - 1) % 3];
        if (!(q <= qhi - qlo) || !std::isfinite(q)) break;
        if (n > 0) out.emplace_back(q, labels(qlo, qhi, qinc, q, flat, size));
        out.emplace_back(q, labels(qlo, qhi, qinc, q, flat, size, 6));
        out.emplace_back(q, labels(qlo, qhi, qinc, q, flat, size, 6, 0));
    }
    return out;
}

// The side across holding two values of the labels ls (at step q),
// short of room: the least over the pairs of labels that read apart and
// stand a multiple of the thinning's step apart; 0 where no two can be
// shown.
float two_values_side(const std::vector<Label>& ls, float qlo, float qhi, float q, float along) {
    // The side across that holds labels beside a ramp of 0.3 of the inset
    // box: inset, ramp, start, the longest label and the room after it.
    auto side = [](const std::vector<Label>& pair) {
        const Short s = short_labels(pair);
        float need = 0.0f;
        for (const Label& l : s.ls) need = std::max(need, label_need(l));
        return (0.015f - 0.009f + s.start + need + s.trail) / 0.7f;
    };
    const float step = (along - 0.03f) * q / (qhi - qlo);
    float pitch = 0.0f;
    for (const Label& l : ls) pitch = std::max(pitch, ncar::pcloqu_pitch(l.size * std::min(1.0f, legible_size / l.size)));
    const long k = step > 0.0f && step < pitch ? std::min(long(ls.size()), long(std::ceil(pitch / step))) : 1;
    float best = 0.0f;
    for (std::size_t a = 0; a < ls.size(); ++a)
        for (std::size_t b = a + 1; b < ls.size(); ++b) {
            const long d = std::lround(ls[b].v / q) - std::lround(ls[a].v / q);
            if (d % k != 0 || shown_values({ls[a], ls[b]}) < 2) continue;
            const float s = side({ls[a], ls[b]});
            if (best == 0.0f || s < best) best = s;
        }
    return best;
}

// Whether the labels of a key read as it must: two values at least, at
// even steps along the ramp, the first and the last at least half the ramp
// apart (so that the key tells the range of its colours), and every one
// its level (a multiple of the label step q, as every label is).
bool key_reads(const std::vector<Label>& ls, float q) {
    if (shown_values(ls) < 2) return false;
    std::vector<Label> by = ls;
    std::ranges::sort(by, {}, &Label::p);
    // Ramp positions carry the rounding of values close to each other (a
    // thousandth of the ramp, or more, near a 32-bit real's precision): the
    // steps are counted in multiples of q.
    if (by.back().p - by.front().p < 0.999f * 17.0f) return false;
    const double step = decimal_step(q);
    auto at = [step](const Label& l) { return std::llround(double(l.v) / step); };
    for (std::size_t n = 1; n < by.size(); ++n)
        if (at(by[n]) - at(by[n - 1]) != at(by[1]) - at(by[0])) return false;
    return std::ranges::all_of(by, [q](const Label& l) { return reads_as_level(l.text, l.v, q); });
}

// Calls f(k, labels) with every set of the labels all (the multiples of
// one step, in order) at even steps: every k-th from label a on, m of them
// (two or more).
template <class F>
void even_sets(const std::vector<Label>& all, F&& f) {
    const long n = long(all.size());
    for (long k = 1; k < n; ++k)
        for (long a = 0; a + k < n; ++a)
            for (long m = (n - 1 - a) / k + 1; m >= 2; --m) {
                std::vector<Label> sub;
                for (long i = 0; i < m; ++i) sub.push_back(all[std::size_t(a + i * k)]);
                f(k, sub);
            }
}

// Where a key's labels do not read as they must, the labels that do:
// every k-th label of a label set (from the finest step on) from any of
// them on, as many as fit (a set cut at its ends, never one with a gap),
// that shows two values or more over half the ramp and fits its room
// along and across the bar: all at the size the room gives (never below
// the least legible one), else at the least legible size closed up to the
// ramp as labels short of room are, and there, where they fit no other
// way, beside a ramp as narrow as their height; the most labels that way,
// the first set for as many. Empty where no labels fit so.
struct Reading {
    std::vector<Label> ls;
    float from = 0.0f;  // frame x (upright) or y (flat) where the labels start
    float ramp = 0.0f;  // the ramp's width across, where it is narrowed; else 0
};

Reading reading_labels(const std::vector<std::pair<float, std::vector<Label>>>& sets, bool horizontal,
                       float inside, float w, float edge, float limit, float far, float along, float qlo,
                       float qhi) {
    Reading best[3];
    // The ramp's start across: its left side upright, its top flat.
    const float ramp_start = horizontal ? edge + w : edge - w;
    auto fits_along = [&](const std::vector<Label>& ls, float step) {
        float need = 0.0f;
        for (const Label& l : ls) need = std::max(need, ncar::pcloqu_pitch(l.size));
        return step >= need;
    };
    // Short of room: at the least legible size beside the ramp whose edge
    // is at edge_at; where they fit, where they start.
    auto short_at = [&](const Short& sh, float edge_at, float& at) {
        at = horizontal ? edge_at - sh.start : edge_at + sh.start;
        const float room = horizontal ? at - (far + sh.trail) : (far - sh.trail) - at;
        return std::ranges::all_of(sh.ls, [room](const Label& l) { return label_need(l) <= room + 1e-6f; });
    };
    // Each set's step as a variable of its own, not a structured binding:
    // older compilers let no lambda capture a binding.
    for (const auto& set : sets) {
        const float qs = set.first;
        even_sets(set.second, [&](long k, const std::vector<Label>& sub) {
            if (!key_reads(sub, sets.front().first)) return;
            const float step = along * float(k) * qs / (qhi - qlo);
            // At the size the room gives.
            if (best[0].ls.size() < sub.size()) {
                const float start = Across{inside, sub}.start(w);
                const float at = horizontal ? edge - start : edge + start;
                std::vector<Label> sized = sub;
                float f = 1.0f;
                if (!std::isnan(limit)) {
                    const float room = std::max(horizontal ? at - limit : limit - at, 0.0f);
                    for (const Label& l : sized)
                        if (label_need(l) > room) f = std::min(f, room / label_need(l));
                }
                bool ok = true;
                for (Label& l : sized) {
                    ok = ok && (f == 1.0f || l.size * f >= legible_size - 1e-6f);
                    l.size *= f;
                }
                if (ok && fits_along(sized, step)) best[0] = {std::move(sized), at};
            }
            if (!best[0].ls.empty()) return;
            // At the least legible size, short of room.
            const Short sh = short_labels(sub);
            float at = 0.0f;
            if (best[1].ls.size() < sub.size() && short_at(sh, edge, at) && fits_along(sh.ls, step))
                best[1] = {sh.ls, at};
            // The same beside a ramp as narrow as the labels' height.
            const float c = Across{inside, sh.ls}.height();
            if (best[1].ls.empty() && best[2].ls.size() < sub.size() && c < w &&
                short_at(sh, horizontal ? ramp_start - c : ramp_start + c, at) && fits_along(sh.ls, step))
                best[2] = {sh.ls, at, c};
        });
    }
    for (Reading& r : best)
        if (!r.ls.empty()) return std::move(r);
    return {};
}

}  // namespace

float colbar_two_values_side(float qlo, float qhi, float qinc, bool flat, float along) {
    if (qlo == qhi) return 0.0f;
    const float q = label_step(qlo, qhi);
    if (q == 0.0f) return 0.0f;
    float best = two_values_side(labels(qlo, qhi, qinc, q, flat, bar_size()), qlo, qhi, q, along);
    for (const auto& [qs, ls] : thinner_labels(qlo, qhi, qinc, q, flat, bar_size())) {
        const float side = two_values_side(ls, qlo, qhi, qs, along);
        if (side > 0.0f && (best == 0.0f || side < best)) best = side;
    }
    return best;
}

float colbar_reading_side(float qlo, float qhi, float qinc, bool flat, float along) {
    if (qlo == qhi) return 0.0f;
    const float q = label_step(qlo, qhi);
    if (q == 0.0f) return 0.0f;
    std::vector<std::pair<float, std::vector<Label>>> sets{{q, labels(qlo, qhi, qinc, q, flat, bar_size())}};
    for (auto& set : thinner_labels(qlo, qhi, qinc, q, flat, bar_size())) sets.push_back(std::move(set));
    float best = 0.0f;
    for (const auto& [qs, all] : sets) {
        const float step = (along - 0.03f) * qs / (qhi - qlo);
        const long n = long(all.size());
        // Every k-th label from label a on, as few as reach over half the
        // ramp (more would only need more room).
        for (long k = 1; k < n; ++k)
            for (long a = 0; a + k < n; ++a) {
                std::vector<Label> sub{all[std::size_t(a)]};
                for (long i = a + k; i < n && sub.back().p - sub.front().p < 0.999f * 17.0f; i += k)
                    sub.push_back(all[std::size_t(i)]);
                if (!key_reads(sub, q)) continue;
                const Short sh = short_labels(sub);
                float need = 0.0f, pitch = 0.0f;
                for (const Label& l : sh.ls) {
                    need = std::max(need, label_need(l));
                    pitch = std::max(pitch, ncar::pcloqu_pitch(l.size));
                }
                if (float(k) * step < pitch) continue;
                // Beside a ramp of 0.3 of the inset box, or of the labels'
                // height where that is narrower.
                const float c = Across{0.0f, sh.ls}.height();
                const float side = std::min((0.015f - 0.009f + sh.start + need + sh.trail) / 0.7f,
                                            0.015f + c + sh.start + need + sh.trail);
                if (best == 0.0f || side < best) best = side;
            }
    }
    return best;
}

float colbar_least_side(float qlo, float qhi, float qinc, bool flat, float after) {
    if (qlo == qhi) return 0.0f;
    const float q = label_step(qlo, qhi);
    if (q == 0.0f) return 0.0f;
    const std::vector<Label> ls = labels(qlo, qhi, qinc, q, flat, bar_size());
    return Across{flat ? 0.2f : 0.1f, ls}.least_side(after);
}

void colbar(float xa, float xb, float ya, float yb, float qlo, float qhi, float qinc, int ipalet, BarRecord& rec) {
    if (!cellplot_build) colbar_save = ColbarSave{xa, xb, ya, yb, qlo, qhi, qinc};
    rec.drawn = false;
    const float right_limit = rec.label_right, bottom_limit = rec.label_bottom;

    if (qlo == qhi) {
        rt::fmt_write(6, "(a,1p,2e9.1)", {"error -- contur=0 in colbar", qhi, qlo});
        return;
    }

    const float size = bar_size();
    const ncar::Mapping caller = ncar::getset();
    bar_box_widen(xa, xb);
    bar_box_widen(ya, yb);

    const float x0 = std::max(0.0f, xa), x1 = std::min(1.0f, xb);
    const float y0 = std::max(0.0f, ya), y1 = std::min(1.0f, yb);
    if (!(x0 < x1) || !(y0 < y1)) {
        rt::fmt_stop(6, "(/a/)", {"error - color bar outside plottable extent"});
    }
    ncar::set(x0, x1, y0, y1, 0.0f, 1.0f, 0.0f, 1.0f, 1);
    ncar::record_mark("bar", x0, x1, y0, y1);
    ncar::record_mark("key", qlo, qhi, qinc, 0.0f);
    rec.drawn = true;
    rec.box = rec.reach = {x0, x1, y0, y1};
    FrameBox& reach = rec.reach;

    static const float bx[5] = {0, 1, 1, 0, 0};
    static const float by[5] = {0, 0, 1, 1, 0};
    ncar::set_fill_colour(0);
    ncar::fill_area(5, bx, by);
    ncar::perim(1, 1, 1, 1);
    ncar::set_fill_colour(1);

    const float q = label_step(qlo, qhi);
    if (q == 0.0f) {
        const float e = std::log10((qhi - qlo) / 13.0f) - 2.0f;
        rt::fmt_write(6, "(a,1p,3e9.1)", {"error -- contur=0 in colbar", qhi, qlo, e});
        ncar::set(caller);
        return;
    }

    const float ax1 = xa + 0.015f, ax2 = xb - 0.015f;
    const float ay1 = ya + 0.015f, ay2 = yb - 0.015f;
    const bool horizontal = xb - xa > yb - ya;
    // The bar is inset from the unclipped box; GKS rejects a viewport off
    // the frame (and would leave the whole frame mapped), so the bar's own
    // viewport is cut to the frame as well.
    auto in01 = [](float v) { return std::min(1.0f, std::max(0.0f, v)); };
    std::vector<Label> ls = labels(qlo, qhi, qinc, q, horizontal, size);
    // The ramp takes 0.3 of the inset box across (the top of a flat bar's,
    // the left of an upright bar's), and where that is narrower than the
    // labels' height, as much more as the box has room for beside its
    // labels, up to that height.
    const Across across{horizontal ? 0.2f : 0.1f, ls};
    const float w0 = horizontal ? 0.3f * (ay2 - ay1) : 0.3f * (ax2 - ax1);
    const float far = horizontal ? (std::isnan(bottom_limit) ? ya : std::max(ya, bottom_limit))
                                 : (std::isnan(right_limit) ? xb : std::min(xb, right_limit));
    const float w = across.ramp(horizontal ? ay2 - ay1 : ax2 - ax1, horizontal ? ay2 - far : far - ax1);
    if (horizontal)
        ncar::set(in01(ax1), in01(ax2), in01(w == w0 ? 0.3f * ay1 + 0.7f * ay2 : ay2 - w), in01(ay2), 1.0f, 35.0f,
                  1.0f, 2.0f, 1);
    else
        ncar::set(in01(ax1), in01(w == w0 ? 0.7f * ax1 + 0.3f * ax2 : ax1 + w), in01(ay1), in01(ay2), 1.0f, 2.0f,
                  1.0f, 35.0f, 1);

    // The labels start within the ramp (at 1.2 below a flat bar, reading
    // down; at 1.9 beside an upright one), or further out where a first
    // character (a minus sign, or five digits) would stand closer to the
    // ramp's edge than lead cells and read as a tick: all of them alike.
    float label_x = 1.9f, label_y = 1.2f;
    {
        const float lift = across.start(w) + across.inside * w;
        if (lift > 0.0f) {
            if (horizontal)
                label_y = ncar::cfuy(ncar::cufy(1.2f) - lift);
            else
                label_x = ncar::cfux(ncar::cufx(1.9f) + lift);
        }
    }
    {
        const float start = horizontal ? ncar::cufy(label_y) : ncar::cufx(label_x);
        const float along = horizontal ? in01(ax2) - in01(ax1) : in01(ay2) - in01(ay1);
        const float step = along * q / (qhi - qlo);
        const float limit = horizontal ? bottom_limit : right_limit;
        const std::vector<Label> all = ls;
        fit_labels(ls, horizontal, start, step, q, limit);
        if (!std::isnan(limit) && shown_values(ls) < 2) {
            // Short of room: the gap and the inset at the least legible
            // size, the labels left out that still reach past the box, the
            // rest thinned so that two values at least are shown; where
            // even that shows fewer, thinner label sets, whose values may
            // need fewer characters, the first that shows two.
            std::vector<std::pair<float, std::vector<Label>>> sets{{q, all}};
            for (auto& set : thinner_labels(qlo, qhi, qinc, q, horizontal, size)) sets.push_back(std::move(set));
            for (std::size_t n = 0; n < sets.size(); ++n) {
                const float qs = sets[n].first;
                ShortFit s = short_fit(sets[n].second, horizontal, horizontal ? ncar::cufy(1.0f) : ncar::cufx(2.0f),
                                       horizontal ? y0 : x1);
                const float from = s.from;
                thin_labels(s.ls, along * qs / (qhi - qlo), qs, true);
                if (n > 0 && shown_values(s.ls) < 2) continue;
                ls = std::move(s.ls);
                if (horizontal)
                    label_y = ncar::cfuy(from);
                else
                    label_x = ncar::cfux(from);
                if (shown_values(ls) >= 2) break;
            }
        }
    }
    // Labels that would not read as their key must (a value left out
    // between two others, labels over less than half the ramp, a level
    // cut to too few digits, fewer than two values): the labels that do,
    // where they fit.
    if (!key_reads(ls, q)) {
        std::vector<std::pair<float, std::vector<Label>>> sets{{q, labels(qlo, qhi, qinc, q, horizontal, size)}};
        for (auto& set : thinner_labels(qlo, qhi, qinc, q, horizontal, size)) sets.push_back(std::move(set));
        const float along = horizontal ? in01(ax2) - in01(ax1) : in01(ay2) - in01(ay1);
        const float edge = horizontal ? ncar::cufy(1.0f) : ncar::cufx(2.0f);
        Reading r = reading_labels(sets, horizontal, across.inside, w, edge, horizontal ? bottom_limit : right_limit,
                                   horizontal ? y0 : x1, along, qlo, qhi);
        if (!r.ls.empty()) {
            ls = std::move(r.ls);
            if (r.ramp > 0.0f) {
                if (horizontal)
                    ncar::set(in01(ax1), in01(ax2), in01(ay2 - r.ramp), in01(ay2), 1.0f, 35.0f, 1.0f, 2.0f, 1);
                else
                    ncar::set(in01(ax1), in01(ax1 + r.ramp), in01(ay1), in01(ay2), 1.0f, 2.0f, 1.0f, 35.0f, 1);
            }
            if (horizontal)
                label_y = ncar::cfuy(r.from);
            else
                label_x = ncar::cfux(r.from);
        }
    }
    for (const Label& l : ls) {
        const float c = ncar::pcloqu_cell(l.size);
        if (horizontal) {
            ncar::pcloqu(l.p, label_y, l.text, -l.size, -90.0f, -1.0f);
            // Reading downward from its left end.
            const auto [a0, a1] = ncar::pcloqu_extent(0.0f, l.text, l.size, -1.0f);
            const float fx = ncar::cufx(l.p), fy = ncar::cufy(label_y);
            reach.x0 = std::min(reach.x0, fx - 0.5f * c), reach.x1 = std::max(reach.x1, fx + 0.5f * c);
            reach.y0 = std::min(reach.y0, fy - a1), reach.y1 = std::max(reach.y1, fy - a0);
        } else {
            ncar::pcloqu(label_x, l.p, l.text, -l.size, 0.0f, -1.0f);
            const auto [a0, a1] = ncar::pcloqu_extent(ncar::cufx(label_x), l.text, l.size, -1.0f);
            const float fy = ncar::cufy(l.p);
            reach.x0 = std::min(reach.x0, a0), reach.x1 = std::max(reach.x1, a1);
            reach.y0 = std::min(reach.y0, fy - 0.5f * c), reach.y1 = std::max(reach.y1, fy + 0.5f * c);
        }
    }

    for (int k = 1; k <= nramp; ++k) {
        const float a = (float(nramp - k) * qlo + float(k - 1) * qhi) / 34.0f;
        array1[(k - 1)] = a;            // array1(k,1)
        array1[(k - 1) + nramp] = a;    // array1(k,2)
        array2[2 * (k - 1)] = a;        // array2(1,k)
        array2[2 * (k - 1) + 1] = a;    // array2(2,k)
    }
    if (horizontal)
        conrec(array1, nramp, nramp, 2, qlo, qhi, qinc, 1, -1, 0, ipalet);
    else
        conrec(array2, 2, 2, nramp, qlo, qhi, qinc, 1, -1, 0, ipalet);

    ncar::perim(1, 1, 1, 1);
    ncar::set(caller);
}

void colbar_redraw(int ipalet) {
    const ColbarSave s = colbar_save;
    BarRecord bar;  // no room set: the labels at their own size
    colbar(s.xa_s, s.xb_s, s.ya_s, s.yb_s, s.qlo_s, s.qhi_s, s.qinc_s, ipalet, bar);
}
