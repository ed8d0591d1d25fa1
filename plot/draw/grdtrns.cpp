// Transform of a layered field onto other levels and positions: bicubic
// Hermite interpolation in the horizontal, linear or cubic Hermite
// interpolation in the vertical coordinate.
#include "grdtrns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

#include "rt/freefmt.h"
#include "rt/stop.h"

namespace {

// Cubic Hermite interpolant on unit spacing between w (at 0) and d (at 1)
// with slopes ga, gb, at fraction s.
inline float hermite(float w, float d, float ga, float gb, float s) {
    return w + s * ((w - d) * (2.0f * s - 3.0f) * s + (s - 1.0f) * ((ga + gb) * s - ga));
}

// Interpolates at fraction s between f(0) = v[1] and f(1) = v[2], where v[0]
// is f(-1) and v[3] is f(2); pth selects the one-sided rule at an edge
// (-1: v[0] missing, +1: v[3] missing).
inline float hermite_edge(const float* v, int pth, float s) {
    float ga, gb;
    if (pth == 0) {
        ga = (v[2] - v[0]) / 2.0f;
        gb = (v[3] - v[1]) / 2.0f;
    } else if (pth < 0) {
        ga = 2.0f * v[2] - 1.5f * v[1] - 0.5f * v[3];
        gb = (v[3] - v[1]) / 2.0f;
    } else {
        ga = (v[2] - v[0]) / 2.0f;
        gb = 0.5f * v[0] - 2.0f * v[1] + 1.5f * v[2];
    }
    return hermite(v[1], v[2], ga, gb, s);
}

}  // namespace

float qsihmt(const float* fcn, int idf) {
    static float rw[4];
    const Hmtcm1& h = hmtcm1;
    auto F = [fcn, idf](int i, int j) { return fcn[(i - 1) + std::size_t(j - 1) * idf]; };
    // Along j at every column that the i pass needs; rows myj-1..myj+2,
    // without the missing one at an edge.
    const int ja = h.jpth < 0 ? h.myj : h.myj - 1;
    const int jb = h.jpth > 0 ? h.myj + 1 : h.myj + 2;
    for (int i = h.ipl; i <= h.ipu; ++i) {
        float v[4] = {0, 0, 0, 0};
        for (int j = ja; j <= jb; ++j) v[j - (h.myj - 1)] = F(i, j);
        rw[i - h.ipl] = hermite_edge(v, h.jpth, h.dy);
    }
    // Along i over the column values.
    float v[4] = {0, 0, 0, 0};
    for (int i = h.ipl; i <= h.ipu; ++i) v[i - (h.nxi - 1)] = rw[i - h.ipl];
    return hermite_edge(v, h.ipth, h.dx);
}

namespace {

// A six-entry grid description with its defaults filled in: columns and
// rows of the window (id, jd), of the whole grid (the window's), and the
// window's first column and row (1).
std::array<int, 6> described(const int* lr, int id, int jd) {
    auto pick = [](int v, int def) { return v > 0 ? v : def; };
    const int w = pick(lr[0], id), h = pick(lr[1], jd);
    return {w, h, pick(lr[2], w), pick(lr[3], h), pick(lr[4], 1), pick(lr[5], 1)};
}

}  // namespace

int grdtrns_window(int idin, int jdin, const int* lrfi, int idou, int jdou, const int* lrfo) {
    const auto [idi, jdi, iit, jit, iil, jil] = described(lrfi, idin, jdin);
    const auto [ido, jdo, iot, jot, iol, jol] = described(lrfo, idou, jdou);
    if (idi < 4 || idi > idin) return 99001;
    if (jdi < 4 || jdi > jdin) {
        rt::free_write(6, {"GRDTRNS: JDI,JDIN,JDIX = ", jdi, jdin, std::max(4, std::min(jdin, jdi))});
        return 99002;
    }
    if (ido > idou || jdo > jdou) return 99011;
    if (iol + ido - 1 > iot || jol + jdo - 1 > jot) return 99012;
    return 0;
}

void grdtrns(int modev, const float* qi, const float* fi, const float* dfi, int idin, int jdin, int kdin,
             const float* pki, const int* lrfi, float* po, float* fo, int idou, int jdou, int kdou,
             const float* qko, const int* lrfo, const float* xyij) {
    if (const int n = grdtrns_window(idin, jdin, lrfi, idou, jdou, lrfo)) rt::stop_code(n);
    const auto [idi, jdi, iit, jit, iil, jil] = described(lrfi, idin, jdin);
    const auto [ido, jdo, iot, jot, iol, jol] = described(lrfo, idou, jdou);

    // Edge weights: 1 where the window touches the edge of the whole grid,
    // 2 where the grid continues beyond it. A window said to reach past the
    // whole grid is treated as ending at its edge.
    const int ibdl = std::min(iil, 2);
    const int jbdl = std::min(jil, 2);
    const int ibdu = std::max(1, std::min(iit - idi - iil + 2, 2));
    const int jbdu = std::max(1, std::min(jit - jdi - jil + 2, 2));

    const std::size_t slab_in = std::size_t(idin) * jdin;
    const std::size_t slab_out = std::size_t(idou) * jdou;
    const std::size_t slab_xy = std::size_t(iot) * jot;

    // Output levels in increasing order (NaN levels are never bracketed),
    // so that the levels inside one input interval are found by search.
    std::vector<int> order;
    order.reserve(std::size_t(std::max(kdou, 0)));
    for (int ko = 0; ko < kdou; ++ko)
        if (!std::isnan(qko[ko])) order.push_back(ko);
    std::stable_sort(order.begin(), order.end(), [qko](int a, int b) { return qko[a] < qko[b]; });
    std::vector<float> sorted(order.size());
    for (std::size_t n = 0; n < order.size(); ++n) sorted[n] = qko[order[n]];

    Hmtcm1& h = hmtcm1;
    auto fl = [](float x) { return x >= 0.0f ? static_cast<int>(x) : static_cast<int>(x) - 1; };

    for (int b = 0; b < jdo; ++b) {
        for (int a = 0; a < ido; ++a) {
            const std::size_t pxy = std::size_t(iol + a - 1) + std::size_t(jol + b - 1) * iot;
            const float xi = xyij[pxy] - static_cast<float>(iil - 1);
            const float yj = xyij[pxy + slab_xy] - static_cast<float>(jil - 1);
            // Positions below 1 always fall outside the edge rules below;
            // rejecting them (and NaN) here keeps the conversion in range.
            if (!(xi >= 1.0f && xi <= static_cast<float>(idi))) continue;
            if (!(yj >= 1.0f && yj <= static_cast<float>(jdi))) continue;
            const int nxi = std::min(fl(xi), idi - 1);
            const int myj = std::min(fl(yj), jdi - 1);
            const int ipth = std::max(std::min(nxi - 2, 0) * ibdl, ibdu * (nxi - (idi - 2)));
            const int jpth = std::max(std::min(myj - 2, 0) * jbdl, jbdu * (myj - (jdi - 2)));
            if (std::max(std::abs(ipth), std::abs(jpth)) >= 2) continue;
            h.nxi = nxi;
            h.myj = myj;
            h.ipth = ipth;
            h.jpth = jpth;
            h.dx = xi - static_cast<float>(nxi);
            h.dy = yj - static_cast<float>(myj);
            h.ipl = std::max(nxi - 1, 1);
            h.ipu = std::min(nxi + 2, idi);

            const std::size_t pout = std::size_t(a) + std::size_t(b) * idou;
            // Field and derivative of levels k-1 (prev) and k (cur), each
            // interpolated at most once.
            float qprev = qsihmt(qi, idin), qcur = 0;
            float fprev = 0, fcur = 0, gprev = 0, gcur = 0;
            bool hprev = false, hcur = false;
            auto level_f = [&](int k, bool& have, float& f, float& g) {
                if (!have) {
                    f = qsihmt(fi + (k - 1) * slab_in, idin);
                    if (modev != 0) g = qsihmt(dfi + (k - 1) * slab_in, idin);
                    have = true;
                }
            };
            for (int k = 2; k <= kdin; ++k) {
                qcur = qsihmt(qi + (k - 1) * slab_in, idin);
                hcur = false;
                const float qlo = std::min(qprev, qcur), qhi = std::max(qprev, qcur);
                if (!std::isnan(qlo) && !std::isnan(qhi)) {
                    auto first = std::lower_bound(sorted.begin(), sorted.end(), qlo);
                    auto last = std::upper_bound(first, sorted.end(), qhi);
                    for (auto it = first; it != last; ++it) {
                        const int ko = order[std::size_t(it - sorted.begin())];
                        const float q = qko[ko];
                        if (!((q - qcur) * (q - qprev) <= 0.0f)) continue;
                        const float t = qcur != qprev ? (q - qprev) / (qcur - qprev) : 0.5f;
                        float* pp = po + pout + std::size_t(ko) * slab_out;
                        float* pf = fo + pout + std::size_t(ko) * slab_out;
                        if (t * (1.0f - t) <= 1.0e-8f) {
                            // On an input level: copy the nearer one.
                            const int l = static_cast<int>(t + static_cast<float>(k) - 0.5f);
                            *pp = pki[l - 1];
                            if (l == k) {
                                level_f(k, hcur, fcur, gcur);
                                *pf = fcur;
                            } else {
                                level_f(k - 1, hprev, fprev, gprev);
                                *pf = fprev;
                            }
                            continue;
                        }
                        *pp = t * pki[k - 1] + (1.0f - t) * pki[k - 2];
                        level_f(k - 1, hprev, fprev, gprev);
                        level_f(k, hcur, fcur, gcur);
                        const float va = fprev, vb = fcur;
                        if (modev == 0) {
                            *pf = t * vb + (1.0f - t) * va;
                        } else {
                            const float ga = gprev, gb = gcur;
                            const float dk = modev > 0 ? pki[k - 1] - pki[k - 2] : qcur - qprev;
                            *pf = va + t * ((2.0f * t - 3.0f) * t * (va - vb) + (t - 1.0f) * dk * ((ga + gb) * t - ga));
                        }
                    }
                }
                qprev = qcur;
                fprev = fcur;
                gprev = gcur;
                hprev = hcur;
            }
        }
    }
}
