// Smoothing within the sea-segment lists: the 1-2-1 smoothers of the p, u,
// v and q grids and the bottom-bounded flux-form smoother of interfaces.
#include "psmoo.h"

#include "mod_plot.h"
#include "rt/array.h"
#include "rt/fortran.h"

namespace {

using rt::flag;

// The lists of one grid: column runs (pass 1) and row runs (pass 2).
struct Lists {
    const rt::Array1<int>& js;
    const rt::Array2<int>& jf;
    const rt::Array2<int>& jl;
    const rt::Array1<int>& is;
    const rt::Array2<int>& if_;
    const rt::Array2<int>& il;
};

void smooth(float* alist, float* blist, const Lists& g) {
    const int ii = mod_plot::ii, jj = mod_plot::jj;
    auto A = [alist, ii](int i, int j) -> float& { return alist[(i - 1) + std::size_t(j - 1) * ii]; };
    auto B = [blist, ii](int i, int j) -> float& { return blist[(i - 1) + std::size_t(j - 1) * ii]; };

    // Pass 1, along j, from alist into blist.
    for (int i = 1; i <= ii; ++i) {
        for (int l = 1; l <= g.js(i); ++l) {
            const int jf = g.jf(i, l), jl = g.jl(i, l);
            for (int j = jf; j <= jl; ++j) {
                int ja = std::max(j - 1, jf), jb = std::min(j + 1, jl);
                if (A(i, ja) == flag) ja = j;
                if (A(i, jb) == flag) jb = j;
                if (A(i, j) != flag) B(i, j) = 0.5f * A(i, j) + 0.25f * (A(i, ja) + A(i, jb));
            }
        }
    }
    // Pass 2, along i, from blist back into alist. The flag tests read
    // alist, where the points already passed hold their new values.
    for (int j = 1; j <= jj; ++j) {
        for (int l = 1; l <= g.is(j); ++l) {
            const int ifr = g.if_(j, l), ilr = g.il(j, l);
            for (int i = ifr; i <= ilr; ++i) {
                int ia = std::max(i - 1, ifr), ib = std::min(i + 1, ilr);
                if (A(ia, j) == flag) ia = i;
                if (A(ib, j) == flag) ib = i;
                if (A(i, j) != flag) A(i, j) = 0.5f * B(i, j) + 0.25f * (B(ia, j) + B(ib, j));
            }
        }
    }
}

}  // namespace

void psmoo(float* alist, float* blist) {
    using namespace mod_plot;
    smooth(alist, blist, {jsp, jfp, jlp, isp, ifp, ilp});
}

void usmoo(float* alist, float* blist) {
    using namespace mod_plot;
    smooth(alist, blist, {jsu, jfu, jlu, isu, ifu, ilu});
}

void vsmoo(float* alist, float* blist) {
    using namespace mod_plot;
    smooth(alist, blist, {jsv, jfv, jlv, isv, ifv, ilv});
}

void qsmoo(float* alist, float* blist) {
    using namespace mod_plot;
    smooth(alist, blist, {jsq, jfq, jlq, isq, ifq, ilq});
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

    // Zonal phase.
    // Every face starts closed; the u runs open the faces inside the p runs,
    // so the faces at the ends of the sea stay closed.
    flx.fill(0.0f);
    for (int j = 1; j <= jj1; ++j)
        for (int l = 1; l <= isu(j); ++l)
            for (int i = std::max(ifu(j, l), 2); i <= ilu(j, l); ++i) {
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
                const float flxhi = 0.25f * (P(i, j) - A(i, j));
                const float flxlo = -0.25f * (P(i, j - 1) - A(i, j - 1));
                flx(i, j) = std::min(flxhi, std::max(flxlo, 0.25f * (A(i, j - 1) - A(i, j))));
            }
    for (int i = 1; i <= ii; ++i)
        for (int l = 1; l <= jsp(i); ++l)
            for (int j = jfp(i, l); j <= jlp(i, l); ++j) A(i, j) = A(i, j) - (flx(i, j + 1) - flx(i, j));
}
