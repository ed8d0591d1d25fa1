// One vertical cross-section panel.
#include "xsecij.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "colbar.h"
#include "colors.h"
#include "conrec.h"
#include "contur.h"
#include "mod_xc.h"
#include "ncar.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/units.h"

namespace {

// Palette sizes, refreshed on every call.
rt::Array1<float> cntrs;
// Area identifiers and groups that AREAS hands to shadex.
int iarea[2], igrup[2];
// The last panel drew a colour bar.
bool has_bar = false;

// crlabl(k) as a 4-character text (blank when not given).
std::string label4(std::span<const std::string> crlabl, int k) {
    std::string s;
    if (k >= 1 && std::size_t(k) <= crlabl.size()) s = crlabl[std::size_t(k) - 1];
    s.resize(4, ' ');
    return s;
}

// k written as (i1) or (i2), left-aligned in 4 characters.
std::string number4(int k) {
    std::string s = std::to_string(k);
    s.resize(4, ' ');
    return s;
}

std::string fixed_len(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// Room kept at the frame edge, and between a panel and its colour bar.
constexpr float margin = 0.005f, bar_gap = 0.01f;

// How far the depth labels reach out of the panel: the tick offset and
// four characters at the largest label size.
constexpr float depth_reach = 0.008f + 3.9f * 16.0f / 1024.0f;

// The width of an upright colour bar's box that holds its labels: those
// of the range qlo..qhi at interval qq, and at least five characters at
// the bar's label size, so that most keys of a frame take the same room.
float bar_room(float qlo, float qhi, float qq) {
    const float size = perframe.nperfr < 4 ? 0.9f : (perframe.nperfr == 4 ? 0.7f : 0.4f);
    return std::max(colbar_upright_width(qlo, qhi, qq),
                    (0.015f - 0.27f * 0.03f + 4.9f * ncar::pcloqu_cell(size)) / 0.73f) +
           margin;
}

// The panel and colour bar of one column of a four-panel frame: the depth
// labels on the outer side of the panel, the colour bar (w wide, none
// when 0) on the inner side; the panel takes what is left.
void four_panel_place(bool left, float w, float& vl, float& vr, float& xcbl, float& xcbh) {
    const float c0 = left ? 0.0f : 0.5f, c1 = left ? 0.5f : 1.0f;
    const float gap = w > 0.0f ? bar_gap : 0.0f;
    if (left) {
        vl = c0 + margin + depth_reach;
        xcbh = c1 - margin;
        xcbl = xcbh - w;
        vr = xcbl - gap;
    } else {
        xcbl = c0 + margin;
        xcbh = xcbl + w;
        vl = xcbh + gap;
        vr = c1 - margin - depth_reach;
    }
}

}  // namespace

extern "C" int shadex(float* xcs, float* ycs, int* ncs, int* iai, int* iag, int* ngrups) {
    for (int i = 0; i < *ngrups; ++i)
        if (iag[i] == 1 && iai[i] == 4) ncar::fill_area(*ncs, xcs, ycs);
    return 0;
}

void xsecij(const float* p, int kk, const float* dpbl, const float* dpml, float xlonlat0, float xlonlat1,
            bool plotbl, bool plotml, const float* th, std::string_view ctitle, const float* uv, int iuv,
            int kuv, int ia, int ib, int ja, int jb, float topsec, float depth, std::string_view date,
            int& nquad, int kpalet, int nsecfr, float qqin, float qlin, float qhin, float qqiso,
            std::span<const std::string> crlabl) {
    const int lp = linepr.lp;
    int maxpal = 0;
    colors_no(cntrs, maxpal);

    has_bar = false;
    if (ia == ib && ja == jb) {
        rt::fmt_write(lp, "(' error xsecij  -- ia,ib,ja,jb =',4i4)", {ia, ib, ja, jb});
        return;
    }
    const int m = (ib - ia) + (jb - ja) + 1;
    if (m < 2) {
        rt::fmt_write(lp, "(' error xsecij  -- ia,ib,ja,jb =',4i4)", {ia, ib, ja, jb});
        return;
    }
    const int index = jb > ja ? ja : (ib > ia ? ia : 0);
    const float* uvc = uv + (index - 1);
    const float* thc = th + (index - 1);
    auto P = [p, iuv](int n, int k) { return p[(n - 1) + std::size_t(k - 1) * iuv]; };

    // Panel place, colour-bar box and the next panel counter.
    float xmid = 0.5f, ymid;
    float vl, vr, vb, vt, xcbl, xcbh, ycbl, ycbh;
    if (nsecfr == 4) {
        xmid = 0.5f + 0.24f * static_cast<float>(2 * rt::mod(nquad, 2) - 1);
        ymid = 0.5f * static_cast<float>(1 - nquad / 2) + 0.2101f;
        vb = ymid - 0.21f, vt = ymid + 0.21f;
        four_panel_place(rt::mod(nquad, 2) == 0, 0.0f, vl, vr, xcbl, xcbh);
        ycbl = vb, ycbh = vt;
        nquad = rt::mod(nquad + 1, 4);
    } else if (nsecfr == 2) {
        ymid = 0.5f * static_cast<float>(1 - nquad / 2) + 0.2101f;
        vl = 0.08f, vr = 0.92f, vb = ymid - 0.21f, vt = ymid + 0.21f;
        xcbl = 0.0f, xcbh = 0.07f, ycbl = ymid - 0.21f, ycbh = ymid + 0.21f;
        nquad = rt::mod(nquad + 2, 4);
    } else {
        vl = 0.08f, vr = 0.92f, vb = 0.08f, vt = 0.92f;
        xcbl = 0.0f, xcbh = 0.07f, ycbl = 0.08f, ycbh = 0.92f;
        nquad = 0;
    }
    const float wl = static_cast<float>(ia + ja), wr = static_cast<float>(ib + jb);
    ncar::set(vl, vr, vb, vt, wl, wr, 0.0f, depth, 1);

    // Title.
    std::string text;
    const std::string date30 = fixed_len(std::string(date), 30);
    if (ja == jb || ia == ib) {
        // Zonal (tested first) or meridional: the latitudes or longitudes of
        // the ends with their hemisphere letters.
        const bool zonal = ja == jb;
        rt::fmt_write(lp, "(a,i5,2f9.3)",
                      {zonal ? "xsecij - ja,xla = " : "xsecij - ia,xlo = ", zonal ? ja : ia, xlonlat0, xlonlat1});
        rt::text_flush(lp);
        const char* pos = zonal ? "n" : "e";
        const char* neg = zonal ? "s" : "w";
        const char* c0 = xlonlat0 >= 0.0f ? pos : neg;
        const char* c1 = xlonlat1 >= 0.0f ? pos : neg;
        if (xlonlat0 != xlonlat1)
            text = rt::fmt_string("(f6.2,a1,' - ',f6.2,a1,1x,a30)",
                                  {std::fabs(xlonlat0), c0, std::fabs(xlonlat1), c1, date30});
        else if (zonal)
            text = rt::fmt_string("('zonal sec.',f6.2,a1,1x,a30)", {std::fabs(xlonlat0), c0, date30});
        else
            text = rt::fmt_string("('merid.sec.',f6.2,a1,1x,a30)", {std::fabs(xlonlat0), c0, date30});
    } else {
        text = rt::fmt_string("('(',i2,',',i2,')=>(',i2,',',i2,'), ',a30)", {ia, ja, ib, jb, date30});
    }
    const std::string title = std::string(ctitle) + " " + fixed_len(text, 48);
    rt::fmt_write(lp, "(a,a)", {" cross section: ", title});

    // Contouring grid: positions 1..m by levels 1..kuv.
    ncar::Mapping panel = ncar::getset();
    ncar::set(vl, vr, vb, vt, 1.0f, static_cast<float>(m), 1.0f, static_cast<float>(kuv), 1);

    colopt.ipalet = std::abs(kpalet);
    float qq = contur(uvc, iuv, m, kuv);
    rt::fmt_write(lp, "(a,1p,3e12.4)", {"xsecij - contour    = ", qq, conrng.amn, conrng.amx});

    float qlo = 0, qhi = 0;
    bool constant = false;
    if (qqin != 0.0f) {
        qq = qqin;
        qlo = qlin;
        qhi = qhin;
    } else {
        // A constant field has no interval to halve; one whose halved
        // interval lies within the rounding of its values is constant but
        // for rounding.
        const float c = cntrs(colopt.ipalet);
        constant = !(qq > 0.0f) || !std::isfinite(qq);
        if (!constant) {
            while (std::round((conrng.amx - conrng.amn) / qq) <= 0.5f * c) qq = qq * 0.5f;
            constant = interval_within_rounding(conrng.amn, conrng.amx, qq);
        }
        if (constant) {
            rt::fmt_write(lp, "(a)", {"warning - xsecij: field is constant, no colour fill and no contour lines"});
        } else {
            const float q2 = 2.0f * qq;
            conrng.amx = rt::nint_real(conrng.amx / q2) * q2;
            conrng.amn = rt::nint_real(conrng.amn / q2) * q2;
            qlo = 0.5f * (conrng.amn + conrng.amx) - 0.5f * qq * c;
            qhi = 0.5f * (conrng.amn + conrng.amx) + 0.5f * qq * c;
        }
    }
    // One or two panels a frame: where the bar's labels would reach past
    // its box into the panel, the box is widened and the panel starts
    // after it.
    // Four panels a frame: the panel beside its bar, both in the column.
    const bool bar = !constant && colopt.ipalet > 1;
    has_bar = bar;
    if (nsecfr == 4 && bar) {
        four_panel_place(xmid < 0.5f, bar_room(qlo, qhi, qq), vl, vr, xcbl, xcbh);
        ncar::set(vl, vr, vb, vt, wl, wr, 0.0f, depth, 1);
        panel = ncar::getset();
    } else if (nsecfr != 4 && bar && colbar_upright_width(qlo, qhi, qq) > xcbh - xcbl) {
        xcbh = xcbl + bar_room(qlo, qhi, qq);
        vl = xcbh + bar_gap;
        ncar::set(vl, vr, vb, vt, wl, wr, 0.0f, depth, 1);
        panel = ncar::getset();
    }
    // The title over the panel, at size 1.5 or the largest size that keeps
    // it in its column.
    {
        const float pc = 0.5f * (vl + vr);
        const float room = nsecfr == 4 ? 2.0f * (std::min(pc - (xmid < 0.5f ? 0.0f : 0.5f), (xmid < 0.5f ? 0.5f : 1.0f) - pc) - margin)
                                       : ncar::centred_room(pc, 0.5f);
        const float tsize = ncar::pcloqu_fit(title, -1.5f, room);
        ncar::set(panel);
        ncar::pcloqu(0.5f * static_cast<float>(ia + ib + ja + jb), 1.06f * depth, title, tsize, 0.0f, 0.0f);
        ncar::set(vl, vr, vb, vt, 1.0f, static_cast<float>(m), 1.0f, static_cast<float>(kuv), 1);
    }
    if (!constant) {
        rt::fmt_write(lp, "(a,1p,3e12.4)", {"xsecij - qq,qlo,qhi = ", qq, qlo, qhi});
        rt::text_flush(lp);
        check_levels(qlo, qhi, qq, title);

        conrec(uvc, iuv, m, kuv, qlo, qhi, qq, 1, -1, 0);
        if (colopt.ipalet > 1) {
            colbar(xcbl, xcbh, ycbl, ycbh, qlo, qhi, qq);
            if (kpalet <= 0) {
                // Contour lines over the fill.
                const float cn = cntrs(colopt.ipalet);
                const float qcc = cn > 65.0f ? 5.0f * qq : (cn > 33.0f ? 3.0f * qq : qq);
                const float centre = 0.5f * (qlo + qhi);
                const float half =
                    rt::int_real(std::max(centre - conrng.amn, conrng.amx - centre) / qcc) * qcc;
                rt::fmt_write(lp, "(a,1p,2e12.4)", {"xsecij - amn,amx    = ", conrng.amn, conrng.amx});
                rt::fmt_write(lp, "(a,1p,3e12.4)", {"xsecij - qq,qlo,qhi = ", qcc, centre - half, centre + half});
                colopt.ipalet = label4(crlabl, 1) == "NL  " ? -9 : 0;
                conrec(uvc, iuv, m, kuv, centre - half, centre + half, qcc, 1, -1, 0);
            }
        }
    }

    // Density isolines.
    colopt.ipalet = -2;
    if (qqiso > 0.0f) {
        contur(thc, iuv, m, kuv);
        const float lo = rt::int_real(conrng.amn / qqiso) * qqiso;
        const float hi = (rt::int_real(conrng.amx / qqiso) + 1.0f) * qqiso;
        rt::fmt_write(lp, "(a,1p,3e12.4)", {"xsecij - qq,qlo,qhi = ", qqiso, lo, hi});
        rt::text_flush(lp);
        conrec(thc, iuv, m, kuv, lo, hi, qqiso, 1, -1, 0);
    }

    // Interfaces, mixed and boundary layer; the polygon of the bottom line
    // is left in xwork, ywork for the ground.
    ncar::flush();
    ncar::set_line_width(3.0f);
    ncar::set(panel);
    ncar::flush();
    float* xw = area.xwork;
    float* yw = area.ywork;
    int npts = 0;
    auto append = [&](float x, float y) {
        // Room is kept for the closing line of four points.
        if (npts < Area::nwork - 4) {
            xw[npts] = x;
            yw[npts] = y;
            ++npts;
        }
    };
    auto clampy = [depth](float y) { return std::max(0.0f, std::min(depth, y)); };
    const int klast = kk + 1;
    for (int k = -2; k <= klast; ++k) {
        const float* dep = nullptr;  // d(n) = dep[(n-1)]
        int colour = 1;
        float width = 3.0f;
        std::string lab;
        if (k <= -1) {
            if (!plotbl) continue;
            dep = dpbl;
            colour = 0;
            lab = label4(crlabl, 1);
        } else if (k <= 1) {
            if (!plotml) continue;
            dep = dpml;
            lab = label4(crlabl, 1);
        } else {
            lab = label4(crlabl, k);
            if (k <= kk) {
                if (!(qqiso == 0.0f && kpalet > 0 && lab != "    ")) continue;
            } else if (lab != number4(k)) {
                lab = "BOTT";
            }
            dep = p + std::size_t(k - 1) * iuv;
            if (label4(crlabl, k) == number4(k) || k == klast || label4(crlabl, k) == label4(crlabl, k - 1))
                width = 1.0f;
        }
        rt::fmt_write(lp, "(a,i3,f5.1,2x,a)", {"xsecij - interface: ", k, width, rt::trim_right(lab)});
        ncar::set_line_colour(colour);
        ncar::set_line_width(width);
        ncar::set(panel);
        ncar::flush();

        auto Y = [&](int n) { return depth - dep[n - 1]; };
        const float x1 = static_cast<float>(ia + ja), y1 = Y(1);
        if (y1 > 0.0f) ncar::frstpt(x1, y1);
        npts = 0;
        append(x1, clampy(y1));
        float xo = x1, yo = y1;
        for (int i = ia; i <= ib; ++i)
            for (int j = ja; j <= jb; ++j) {
                const int n = 1 + (i - ia) + (j - ja);
                const float x = static_cast<float>(i + j), y = Y(n);
                const float q = yo != y ? yo / (yo - y) : -1.0f;
                if (q >= 0.0f && q <= 1.0f) {
                    const float xc = xo * (1.0f - q) + x * q;
                    append(xc, 0.0f);
                    if (yo > 0.0f) {
                        ncar::vector(xc, 0.0f);
                    } else {
                        ncar::frstpt(xc, 0.0f);
                        ncar::vector(x, y);
                        append(x, clampy(y));
                    }
                } else if (yo > 0.0f) {
                    if (std::max(yo, y) >= depth)
                        ncar::frstpt(x, y);
                    else
                        ncar::vector(x, y);
                    append(x, clampy(y));
                }
                xo = x;
                yo = y;
            }
        ncar::flush();
        ncar::set_line_colour(1);
        ncar::set_line_width(1.0f);
        ncar::flush();
    }

    // Ground below the bottom line.
    int* const iam = area_map();
    ncar::arinam(iam, Area::lmap);
    const int s = (ib + jb) - (ia + ja) >= 0 ? 1 : -1;
    ncar::aredam(iam, xw, yw, npts, 1, 3 - s, 3 + s);
    if (npts > 0) {
        const float xf = xw[0], yf = yw[0], xl = xw[npts - 1], yl = yw[npts - 1];
        xw[0] = xf, yw[0] = yf;
        xw[1] = xf, yw[1] = -0.001f;
        xw[2] = xl, yw[2] = -0.001f;
        xw[3] = xl, yw[3] = yl;
        ncar::aredam(iam, xw, yw, 4, 1, 3 + s, 3 - s);
    }
    ncar::flush();
    ncar::set_fill_colour(3);
    {
        float r = 0, g = 0, b = 0;
        const int ierr = ncar::inquire_colour_realized(1, 3, r, g, b);
        rt::fmt_write(6, "(a,3f6.3,5x,a,i4,a,i3)", {"colors set to", r, g, b, "(color index", 3, ")   ierr =", ierr});
    }
    ncar::flush();
    ncar::arscam(iam, xw, yw, Area::nwork, iarea, igrup, 2, shadex);

    // Layer labels at 2/7 and 5/7 of the section.
    if (qqiso == 0.0f && kpalet > 0) {
        const float thkmin = 0.02f * depth;
        const float fa = static_cast<float>(ia), fb = static_cast<float>(ib);
        const float ga = static_cast<float>(ja), gb = static_cast<float>(jb);
        for (int i = ia; i <= ib; ++i)
            for (int j = ja; j <= jb; ++j) {
                const float fi = static_cast<float>(i), fj = static_cast<float>(j);
                const bool at = (std::fabs(fi - (5.0f * fb + 2.0f * fa) / 7.0f) < 0.5f &&
                                 std::fabs(fj - (5.0f * gb + 2.0f * ga) / 7.0f) < 0.5f) ||
                                (std::fabs(fi - (5.0f * fa + 2.0f * fb) / 7.0f) < 0.5f &&
                                 std::fabs(fj - (5.0f * ga + 2.0f * gb) / 7.0f) < 0.5f);
                if (!at) continue;
                const int n = 1 + (i - ia) + (j - ja);
                for (int k = 2; k <= kk; ++k) {
                    const std::string lab = label4(crlabl, k);
                    if (lab == "    ") continue;
                    const float pt = P(n, k), pb = P(n, k + 1);
                    if (pb > thkmin && pt < depth - thkmin && pb - pt >= thkmin)
                        ncar::pcloqu(fi + fj, depth - 0.5f * (std::max(pt, 0.0f) + std::min(pb, depth)), rt::trim_right(lab),
                                     -0.5f, 0.0f, 0.0f);
                }
            }
    }

    // Perimeter with one minor tick per section point, up to 100.
    const int mnrx = (m - 1) / ((m - 1 + 99) / 100);
    ncar::perim(1, mnrx, 1, 1);
    ncar::flush();
    ncar::set(panel);

    // Depth axis.
    const float xtick = (panel.wr - panel.wl) * 0.008f / (panel.vr - panel.vl);
    const float hm = 0.5f * (topsec + depth);
    int intvl1 = 1;
    if (hm > 0.0f && std::isfinite(hm)) {
        const float lg = std::log10(hm);
        const float intvl = std::pow(10.0f, std::trunc(lg));
        const float factor = std::pow(2.0f, std::trunc(3.0f * std::fmod(lg, 1.0f)) - 1.0f);
        const double step = std::trunc(static_cast<double>(intvl * factor));
        // At least 1, so that a shallow section ends its labels.
        intvl1 = static_cast<int>(std::clamp(step, 1.0, 10000.0));
    }
    const float tdepth = topsec + depth;
    int ilab;
    float size;
    if (tdepth >= 1000.0f)
        ilab = 1, size = 1.0f;
    else if (tdepth >= 100.0f)
        ilab = 2, size = 1.0f;
    else if (tdepth >= 10.0f)
        ilab = 3, size = 1.5f;
    else
        ilab = 4, size = 1.5f;
    rt::fmt_write(lp, "(a,f7.1,i3,f6.2)", {"xsecij - tdepth,ilab,size =", tdepth, ilab, size});
    const int itop = rt::int_convertible(topsec) ? rt::nint(topsec) : 0;
    for (int z = topsec == 0.0f ? intvl1 : 0; z <= 9999; z += intvl1) {
        const float y = depth - static_cast<float>(z);
        if (!(y > 1.0f)) continue;
        const std::string lab = rt::fmt_string("(i4)", {itop + z}).substr(std::size_t(ilab - 1));
        if (xmid < 0.5f)
            ncar::pcloqu(panel.wl - xtick * size, y, lab, -size, 0.0f, 1.0f);
        else
            ncar::pcloqu(panel.wr + xtick * size, y, lab, -size, 0.0f, -1.0f);
        ncar::frstpt(panel.wl, y);
        ncar::vector(panel.wl + xtick, y);
        ncar::frstpt(panel.wr, y);
        ncar::vector(panel.wr - xtick, y);
    }
    ncar::flush();
}

bool xsecij_has_bar() { return has_bar; }
