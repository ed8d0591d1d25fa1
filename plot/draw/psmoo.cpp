// Smoothing within the sea-segment lists: the 1-2-1 smoothers of the p, u,
// v and q grids and the bottom-bounded flux-form smoother of interfaces.
#include "psmoo.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "mod_plot.h"
#include "rt/array.h"
#include "rt/fortran.h"

namespace {

using rt::flag;

// A point without a value: the flag, or a data void (above 2^99) at a sea
// point. The smoothers take no such point as a neighbour and leave it
// alone. Both tests at once, so that the loops run as vectors.
inline bool none(float x) { return (x == flag) | (x > rt::spval_half); }

// The lists of one grid: column runs (pass 1) and row runs (pass 2).
struct Lists {
    const rt::Array1<int>& js;
    const rt::Array2<int>& jf;
    const rt::Array2<int>& jl;
    const rt::Array1<int>& is;
    const rt::Array2<int>& if_;
    const rt::Array2<int>& il;
};

// The ends of the column runs of one grid, in row order, kept with the
// list entries they were built from. Pass 1 runs row by row over
// contiguous memory with the plain rule for every point and then redoes
// the run ends of the row, where a neighbour outside the run is replaced
// by the point itself. The lists change rarely (once per run of a
// program), the smoothers are called for every field. Rebuilt whenever
// the lists or the sizes differ.
struct RunEnd {
    std::size_t at;   // (i-1) + (j-1)*ii
    bool prev, next;  // j-1 and j+1 lie in the run
};
struct RunBits {
    int ii = -1, jj = -1;
    std::vector<int> key;          // the column-list entries in use
    std::vector<RunEnd> ends;      // sorted by position
    std::vector<std::size_t> row;  // ends of row j: row[j-1] .. row[j]-1
};

const RunBits& run_ends(RunBits& rb, const Lists& g) {
    const int ii = mod_plot::ii, jj = mod_plot::jj;
    std::vector<int> key;
    key.reserve(std::size_t(ii) * 3);
    for (int i = 1; i <= ii; ++i) {
        key.push_back(g.js(i));
        for (int l = 1; l <= g.js(i); ++l) key.push_back(g.jf(i, l)), key.push_back(g.jl(i, l));
    }
    if (rb.ii == ii && rb.jj == jj && rb.key == key) return rb;
    rb.ii = ii, rb.jj = jj, rb.key = std::move(key);
    rb.ends.clear();
    for (int i = 1; i <= ii; ++i)
        for (int l = 1; l <= g.js(i); ++l) {
            const int jf = g.jf(i, l), jl = g.jl(i, l);
            for (int j : {jf, jl}) {
                rb.ends.push_back({std::size_t(i - 1) + std::size_t(j - 1) * ii, j > jf, j < jl});
                if (jl == jf) break;
            }
        }
    std::sort(rb.ends.begin(), rb.ends.end(), [](const RunEnd& x, const RunEnd& y) { return x.at < y.at; });
    rb.row.assign(std::size_t(jj) + 1, 0);
    std::size_t k = 0;
    for (int j = 1; j <= jj; ++j) {
        while (k < rb.ends.size() && rb.ends[k].at < std::size_t(j) * ii) ++k;
        rb.row[std::size_t(j)] = k;
    }
    return rb;
}

// Pass 1 for row j (1-based), from alist into blist. Every point gets the
// rule with its raw neighbours, then the run ends of the row are redone.
// Points off the column runs and points without a value only fill scratch
// that pass 2 never reads (it takes no such point as a neighbour and
// leaves them alone).
__attribute__((target_clones("avx2", "default"))) void column_pass(const float* alist, float* blist, const RunBits& rb, int j, int jj, std::size_t n) {
    const float* c = alist + std::size_t(j - 1) * n;
    const float* up = j > 1 ? c - n : c;
    const float* dn = j < jj ? c + n : c;
    float* out = blist + std::size_t(j - 1) * n;
    for (std::size_t i = 0; i < n; ++i) {
        // Loads, then selects, so that the loop runs as vectors.
        const float x = c[i], pu = up[i], pd = dn[i];
        const float u = none(pu) ? x : pu;
        const float d = none(pd) ? x : pd;
        out[i] = 0.5f * x + 0.25f * (u + d);
    }
    for (std::size_t k = rb.row[std::size_t(j - 1)]; k < rb.row[std::size_t(j)]; ++k) {
        const RunEnd& e = rb.ends[k];
        const float x = alist[e.at];
        float u = e.prev ? alist[e.at - n] : x;
        float d = e.next ? alist[e.at + n] : x;
        if (none(u)) u = x;
        if (none(d)) d = x;
        blist[e.at] = 0.5f * x + 0.25f * (u + d);
    }
}

// Pass 2 for row j, from blist back into alist. The row is computed into
// the work row t with the raw neighbours (vectors), the run ends are
// redone, and the runs are copied back. The no-value tests read alist,
// where the points already passed hold their new values: those are the old
// values unless a new value is the flag or beyond 2^99 (possible, if most
// unlikely), which sends that run through the point-by-point rule.
__attribute__((target_clones("avx2", "default"))) void row_pass(float* alist, const float* blist, const Lists& g, int j, std::size_t n, float* t) {
    const int nrun = g.is(j);
    if (nrun == 0) return;
    float* a = alist + std::size_t(j - 1) * n;
    const float* b = blist + std::size_t(j - 1) * n;
    auto point = [](float x, float bi, float aw, float ae, float bw0, float be0) {
        const float bw = none(aw) ? bi : bw0;
        const float be = none(ae) ? bi : be0;
        const float v = 0.5f * bi + 0.25f * (bw + be);
        return none(x) ? x : v;
    };
    // again counts the points whose new value has no value while the old one
    // was not (points off the runs may add false alarms: they only cost the
    // run-by-run check).
    int again = 0;
    t[0] = a[0];
    t[n - 1] = a[n - 1];
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const float x = a[i], aw = a[i - 1], ae = a[i + 1], bi = b[i], bw = b[i - 1], be = b[i + 1];
        const float v = point(x, bi, aw, ae, bw, be);
        again += (none(v) ? 1 : 0) - (none(x) ? 1 : 0);
        t[i] = v;
    }
    auto redo = [&](std::size_t i, float v) {
        again += (none(v) ? 1 : 0) - (none(t[i]) ? 1 : 0);
        t[i] = v;
    };
    for (int l = 1; l <= nrun; ++l) {
        const std::size_t f = std::size_t(g.if_(j, l) - 1), e = std::size_t(g.il(j, l) - 1);
        const std::size_t f1 = std::min(f + 1, e), e1 = e > f ? e - 1 : e;
        redo(f, point(a[f], b[f], a[f], a[f1], b[f], b[f1]));
        if (e > f) redo(e, point(a[e], b[e], a[e1], a[e], b[e1], b[e]));
    }
    for (int l = 1; l <= nrun; ++l) {
        const std::size_t f = std::size_t(g.if_(j, l) - 1), e = std::size_t(g.il(j, l) - 1);
        int c = 0;
        if (again)
            for (std::size_t i = f; i <= e; ++i) c += (none(t[i]) ? 1 : 0) - (none(a[i]) ? 1 : 0);
        if (c == 0) {
            std::copy(t + f, t + e + 1, a + f);
            continue;
        }
        for (std::size_t i = f; i <= e; ++i) {
            std::size_t ia = i > f ? i - 1 : i, ib = i < e ? i + 1 : i;
            if (none(a[ia])) ia = i;
            if (none(a[ib])) ib = i;
            if (!none(a[i])) a[i] = 0.5f * b[i] + 0.25f * (b[ia] + b[ib]);
        }
    }
}

// column_pass and row_pass are also built for AVX2, chosen at run time
// where the processor has it; the operations are the same, element by
// element (no contraction), so the results do not depend on the choice.

// Both passes, row by row: pass 1 of row j reads rows j-1 .. j+1 of the
// field as they were, so pass 2 of row j-1 follows it (the results are
// those of the two passes one after the other; the rows in work stay in
// cache).
void smooth(float* alist, float* blist, const Lists& g, RunBits& rb) {
    const int ii = mod_plot::ii, jj = mod_plot::jj;
    if (ii <= 0 || jj <= 0) return;
    const std::size_t n = std::size_t(ii);
    const RunBits& ends = run_ends(rb, g);
    std::vector<float> work(n);
    for (int j = 1; j <= jj; ++j) {
        column_pass(alist, blist, ends, j, jj, n);
        if (j > 1) row_pass(alist, blist, g, j - 1, n, work.data());
    }
    row_pass(alist, blist, g, jj, n, work.data());
}

RunBits bits_p, bits_u, bits_v, bits_q;

}  // namespace

void psmoo(float* alist, float* blist) {
    using namespace mod_plot;
    smooth(alist, blist, {jsp, jfp, jlp, isp, ifp, ilp}, bits_p);
}

void usmoo(float* alist, float* blist) {
    using namespace mod_plot;
    smooth(alist, blist, {jsu, jfu, jlu, isu, ifu, ilu}, bits_u);
}

void vsmoo(float* alist, float* blist) {
    using namespace mod_plot;
    smooth(alist, blist, {jsv, jfv, jlv, isv, ifv, ilv}, bits_v);
}

void qsmoo(float* alist, float* blist) {
    using namespace mod_plot;
    smooth(alist, blist, {jsq, jfq, jlq, isq, ifq, ilq}, bits_q);
}

void psmo1(float* alist, float* blist, const float* pbot) {
    using namespace mod_plot;
    (void)blist;
    // Face fluxes: flx(i, j) is the face west of (south of) p point (i, j),
    // faces 1..ii+1 by 1..jj+1, so that the face beyond the last column or
    // row exists. Faces at the edge of the sub-domain stay closed (0).
    static rt::Array2<float> flx;
    if (flx.extent(1) != ii + 1 || flx.extent(2) != jj + 1) flx.alloc(ii + 1, jj + 1);
    auto A = [alist](int i, int j) -> float& { return alist[(i - 1) + std::size_t(j - 1) * ii]; };
    auto P = [pbot](int i, int j) { return pbot[(i - 1) + std::size_t(j - 1) * ii]; };
    // A sea point without a value (the flag or a data void) in the field or
    // in the bottom exchanges nothing: the faces beside it stay closed.
    auto none = [&](int i, int j) { return rt::no_value(A(i, j)) || rt::no_value(P(i, j)); };

    // Zonal phase.
    // Every face starts closed; the u runs open the faces inside the p runs,
    // so the faces at the ends of the sea stay closed.
    flx.fill(0.0f);
    for (int j = 1; j <= jj1; ++j)
        for (int l = 1; l <= isu(j); ++l)
            for (int i = std::max(ifu(j, l), 2); i <= ilu(j, l); ++i) {
                if (none(i, j) || none(i - 1, j)) continue;
                const float flxhi = 0.25f * (P(i, j) - A(i, j));
                const float flxlo = -0.25f * (P(i - 1, j) - A(i - 1, j));
                flx(i, j) = std::min(flxhi, std::max(flxlo, 0.25f * (A(i - 1, j) - A(i, j))));
            }
    for (int i = 1; i <= ii; ++i)
        for (int l = 1; l <= jsp(i); ++l)
            for (int j = jfp(i, l); j <= jlp(i, l); ++j) A(i, j) = A(i, j) - (flx(i + 1, j) - flx(i, j));

    // Meridional phase, from the alist of the zonal phase.
    flx.fill(0.0f);
    for (int i = 1; i <= ii1; ++i)
        for (int l = 1; l <= jsv(i); ++l)
            for (int j = std::max(jfv(i, l), 2); j <= jlv(i, l); ++j) {
                if (none(i, j) || none(i, j - 1)) continue;
                const float flxhi = 0.25f * (P(i, j) - A(i, j));
                const float flxlo = -0.25f * (P(i, j - 1) - A(i, j - 1));
                flx(i, j) = std::min(flxhi, std::max(flxlo, 0.25f * (A(i, j - 1) - A(i, j))));
            }
    for (int i = 1; i <= ii; ++i)
        for (int l = 1; l <= jsp(i); ++l)
            for (int j = jfp(i, l); j <= jlp(i, l); ++j) A(i, j) = A(i, j) - (flx(i, j + 1) - flx(i, j));
}
