#include "interval_levels.h"

#include <cmath>

#include "label_digits.h"

namespace {

constexpr int most_levels = 256;       // CONPACK's parameter arrays
constexpr double exact_integers = 16777216.0;  // 2^24: float(k) exact below
constexpr std::size_t label_length = 20;  // CONPACK's line-label texts

}  // namespace

std::vector<IntervalLevel> interval_levels(float lo, float hi, float flo, float fhi, float finc, int lis) {
    std::vector<IntervalLevel> out;
    if (!(finc > 0.0f) || !std::isfinite(finc) || lis < 1) return out;
    if (flo != 0.0f || fhi != 0.0f) {
        // Levels that fall together (past a power of two) are kept: conrec
        // draws each run of them as one level.
        for (int i = 0; i < most_levels; ++i) {
            const float v = flo + finc * float(i);
            if (!(v <= fhi)) break;
            out.push_back({v, i % lis == 0});
        }
        return out;
    }
    if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi)) return out;
    const double first = std::floor(double(lo) / double(finc));
    // k = first and its neighbours exact in 32-bit reals; the levels end
    // where k passes them (a field up to a power of two at the step below
    // it ends there too).
    if (!(std::fabs(first) < exact_integers - 2)) return out;
    int k = int(first);
    while (finc * float(k) > lo) --k;
    while (!(finc * float(k) > lo)) ++k;
    float prev = 0.0f;
    for (; int(out.size()) < most_levels && std::fabs(double(k)) < exact_integers; ++k) {
        const float v = finc * float(k);
        if (!(v < hi)) break;
        if (!out.empty() && !(v > prev)) return {};
        out.push_back({v, k % lis == 0});
        prev = v;
    }
    return out;
}

std::vector<std::string> level_texts(std::span<const float> values) {
    DigitsForm form = DigitsForm::fixed;
    int d = shown_decimals(values, 0, form, true);
    for (const float v : values)
        if (digits_text(v, d, form).size() > label_length) form = DigitsForm::exponent;
    if (form == DigitsForm::exponent) d = shown_decimals(values, 0, form, true);
    std::vector<std::string> out;
    for (const float v : values) out.push_back(digits_text(v, d, form));
    return out;
}
