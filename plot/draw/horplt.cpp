#include "horplt.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "bord.h"
#include "colbar.h"
#include "conrec.h"
#include "mod_xc.h"
#include "ncar.h"
#include "records.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/stop.h"

namespace {


struct Place {
    float xmid, ymid, siz, csn, csb;
};

Place panel_place(int nquad) {
    const int nperfr = perframe.nperfr;
    if (nquad < 0 || nperfr == 1) return {0.5f, 0.5f, 0.46f, -0.9f, -1.5f};
    const int n = nquad;
    switch (nperfr) {
        case 2: return {0.46f, float(1 - 2 * n) * 0.25f + 0.49f, 0.43f, -0.9f, -1.5f};
        case 4:
            return {float(2 * rt::mod(n, 2) - 1) * 0.25f + 0.5f, float(1 - 2 * (n / 2)) * 0.25f + 0.49f, 0.22f,
                    -0.63f, -1.05f};
        case 6:
            return {float(2 * rt::mod(n, 2) - 1) * 0.25f + 0.5f, float(2 - n / 2) * 0.33f + 0.16f, 0.14f, -0.36f,
                    -0.6f};
        default:  // 9
            return {float(rt::mod(n, 3)) * 0.33f + 0.16f, float(2 - n / 3) * 0.33f + 0.16f, 0.14f, -0.36f, -0.6f};
    }
}

}  // namespace

void horplt_mask(const float* array, const float* plon, const float* plat, int idm, int jdm, int ii1, int jj1,
                 float qlo, float qhi, float qq, int ldash, std::string_view label, float offset, int& nquad,
                 bool outln, int lalolb, int lalogr, const float* amask, bool lmskplt) {
    const int lp = linepr.lp;
    rt::fmt_write(lp, "(a,4i6)", {"horplt called with idm,jdm,ii1,jj1 =", idm, jdm, ii1, jj1});
    const int ii = std::min(ii1 + 1, idm);
    const int jj = std::min(jj1 + 1, jdm);
    rt::fmt_write(lp, "(a,3f10.3)", {"                       qlo,qhi,qq =", qlo, qhi, qq});

    // The layout is checked on every call, also for a whole-frame panel.
    const int nperfr = perframe.nperfr;
    if (nperfr != 1 && nperfr != 2 && nperfr != 4 && nperfr != 6 && nperfr != 9) {
        rt::fmt_write(lp, "(a,i3)", {"nperfr must be 1,2,4,6,9, cannot be ", nperfr});
        rt::stop("(horplt)");
    }
    const Place pl = panel_place(nquad);
    const float xmid = pl.xmid, ymid = pl.ymid, siz = pl.siz, csn = pl.csn, csb = pl.csb;

    if (outln) {
        rt::fmt_write(lp, "(' horiz. map: ',a)", {label});
        nquad = rt::mod(nquad + 1, nperfr);
    }

    const float r = std::min(1.0f, float(ii - 1) / float(jj - 1));
    const float s = std::min(1.0f, float(jj - 1) / float(ii - 1));
    const float vl = xmid - siz * r, vr = xmid + siz * r;
    const float vb = ymid - siz * s, vt = ymid + siz * s;
    rt::fmt_write(lp, "(a,4f9.3)", {"horplt calling SET with arguments", vl, vr, vb, vt});
    ncar::set(vl, vr, vb, vt, 1.0f - offset, float(ii - 1) + offset, 1.0f - offset, float(jj - 1) + offset, 1);

    range.fflo = qlo;
    range.ffhi = qhi;
    conrec(array, idm, ii1, jj1, qlo, qhi, qq, 1, -1, ldash);

    if (lmskplt) {
        const int ipalet = colopt.ipalet;
        colopt.ipalet = 102;
        conrec(amask, idm, ii1, jj1, -0.5f, 0.5f, 1.0f, 1, -1, 0);
        colopt.ipalet = ipalet;
    }

    if (qlo > 0.999f * qq && qq > 0.999f * qhi) return;

    if (outln) {
        auto at = [idm](const float* a, int i, int j) { return a[(i - 1) + std::ptrdiff_t(j - 1) * idm]; };
        const float u = 0.009f * float(ii - 1) / (2.0f * siz * r);
        ncar::pcloqu(float(ii / 2), float(jj - 1) + offset - 1.8f * csb * u, label, csb, 0.0f, 0.0f);

        // Row labels go to the right of a panel in the right half of the
        // frame, else to the left.
        const bool right = xmid >= 0.5f;
        const float xrow = right ? float(ii - 1) + offset + 0.3f * u : 1.0f - offset - 0.1f * u;
        const float crow = right ? -1.0f : 1.0f;
        const float ycol = 1.0f - offset - 1.2f * u;

        if (lalolb > 0) {
            const float step = float(lalolb);
            for (int j = 1; j <= jj - 1; ++j) {
                const float a = at(plat, ii, j), b = at(plat, ii, j + 1);
                const float t = rt::sign(step, a) * float(rt::nint(std::fabs(a) / step));
                if (!(std::fabs(b - a) > 0.0001f)) continue;
                const float f = (t - a) / (b - a);
                if (!(f >= 0.0f && f < 1.0f)) continue;
                const int lat = rt::nint(t);
                std::string lab;
                if (lat == 0)
                    lab = rt::fmt_string("(a3)", {" EQ"});
                else
                    lab = rt::fmt_string("(i2,a1)", {std::abs(lat), lat < 0 ? "S" : "N"});
                ncar::pcloqu(xrow, float(j) + f, lab, csn, 0.0f, crow);
            }
            // Columns up to the last one that has a right-hand neighbour in
            // the arrays.
            const int ilast = std::min(ii1, idm - 1);
            for (int i = 1; i <= ilast; ++i) {
                const float a = at(plon, i, 1);
                float b = at(plon, i + 1, 1);
                const float d = b - a;
                if (d >= 720.0f)
                    b -= 720.0f;
                else if (d >= 360.0f)
                    b -= 360.0f;
                else if (d <= -720.0f)
                    b += 720.0f;
                else if (d <= -360.0f)
                    b += 360.0f;
                const float t = rt::sign(step, a) * float(rt::nint(std::fabs(a) / step));
                if (!(std::fabs(b - a) > 0.0001f)) continue;
                const float f = (t - a) / (b - a);
                if (!(f >= 0.0f && f < 1.0f)) continue;
                const int l = rt::mod(rt::nint(t) + 1260, 360) - 180;
                const std::string lab = rt::fmt_string("(i3,a1)", {std::abs(l), l < 0 ? "W" : "E"});
                ncar::pcloqu(float(i) + f, ycol, rt::trim_left(lab), csn, 0.0f, 0.0f);
            }
        } else if (lalolb < 0) {
            const int w = -lalolb;
            for (int k = 1; k <= jj / w; ++k) {
                const int index = k * w;
                ncar::pcloqu(xrow, float(index), rt::fmt_string("(i4)", {index}), csn, 0.0f, crow);
            }
            for (int k = 1; k <= ii / w; ++k) {
                const int index = k * w;
                ncar::pcloqu(float(index), ycol, rt::trim_left(rt::fmt_string("(i4)", {index})), csn, 0.0f,
                             0.0f);
            }
        }

        bordplt(lalolb < 0 ? 0 : lalogr);
    }

    ncar::perim(1, 1, 1, 1);

    if (colopt.ipalet > 1) {
        rt::fmt_write(lp, "(a,3f8.3)", {"                      fflo,ffhi,qq =", range.fflo, range.ffhi, qq});
        const ncar::Mapping m = ncar::getset();
        const float g = nperfr < 4 ? 0.7f : (nperfr == 4 ? 0.4f : 0.25f);
        const bool big = nperfr < 5;
        float xa, xb, ya, yb;
        switch (perframe.locbar) {
            case 10: xa = m.vr + (big ? 0.04f : 0.02f); xb = m.vr + (big ? 0.12f : 0.06f); ya = m.vb; yb = m.vt; break;
            case 20: xa = m.vl; xb = m.vr; ya = m.vb - (big ? 0.12f : 0.06f); yb = m.vb - (big ? 0.04f : 0.02f); break;
            case 11: xa = m.vr - 0.08f; xb = m.vr; ya = g * m.vt + (1 - g) * m.vb; yb = m.vt; break;
            case 12: xa = m.vr - 0.08f; xb = m.vr; ya = m.vb; yb = g * m.vb + (1 - g) * m.vt; break;
            case 13: xa = m.vl; xb = m.vl + 0.08f; ya = m.vb; yb = g * m.vb + (1 - g) * m.vt; break;
            case 14: xa = m.vl; xb = m.vl + 0.08f; ya = g * m.vt + (1 - g) * m.vb; yb = m.vt; break;
            case 15: xa = m.vr - 0.08f; xb = m.vr; ya = ymid - 0.12f; yb = ymid + 0.12f; break;
            case 16: xa = m.vl; xb = m.vl + 0.08f; ya = ymid - 0.12f; yb = ymid + 0.12f; break;
            case 21: xa = g * m.vr + (1 - g) * m.vl; xb = m.vr; ya = m.vt - 0.08f; yb = m.vt; break;
            case 22: xa = g * m.vr + (1 - g) * m.vl; xb = m.vr; ya = m.vb; yb = m.vb + 0.08f; break;
            case 23: xa = m.vl; xb = g * m.vl + (1 - g) * m.vr; ya = m.vb; yb = m.vb + 0.08f; break;
            case 24: xa = m.vl; xb = g * m.vl + (1 - g) * m.vr; ya = m.vt - 0.08f; yb = m.vt; break;
            case 25: xa = 0.35f; xb = 0.65f; ya = m.vt - 0.08f; yb = m.vt; break;
            case 26: xa = 0.35f; xb = 0.65f; ya = m.vb; yb = m.vb + 0.08f; break;
            default:
                rt::fmt_write(lp, "(a,i5)", {"error - unknown locbar = ", perframe.locbar});
                rt::stop("(horplt)");
        }
        colbar(xa, xb, ya, yb, range.fflo, range.ffhi, qq);
    }
}

void horplt(const float* array, const float* plon, const float* plat, int idm, int jdm, int ii1, int jj1,
            float qlo, float qhi, float qq, int ldash, std::string_view label, float offset, int& nquad,
            bool outln, int lalolb, int lalogr) {
    static const float dummy[1] = {0.0f};
    horplt_mask(array, plon, plat, idm, jdm, ii1, jj1, qlo, qhi, qq, ldash, label, offset, nquad, outln, lalolb,
                lalogr, dummy, false);
}
