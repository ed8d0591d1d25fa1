#include "cpmpxy_cell.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "mod_plot.h"
#include "ncar.h"
#include "rt/array.h"
#include "rt/fortran.h"

namespace {

constexpr float void_min = rt::spval_half;  // 2^99 and above: missing

inline bool missing(float x) { return x >= void_min; }

constexpr float hidden = 1.0e11f;  // EZMAP's 1e12: a point not on the map

// A longitude within 180 degrees of ref (the same longitude on the circle).
inline float near_lon(float l, float ref) {
    float d = l - ref;
    if (d > 180.0f || d < -180.0f) {
        d = std::fmod(d, 360.0f);
        if (d > 180.0f)
            d -= 360.0f;
        else if (d < -180.0f)
            d += 360.0f;
    }
    return ref + d;
}

}  // namespace

extern "C" void cpmpxy_(int* imap, float* xinp, float* yinp, float* xotp, float* yotp) {
    ncar::Callback callback;
    if (*imap != 4) {
        *xotp = *xinp;
        *yotp = *yinp;
        return;
    }
    using mod_plot::ii;
    using mod_plot::jj;
    using mod_plot::xtrn;
    using mod_plot::ytrn;
    // The cell of the point, max(1, min(n-1, int(x))), without converting
    // a value beyond the integers.
    auto corner = [](float x, int n) {
        if (!(x >= 1.0f)) return 1;
        if (x >= static_cast<float>(n - 1)) return n - 1;
        return std::max(1, static_cast<int>(x));
    };
    const int i = corner(*xinp, ii), j = corner(*yinp, jj);
    // A corner the projection cannot show (1e12) has no place on the map:
    // the point is out of range, and so is a point beyond the map's edge.
    for (const float x : {xtrn(i, j), xtrn(i + 1, j), xtrn(i, j + 1), xtrn(i + 1, j + 1)})
        if (!(x < hidden)) {
            *xotp = *yotp = out_of_range;
            return;
        }
    const float wx = *xinp - static_cast<float>(i), wy = *yinp - static_cast<float>(j);
    *xotp = (1 - wy) * ((1 - wx) * xtrn(i, j) + wx * xtrn(i + 1, j)) +
            wy * ((1 - wx) * xtrn(i, j + 1) + wx * xtrn(i + 1, j + 1));
    *yotp = (1 - wy) * ((1 - wx) * ytrn(i, j) + wx * ytrn(i + 1, j)) +
            wy * ((1 - wx) * ytrn(i, j + 1) + wx * ytrn(i + 1, j + 1));
    float lat = 0, lon = 0;
    ncar::maptri(*xotp, *yotp, lat, lon);
    if (!(lat < hidden)) *xotp = *yotp = out_of_range;
}

extern "C" int color_land(float* xcra, float* ycra, int* ncra, int* iaai, int* iagi, int* ngps) {
    ncar::Callback callback;
    int id = -1;
    for (int k = 0; k < *ngps; ++k)
        if (iagi[k] == 1) id = iaai[k];
    if (id > 0 && !ncar::mdipan(id, "Water")) {
        ncar::set_fill_colour(3);
        // The last point of an AREAS polygon repeats its first.
        ncar::fill_area(*ncra - 1, xcra, ycra);
    }
    return 0;
}

void field_magnify(const float* a, int ii, int jj, float* a_m, int iimag, int jjmag, int magnfy, bool lon) {
    const std::size_t ni = static_cast<std::size_t>(ii);
    if (magnfy == 1) {
        std::memcpy(a_m, a, ni * static_cast<std::size_t>(jj) * sizeof(float));
        return;
    }
    const int m = magnfy;
    const float q = 1.0f / static_cast<float>(m);
    const float t = 0.5f - 0.1f * q;
    std::vector<float> w(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) w[static_cast<std::size_t>(k)] = static_cast<float>(k) * q;
    const rt::View2<const float> at(a, ii, jj);
    const rt::View2<float> out(a_m, iimag, jjmag);
    // The nearer of two values by the weight of the second; both (the
    // larger) on a tie.
    auto nearer = [t](float d, float lo, float hi) { return d < t ? lo : (d > t ? hi : std::max(lo, hi)); };
    // Neighbours of a longitude brought next to it.
    auto align = [lon](float v, float ref) { return lon && !missing(v) && !missing(ref) ? near_lon(v, ref) : v; };

    // The weights of every sub-point of a cell, (1-dx)*(1-dy) and so on,
    // as the bilinear formula forms them.
    const std::size_t mm = static_cast<std::size_t>(m) * static_cast<std::size_t>(m);
    std::vector<float> w00(mm), w10(mm), w01(mm), w11(mm);
    for (int jm = 0; jm < m; ++jm)
        for (int im = 0; im < m; ++im) {
            const float dx = w[static_cast<std::size_t>(im)], dy = w[static_cast<std::size_t>(jm)];
            const std::size_t k = static_cast<std::size_t>(im + jm * m);
            w11[k] = dx * dy;
            w01[k] = (1 - dx) * dy;
            w10[k] = dx * (1 - dy);
            w00[k] = (1 - dx) * (1 - dy);
        }
    std::vector<unsigned char> voids(ni);  // per cell of a row: a corner is missing

    for (int j = 1; j < jj; ++j) {
        const float* r0 = &a[static_cast<std::size_t>(j - 1) * ni];
        const float* r1 = r0 + ni;
        for (int i = 1; i < ii; ++i)
            voids[static_cast<std::size_t>(i)] =
                missing(r0[i - 1]) || missing(r0[i]) || missing(r1[i - 1]) || missing(r1[i]);
        for (int jm = 0; jm < m; ++jm) {
            const float dy = w[static_cast<std::size_t>(jm)];
            const int jo = (j - 1) * m + 1 + jm;
            float* row = &out(1, jo);
            const float* c00 = &w00[static_cast<std::size_t>(jm * m)];
            const float* c10 = &w10[static_cast<std::size_t>(jm * m)];
            const float* c01 = &w01[static_cast<std::size_t>(jm * m)];
            const float* c11 = &w11[static_cast<std::size_t>(jm * m)];
            for (int i = 1; i < ii; ++i) {
                const float a00 = r0[i - 1];
                float a10 = r0[i], a01 = r1[i - 1], a11 = r1[i];
                float* o = row + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(m);
                if (!voids[static_cast<std::size_t>(i)]) {
                    if (lon) {
                        a10 = near_lon(a10, a00);
                        a01 = near_lon(a01, a00);
                        a11 = near_lon(a11, a00);
                    }
                    for (int im = 0; im < m; ++im) o[im] = c11[im] * a11 + c01[im] * a01 + c10[im] * a10 + c00[im] * a00;
                } else {
                    for (int im = 0; im < m; ++im) {
                        const float dx = w[static_cast<std::size_t>(im)];
                        o[im] = nearer(dy, nearer(dx, a00, a10), nearer(dx, a01, a11));
                    }
                }
            }
            // Last column: along j only.
            const float b0 = at(ii, j), b1 = align(at(ii, j + 1), b0);
            out(iimag, jo) = !missing(b0) && !missing(b1) ? dy * b1 + (1 - dy) * b0 : nearer(dy, b0, b1);
        }
    }
    // Last row: along i only.
    for (int i = 1; i < ii; ++i) {
        const float b0 = at(i, jj), b1 = align(at(i + 1, jj), b0);
        for (int im = 0; im < m; ++im) {
            const float dx = w[static_cast<std::size_t>(im)];
            out((i - 1) * m + 1 + im, jjmag) = !missing(b0) && !missing(b1) ? dx * b1 + (1 - dx) * b0 : nearer(dx, b0, b1);
        }
    }
    out(iimag, jjmag) = at(ii, jj);
}

int ipkbts(const int* ibts, int nbts) {
    unsigned r = 0;
    for (int k = 1; k <= nbts; ++k) r |= (static_cast<unsigned>(ibts[k - 1]) & 1u) << (nbts - k);
    return static_cast<int>(r);
}

int cell_of(float fx, float fy, int iicell, int jjcell) {
    const float f = 1.0f / 0.9f;
    // u = iicell*(fx-0.05)*f: the point lies in cell k when k-1 <= u < k;
    // compared in float, so that no value beyond the integers is converted.
    const float x = static_cast<float>(iicell) * (fx - 0.05f) * f;
    const float y = static_cast<float>(jjcell) * (fy - 0.05f) * f;
    if (!(x >= 0.0f && x < static_cast<float>(iicell))) return -1;
    if (!(y >= 0.0f && y < static_cast<float>(jjcell))) return -1;
    const int ix = std::min(static_cast<int>(x), iicell - 1), jx = std::min(static_cast<int>(y), jjcell - 1);
    return ix + jx * iicell;
}

void cell_colours(const float* a_m, const float* ip_m, const int* cell, std::int64_t n, int iicell, int jjcell,
                  const CellPalette& pal, float* acell, int* icell, int* lcell, float& amn, float& amx) {
    const std::size_t nc = static_cast<std::size_t>(iicell) * static_cast<std::size_t>(jjcell);
    std::fill(acell, acell + nc, 0.0f);
    std::fill(icell, icell + nc, 0);
    std::fill(lcell, lcell + nc, 0);
    for (std::int64_t k = 0; k < n; ++k) {
        const int c = cell[k];
        if (c < 0) continue;
        if (a_m[k] != rt::spval) {
            icell[c] += 1;
            acell[c] += a_m[k];
        } else if (ip_m[k] != rt::spval) {
            lcell[c] = 4;  // a sea point without a value
        } else if (lcell[c] == 0) {
            lcell[c] = 2;  // land
        }
    }
    amn = std::numeric_limits<float>::max();
    amx = -std::numeric_limits<float>::max();
    const float top = pal.ncolours - 1.0f;
    for (std::size_t c = 0; c < nc; ++c) {
        if (icell[c] == 0) {
            icell[c] = lcell[c];
            continue;
        }
        const float mean = acell[c] / static_cast<float>(icell[c]);
        if (!std::isfinite(mean)) {  // sums beyond the float range
            icell[c] = 4;
            continue;
        }
        amn = std::min(amn, mean);
        amx = std::max(amx, mean);
        // The band of the colour bar that holds the mean: band k covers
        // qqmn + k*qq up to qqmn + (k+1)*qq and takes the palette's colour
        // k, as the bar's box k does; values beyond the range take the
        // end colours.
        float band = std::floor((mean - pal.qqmn) / pal.qq);
        if (!(band > 0.0f)) band = 0.0f;
        if (band > top) band = top;
        acell[c] = band;
        icell[c] = static_cast<int>(band) + pal.ibase1 + 1;
    }
}
