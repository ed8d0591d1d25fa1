// Formatter and free-format reader throughput: log lines of the usual
// kinds, per second.
#include <chrono>
#include <cstdio>
#include <string>

#include "rt/fmt.h"
#include "rt/freefmt.h"

namespace {

// Each result of f is added to sink and printed, so the compiler can't drop the calls as unused.
template <class F>
void measure(const char* what, int n, F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    std::size_t sink = 0;
    for (int i = 0; i < n; ++i) sink += f(i);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%-40s %10.0f per second (%zu)\n", what, n / s, sink);
}

}  // namespace

int main() {
    measure("deck echo ('blkinr: ',a6,' =',f11.4)", 1000000, [](int i) {
        // The largest value, 0.25 * 999999 = 249999.75, prints as 249999.7500 and just fills the
        // 11 columns of f11.4.
        return rt::fmt_lines("('blkinr: ',a6,' =',f11.4,' m')", {"botqq ", 0.25f * i})[0].size();
    });
    measure("integer echo ('blkini: ',a6,' =',i6)", 1000000, [](int i) {
        return rt::fmt_lines("('blkini: ',a6,' =',i6)", {"kpalet", i})[0].size();
    });
    measure("1pe12.4 pair", 1000000, [](int i) {
        return rt::fmt_lines("(1p,2e12.4)", {1.0e-3f * i, 7.0 * i})[0].size();
    });
    measure("digit row (75i1), per line", 100000, [](int i) {
        // The argument vector is built anew in each call, so its allocation counts in the rate.
        std::vector<rt::FmtArg> v(75, rt::FmtArg(i % 10));
        return rt::fmt_lines("(75i1)", std::span<const rt::FmtArg>(v))[0].size();
    });
    measure("free_parse of a deck line", 1000000, [](int i) {
        float x = 0;
        std::string name;
        // Odd i parses a quoted name followed by a comment, even i a bare name after two blanks,
        // so the rate is a mean of both forms.
        rt::free_parse(i % 2 ? "0.5 'botqq ' comment" : "12  kpalet", {&x, {&name, 6}});
        return name.size();
    });
    return 0;
}
