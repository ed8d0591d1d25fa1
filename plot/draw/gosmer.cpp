// Stream-function solver: successive over-relaxation along the diagonal
// sea-segment lists, one anti-diagonal (constant i + j) at a time.
//
// Every run point reads its four neighbours, so it must lie inside the
// field (2..m-1, 2..n-1). In the plot library the points of a run that lie
// on the first or last row or column are left as boundary values. Built as
// the stand-alone object module (GOSMER_OBJECT_MODULE), a run that leaves
// the interior is an error: the routine says so and stops.
//
// The sweeps work on copies of the fields stored diagonal by diagonal, j
// ascending within each: a run, and the neighbours of its points on the
// diagonals before and after it, are then contiguous, and the points of a
// run (which do not depend on each other) are relaxed in vector lanes with
// the same operations, in the same order, as one point at a time. The error
// sum stays one sequential sum in run order. The result is copied back.
#include "gosmer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "mod_plot.h"
#ifndef GOSMER_OBJECT_MODULE
#include "conrec.h"
#endif
#include "rt/array.h"
#include "rt/fmt.h"
#include "rt/stop.h"

namespace {

typedef float v4 __attribute__((vector_size(16)));
typedef float v8 __attribute__((vector_size(32)));

// Residuals of the points k = 0..cnt-1 of a run: c the run's own diagonal,
// m the one before (west at k, south at k-1), p the one after (east at k,
// north at k+1); each pointer is placed at the run's first j. dv and du are
// the weights in the same layout, rhs the right-hand side.
struct Run {
    const float *sm, *sp, *dvc, *dvm, *duc, *dum, *rhs;
    float* sc;
};

// Vector lanes from and to floats at any place in memory.
template <class V>
__attribute__((always_inline)) inline void get(V& v, const float* p) {
    std::memcpy(&v, p, sizeof v);
}
template <class V>
__attribute__((always_inline)) inline void put(float* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}

// Relaxes the points k = 0..cnt-1 of a run and adds their squared
// residuals to err, in point order. The residuals of a block of lanes are
// taken and applied together, and the block's squares are added to err one
// at a time: that sum is a chain of dependent additions, and the next
// block's vector work proceeds while it runs.
template <class V>
__attribute__((always_inline)) inline float sweep(const Run& r, int cnt, float err) {
    constexpr int L = sizeof(V) / sizeof(float);
    constexpr float rfc = 1.7f;
    int k = 0;
    for (; k + L <= cnt; k += L) {
        V dvc, dvm, duc, dum, e, w, nn, s, rhs, c;
        get(dvc, r.dvc + k), get(dvm, r.dvm + k), get(duc, r.duc + k), get(dum, r.dum + k - 1);
        get(e, r.sp + k), get(w, r.sm + k), get(nn, r.sp + k + 1), get(s, r.sm + k - 1);
        get(rhs, r.rhs + k), get(c, r.sc + k);
        const V d = (dvc * e + dvm * w + duc * nn + dum * s - rhs) / (dvc + dvm + duc + dum) - c;
        put(r.sc + k, V(c + rfc * d));
        float res[L];
        put(res, d);
        for (int q = 0; q < L; ++q) err = err + res[q] * res[q];
    }
    for (; k < cnt; ++k) {
        const float res = (r.dvc[k] * r.sp[k] + r.dvm[k] * r.sm[k] + r.duc[k] * r.sp[k + 1] +
                           r.dum[k - 1] * r.sm[k - 1] - r.rhs[k]) /
                              (r.dvc[k] + r.dvm[k] + r.duc[k] + r.dum[k - 1]) -
                          r.sc[k];
        r.sc[k] = r.sc[k] + rfc * res;
        err = err + res * res;
    }
    return err;
}

__attribute__((target("avx2"))) float sweep_avx2(const Run& r, int cnt, float err) { return sweep<v8>(r, cnt, err); }

}  // namespace

// res, the caller's work array, is left alone: the residuals of a run live
// in vector lanes only.
void gosmer(int m, int n, const float* rhs, float* soln, const float* du, const float* dv, float* /*res*/) {
    using namespace mod_plot;
    constexpr float errmin = 1.0e-6f;
    constexpr float errmax = 1.0e37f;
    constexpr int itrmin = 25, itrmax = 1500;

#ifdef GOSMER_OBJECT_MODULE
    for (int nd = 3; nd <= m + n - 3; ++nd)
        for (int l = 1; l <= nsec(nd); ++l)
            for (int j = jfd(nd, l); j <= jld(nd, l); ++j) {
                const int i = nd + 1 - j;
                if (i < 2 || i > m - 1 || j < 2 || j > n - 1) {
                    rt::fmt_stop(6, "(a,i5,a,2i5,a)",
                                 {"error in gosmer - diagonal", nd, " has run point", i, j,
                                  " outside the interior"});
                }
            }
#endif

    // Diagonal d = i + j - 1 (1..m+n-1) holds j = jlo(d)..jhi(d); point
    // (i, j) is element start(d) + j of the diagonal layout.
    const int nds = m + n - 1;
    rt::Array1<std::ptrdiff_t> start(nds);
    std::ptrdiff_t next = 0;
    for (int d = 1; d <= nds; ++d) {
        const int jlo = std::max(1, d + 1 - m), jhi = std::min(n, d);
        start(d) = next - jlo;
        next += jhi - jlo + 1;
    }
    const bool one_weight = du == dv;  // the same array serves both links
    const int ncopies = one_weight ? 3 : 4;
#ifdef GOSMER_OBJECT_MODULE
    // Kept from one solve to the next: a run solves on one grid several
    // times, and fresh memory costs more to fill than the copies themselves.
    static rt::Array1<float> kept;
    if (kept.size() < ncopies * next) kept.alloc(int(ncopies * next));
    float* const copies = kept.data();
#else
    // No map is being filled during a solve: the copies use the area map's
    // storage, whose pages the maps have mostly brought in already.
    float* const copies = area_scratch(m, n, ncopies);
#endif
    float* const S = copies;
    float* const DV = copies + next;
    float* const R = copies + 2 * next;
    float* const DU = one_weight ? DV : copies + 3 * next;
    auto to_diagonals = [&](const float* src, float* dst) {
        for (int d = 1; d <= nds; ++d) {
            const int jlo = std::max(1, d + 1 - m), jhi = std::min(n, d);
            float* o = dst + start(d);
            for (int j = jlo; j <= jhi; ++j) o[j] = src[(d - j) + std::size_t(j - 1) * m];
        }
    };
    to_diagonals(soln, S);
    to_diagonals(dv, DV);
    if (!one_weight) to_diagonals(du, DU);
    to_diagonals(rhs, R);

    static const bool avx2 = __builtin_cpu_supports("avx2");
    int iter = 1;
    float errmx = 0.0f;
    bool done = false;
    while (!done) {
        errmx = 0.0f;
        for (int nd = 3; nd <= m + n - 3; ++nd) {
            const int ns = nsec(nd);
            if (ns == 0) continue;
            float err = 0.0f;
            int nptsd = 0;
            // The run lies on diagonal nd of the layout (i = nd + 1 - j).
            const std::ptrdiff_t c0 = start(nd), m0 = start(nd - 1), p0 = start(nd + 1);
            for (int l = 1; l <= ns; ++l) {
                // Points of the run inside the field: i = nd+1-j in 2..m-1.
                const int ja = std::max({jfd(nd, l), 2, nd + 2 - m});
                const int jb = std::min({jld(nd, l), n - 1, nd - 1});
                const int cnt = std::max(jb - ja + 1, 0);
                nptsd = nptsd + cnt;
                if (cnt == 0) continue;
                const Run r{S + m0 + ja, S + p0 + ja, DV + c0 + ja, DV + m0 + ja,
                            DU + c0 + ja, DU + m0 + ja, R + c0 + ja, S + c0 + ja};
                err = avx2 ? sweep_avx2(r, cnt, err) : sweep<v4>(r, cnt, err);
            }
            if (nptsd > 0) err = err / static_cast<float>(nptsd);
            errmx = std::max(errmx, err);
            if (err > errmax) {
                rt::fmt_write(6, "(' warning - errmx exceeded in s.o.r. routine - iter=',i4,'  errmx=',1p,e10.3)",
                              {iter, errmx});
                done = true;
                break;
            }
        }
        if (done) break;
        if (iter >= itrmin && errmx <= errmin) {
            rt::fmt_write(6, "(' s.o.r. converged at',i4,' iterations -- errmx =',1p,e11.3)", {iter, errmx});
            break;
        }
        iter = iter + 1;
        if (iter > itrmax) {
            rt::fmt_write(6, "(' warning - errmx exceeded in s.o.r. routine - iter=',i4,'  errmx=',1p,e10.3)",
                          {iter, errmx});
            break;
        }
    }

    for (int d = 1; d <= nds; ++d) {
        const int jlo = std::max(1, d + 1 - m), jhi = std::min(n, d);
        const float* o = S + start(d);
        for (int j = jlo; j <= jhi; ++j) soln[(d - j) + std::size_t(j - 1) * m] = o[j];
    }
}
