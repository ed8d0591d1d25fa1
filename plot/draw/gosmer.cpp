// Stream-function solver: successive over-relaxation along the diagonal
// sea-segment lists, one anti-diagonal (constant i + j) at a time.
//
// Every run point reads its four neighbours, so it must lie inside the
// field (2..m-1, 2..n-1). In the plot library the points of a run that lie
// on the first or last row or column are left as boundary values. Built as
// the stand-alone object module (GOSMER_OBJECT_MODULE), a run that leaves
// the interior is an error: the routine says so and stops.
#include "gosmer.h"

#include <algorithm>
#include <cstddef>

#include "mod_plot.h"
#include "rt/fmt.h"
#include "rt/stop.h"

void gosmer(int m, int n, const float* rhs, float* soln, const float* du, const float* dv, float* res) {
    using namespace mod_plot;
    constexpr float rfc = 1.7f;
    constexpr float errmin = 1.0e-6f;
    constexpr float errmax = 1.0e37f;
    constexpr int itrmin = 25, itrmax = 1500;
    auto at = [m](int i, int j) { return (i - 1) + std::size_t(j - 1) * m; };

#ifdef GOSMER_OBJECT_MODULE
    for (int nd = 3; nd <= m + n - 3; ++nd)
        for (int l = 1; l <= nsec(nd); ++l)
            for (int j = jfd(nd, l); j <= jld(nd, l); ++j) {
                const int i = nd + 1 - j;
                if (i < 2 || i > m - 1 || j < 2 || j > n - 1) {
                    rt::fmt_write(6, "(a,i5,a,2i5,a)",
                                  {"error in gosmer - diagonal", nd, " has run point", i, j,
                                   " outside the interior"});
                    rt::stop();
                }
            }
#endif

    int iter = 1;
    float errmx = 0.0f;
    for (;;) {
        errmx = 0.0f;
        for (int nd = 3; nd <= m + n - 3; ++nd) {
            const int ns = nsec(nd);
            if (ns == 0) continue;
            float err = 0.0f;
            int nptsd = 0;
            for (int l = 1; l <= ns; ++l) {
                // Points of the run inside the field: i = nd+1-j in 2..m-1.
                const int ja = std::max({jfd(nd, l), 2, nd + 2 - m});
                const int jb = std::min({jld(nd, l), n - 1, nd - 1});
                nptsd = nptsd + std::max(jb - ja + 1, 0);
                for (int j = ja; j <= jb; ++j) {
                    const int i = nd + 1 - j;
                    const std::size_t c = at(i, j), w = at(i - 1, j), e = at(i + 1, j), s = at(i, j - 1),
                                      nn = at(i, j + 1);
                    res[j] = (dv[c] * soln[e] + dv[w] * soln[w] + du[c] * soln[nn] + du[s] * soln[s] - rhs[c]) /
                                 (dv[c] + dv[w] + du[c] + du[s]) -
                             soln[c];
                }
                for (int j = ja; j <= jb; ++j) {
                    const int i = nd + 1 - j;
                    soln[at(i, j)] = soln[at(i, j)] + rfc * res[j];
                    err = err + res[j] * res[j];
                }
            }
            if (nptsd > 0) err = err / static_cast<float>(nptsd);
            errmx = std::max(errmx, err);
            if (err > errmax) {
                rt::fmt_write(6, "(' warning - errmx exceeded in s.o.r. routine - iter=',i4,'  errmx=',1p,e10.3)",
                              {iter, errmx});
                return;
            }
        }
        if (iter >= itrmin && errmx <= errmin) {
            rt::fmt_write(6, "(' s.o.r. converged at',i4,' iterations -- errmx =',1p,e11.3)", {iter, errmx});
            return;
        }
        iter = iter + 1;
        if (iter > itrmax) {
            rt::fmt_write(6, "(' warning - errmx exceeded in s.o.r. routine - iter=',i4,'  errmx=',1p,e10.3)",
                          {iter, errmx});
            return;
        }
    }
}
