// Figures for the depth-level transform and the sea-segment smoother on a
// 1500 by 1100 sub-domain: grdtrns of a 30-layer field (two input levels
// per layer, as the archive plot program passes it) onto 80 depth levels,
// and psmoo against a plain copy of the field.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "grdtrns.h"
#include "mod_plot.h"
#include "psmoo.h"
#include "../tests/unit/sea_lists.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    const int ii = 1500, jj = 1100, kk = 30, kdin = 2 * kk, kdou = 80;
    const std::size_t n2 = std::size_t(ii) * jj;

    // Smoothing.
    // Sea everywhere but a border, a continent and scattered islands.
    sea_lists::size(ii, jj);
    auto sea = [](int i, int j) {
        if (i < 3 || j < 3) return false;
        if (i < 400 && j > 700) return false;
        return ((i / 37) * 7 + (j / 29) * 3) % 23 != 0;
    };
    sea_lists::build(sea, sea);
    std::vector<float> a(n2), b(n2), c(n2);
    for (std::size_t n = 0; n < n2; ++n) a[n] = float(n % 977) * 0.01f;
    // Best of a number of calls, each against the best of as many copies.
    const int reps = 20;
    psmoo(a.data(), b.data());  // first call: the run bits are built
    double tcopy = 1e30, tsmoo = 1e30;
    for (int r = 0; r < reps; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        std::copy(a.begin(), a.end(), c.begin());
        tcopy = std::min(tcopy, seconds_since(t0));
        a[std::size_t(r)] += c[n2 / 2 + std::size_t(r)] * 1e-9f;
        t0 = std::chrono::steady_clock::now();
        psmoo(a.data(), b.data());
        tsmoo = std::min(tsmoo, seconds_since(t0));
    }
    std::printf("psmoo %d x %d: %.4f s per call, %.2f ns per point; plain copy %.4f s; ratio %.2f\n", ii, jj, tsmoo,
                tsmoo / double(n2) * 1e9, tcopy, tsmoo / tcopy);

    // Transform onto 80 levels: the layout of the archive plot program.
    std::vector<float> puv(n2 * kdin), fld(n2 * kdin), out(n2 * kdou, -0.03125f), xyij(n2 * 2), coord(kdin),
        pout(kdou);
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            const std::size_t p = (i - 1) + std::size_t(j - 1) * ii;
            const float bottom = 1000.0f + 4000.0f * float((i * 7 + j * 3) % 101) / 100.0f;
            for (int k = 1; k <= kk; ++k) {
                const float pt = bottom * float(k - 1) / kk, pb = bottom * float(k) / kk;
                puv[p + (2 * k - 2) * n2] = 0.51f * pt + 0.49f * pb;
                puv[p + (2 * k - 1) * n2] = 0.51f * pb + 0.49f * pt;
                fld[p + (2 * k - 2) * n2] = fld[p + (2 * k - 1) * n2] = 20.0f - 0.5f * float(k);
            }
            puv[p] = 0.0f;
            puv[p + (kdin - 1) * n2] = bottom;
            xyij[p] = float(i);
            xyij[p + n2] = float(j);
        }
    for (int k = 0; k < kdin; ++k) coord[k] = float(k + 1);
    for (int k = 0; k < kdou; ++k) pout[k] = 1000.0f * float(k) / 79.0f;
    int lrfi[6] = {ii - 1, jj - 1, 0, 0, 0, 0}, lrfo[6] = {0, 0, 0, 0, 0, 0};
    float dum = 0;
    auto t0 = std::chrono::steady_clock::now();
    grdtrns(0, puv.data(), fld.data(), &dum, ii, jj, kdin, coord.data(), lrfi, out.data(), out.data(), ii, jj, kdou,
            pout.data(), lrfo, xyij.data());
    const double tg = seconds_since(t0);
    std::printf("grdtrns %d x %d x %d levels onto %d: %.3f s, %.3f s per million output values\n", ii, jj, kdin, kdou,
                tg, tg / (double(n2) * kdou / 1e6));
    double sum = 0;
    for (std::size_t n = 0; n < out.size(); n += 4099) sum += out[n];
    std::printf("(check %.6g)\n", sum);
    return 0;
}
