#include "extrct.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "mod_xc.h"
#include "rt/fortran.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace {

// How a window row beyond the top edge is found for one grid-point kind:
// source column n-iw0+1 (reversed) or mod(n-iw0+1, n)+1 (reversed and
// shifted), source row 2m-1-jw0 (row_base 1) or 2m-jw0 (row_base 0), and
// the value negated or not (a data void is never negated).
struct FoldRule {
    const char* name;
    bool shifted;
    int row_base;
    bool negate;
};

constexpr FoldRule rule_p{"extrct_p", false, 1, false};
constexpr FoldRule rule_pv{"extrct_pv", false, 1, true};
constexpr FoldRule rule_q{"extrct_q", true, 0, false};
constexpr FoldRule rule_u{"extrct_u", true, 1, true};
constexpr FoldRule rule_us{"extrct_us", true, 1, false};
constexpr FoldRule rule_v{"extrct_v", false, 0, true};
constexpr FoldRule rule_vs{"extrct_vs", false, 0, false};

// One free-format line between blank lines on the log, then an error stop.
[[noreturn]] void window_error(const char* name, const char* what, long long a, long long b) {
    const std::string head = std::string("error in ") + name + " - " + what;
    rt::free_stop(linepr.lp, {head, a, b});
}
[[noreturn]] void window_error(const char* name, const char* what, long long a) {
    const std::string head = std::string("error in ") + name + " - " + what;
    rt::free_stop(linepr.lp, {head, a});
}

// The sizes every form needs; a window with no points is a valid no-op.
bool check_common(const char* name, int n, int m, int io, int no, int mo) {
    if (n < 1 || m < 1) window_error(name, "full grid has no points: n,m =", n, m);
    if (no <= 0 || mo <= 0) return false;
    if (io < 1) window_error(name, "window origin io below 1: io =", io);
    return true;
}

// Full-grid column of window column i (1-based start column c0, wrapping).
inline int first_column(int io, int n) { return static_cast<int>((std::int64_t(io) - 1) % n) + 1; }

// One window row from full-grid row src, columns c0 onwards with the
// periodic wrap, copied in contiguous stretches.
void copy_row(const float* src, int n, int c0, float* out, int no) {
    int c = c0;
    while (no > 0) {
        const int len = std::min(no, n - c + 1);
        std::copy(src + (c - 1), src + (c - 1) + len, out);
        out += len;
        no -= len;
        c = 1;
    }
}

void extrct_2d_body(const float* work, int n, int io, float* array, int no, int mo) {
    const int c0 = first_column(io, n);
    for (int j = 0; j < mo; ++j) copy_row(work, n, c0, array + std::int64_t(j) * no, no);
}

void extrct_rule(const FoldRule& r, const float* work, int n, int m, int io, int jo, float* array, int no,
                 int mo) {
    if (!check_common(r.name, n, m, io, no, mo)) return;
    if (m <= 6) {
        extrct_2d_body(work, n, io, array, no, mo);
        return;
    }
    if (jo < 1) window_error(r.name, "window origin jo below 1: jo =", jo);
    // The deepest window row must still fold onto a row of the grid.
    const std::int64_t jtop = std::int64_t(jo) + mo - 1;
    const std::int64_t limit = 2 * std::int64_t(m) - 1 - r.row_base;
    if (jtop > limit)
        window_error(r.name, "window reaches beyond the top-edge fold: jo+mo-1, limit =", jtop, limit);

    const int c0 = first_column(io, n);
    const std::int64_t ninside = std::max<std::int64_t>(0, std::min<std::int64_t>(std::int64_t(m) - jo + 1, mo));

    // Rows inside the grid: a plain copy whatever the kind.
    for (std::int64_t j = 0; j < ninside; ++j)
        copy_row(work + (jo - 1 + j) * std::int64_t(n), n, c0, array + j * no, no);
    // Rows beyond the top edge: mirrored across the fold, i reversed.
    for (std::int64_t j = ninside; j < mo; ++j) {
        const std::int64_t jw0 = jo + j;
        const std::int64_t jw = 2 * std::int64_t(m) - r.row_base - jw0;
        const float* src = work + (jw - 1) * std::int64_t(n);
        float* out = array + j * no;
        int c = c0;
        for (int i = 0; i < no; ++i) {
            int iw = n - c + 1;
            if (r.shifted) iw = iw % n + 1;
            const float x = src[iw - 1];
            out[i] = (r.negate && x != rt::spval) ? -x : x;
            if (++c > n) c = 1;
        }
    }
}

}  // namespace

void extrct_p(const float* work, int n, int m, int io, int jo, float* array, int no, int mo) {
    extrct_rule(rule_p, work, n, m, io, jo, array, no, mo);
}
void extrct_pv(const float* work, int n, int m, int io, int jo, float* array, int no, int mo) {
    extrct_rule(rule_pv, work, n, m, io, jo, array, no, mo);
}
void extrct_q(const float* work, int n, int m, int io, int jo, float* array, int no, int mo) {
    extrct_rule(rule_q, work, n, m, io, jo, array, no, mo);
}
void extrct_u(const float* work, int n, int m, int io, int jo, float* array, int no, int mo) {
    extrct_rule(rule_u, work, n, m, io, jo, array, no, mo);
}
void extrct_us(const float* work, int n, int m, int io, int jo, float* array, int no, int mo) {
    extrct_rule(rule_us, work, n, m, io, jo, array, no, mo);
}
void extrct_v(const float* work, int n, int m, int io, int jo, float* array, int no, int mo) {
    extrct_rule(rule_v, work, n, m, io, jo, array, no, mo);
}
void extrct_vs(const float* work, int n, int m, int io, int jo, float* array, int no, int mo) {
    extrct_rule(rule_vs, work, n, m, io, jo, array, no, mo);
}

void extrct_2d(const float* work, int n, int m, int io, int /*jo*/, float* array, int no, int mo) {
    if (!check_common("extrct_2d", n, m, io, no, mo)) return;
    extrct_2d_body(work, n, io, array, no, mo);
}
