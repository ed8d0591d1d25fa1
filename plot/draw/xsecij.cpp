// One vertical cross-section panel.
#include "xsecij.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "colbar.h"
#include "colors.h"
#include "conrec.h"
#include "contur.h"
#include "frame_layout.h"
#include "label_mask.h"
#include "linepr.h"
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
    const float size = bar_label_size(perframe.nperfr);
    return std::max(colbar_least_side(qlo, qhi, qq, false, 0.0f),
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

// Where a panel and its colour bar stand, shared by the phases.
struct Place {
    float xmid = 0.5f;                             // the column's centre with four panels a frame
    float vl = 0, vr = 0, vb = 0, vt = 0;          // the panel's viewport
    float xcbl = 0, xcbh = 0, ycbl = 0, ycbh = 0;  // the colour bar's box
    float wl = 0, wr = 0;                          // the panel's window across
    int m = 0;                                     // positions along the section
};

// The field's interval and range; a constant field has neither fill nor lines.
struct Interval {
    float qq = 0, qlo = 0, qhi = 0;
    bool constant = false;
};

// The depth window of the panel, ia+ja..ib+jb across, 0..depth up.
void set_depth_window(const SectionPanel& s, const Place& pl) {
    ncar::set(pl.vl, pl.vr, pl.vb, pl.vt, pl.wl, pl.wr, 0.0f, s.depth, 1);
}

// The contouring grid of the panel: positions 1..m by levels 1..kuv.
void set_level_window(const SectionPanel& s, const Place& pl) {
    ncar::set(pl.vl, pl.vr, pl.vb, pl.vt, 1.0f, static_cast<float>(pl.m), 1.0f, static_cast<float>(s.kuv), 1);
}

// Panel place, colour-bar box and the next panel counter.
Place panel_place(const SectionPanel& s, int m, int& nquad) {
    Place pl;
    pl.m = m;
    if (s.nsecfr == 4) {
        pl.xmid = 0.5f + 0.24f * static_cast<float>(2 * rt::mod(nquad, 2) - 1);
        const float ymid = 0.5f * static_cast<float>(1 - nquad / 2) + 0.2101f;
        pl.vb = ymid - 0.21f, pl.vt = ymid + 0.21f;
        four_panel_place(rt::mod(nquad, 2) == 0, 0.0f, pl.vl, pl.vr, pl.xcbl, pl.xcbh);
        pl.ycbl = pl.vb, pl.ycbh = pl.vt;
        nquad = rt::mod(nquad + 1, 4);
    } else if (s.nsecfr == 2) {
        const float ymid = 0.5f * static_cast<float>(1 - nquad / 2) + 0.2101f;
        pl.vl = 0.08f, pl.vr = 0.92f, pl.vb = ymid - 0.21f, pl.vt = ymid + 0.21f;
        pl.xcbl = 0.0f, pl.xcbh = 0.07f, pl.ycbl = ymid - 0.21f, pl.ycbh = ymid + 0.21f;
        nquad = rt::mod(nquad + 2, 4);
    } else {
        pl.vl = 0.08f, pl.vr = 0.92f, pl.vb = 0.08f, pl.vt = 0.92f;
        pl.xcbl = 0.0f, pl.xcbh = 0.07f, pl.ycbl = 0.08f, pl.ycbh = 0.92f;
        nquad = 0;
    }
    pl.wl = static_cast<float>(s.ia + s.ja);
    pl.wr = static_cast<float>(s.ib + s.jb);
    return pl;
}

// The panel's title: the field name, where the section lies and the date;
// its echo lines on the log.
std::string panel_title(const SectionPanel& s, int lp) {
    std::string text;
    const std::string date30 = fixed_len(std::string(s.date), 30);
    if (s.ja == s.jb || s.ia == s.ib) {
        // Zonal (tested first) or meridional: the latitudes or longitudes of
        // the ends with their hemisphere letters.
        const bool zonal = s.ja == s.jb;
        const float x0 = s.xlonlat0, x1 = s.xlonlat1;
        rt::fmt_write(lp, "(a,i5,2f9.3)", {zonal ? "xsecij - ja,xla = " : "xsecij - ia,xlo = ", zonal ? s.ja : s.ia, x0, x1});
        rt::text_flush(lp);
        const char* pos = zonal ? "n" : "e";
        const char* neg = zonal ? "s" : "w";
        const char* c0 = x0 >= 0.0f ? pos : neg;
        const char* c1 = x1 >= 0.0f ? pos : neg;
        if (x0 != x1)
            text = rt::fmt_string("(f6.2,a1,' - ',f6.2,a1,1x,a30)", {std::fabs(x0), c0, std::fabs(x1), c1, date30});
        else if (zonal)
            text = rt::fmt_string("('zonal sec.',f6.2,a1,1x,a30)", {std::fabs(x0), c0, date30});
        else
            text = rt::fmt_string("('merid.sec.',f6.2,a1,1x,a30)", {std::fabs(x0), c0, date30});
    } else {
        text = rt::fmt_string("('(',i2,',',i2,')=>(',i2,',',i2,'), ',a30)", {s.ia, s.ja, s.ib, s.jb, date30});
    }
    const std::string title = std::string(s.ctitle) + " " + fixed_len(text, 48);
    rt::fmt_write(lp, "(a,a)", {" cross section: ", title});
    return title;
}

// The automatic interval: contur's interval qq (> 0) halved until the
// palette's c colours span the range amn..amx.
float halved_interval(float qq, float amn, float amx, float c) {
    while (std::round((amx - amn) / qq) <= 0.5f * c) qq = qq * 0.5f;
    return qq;
}

// The section levels carry a layer's constant value within two steps of
// 32-bit reals either way (the transform rounds in both directions), so
// each value of a constant field's anomaly, a column less its mean, lies
// within four steps of 0: a range of up to eight steps at the largest
// magnitude (reach) of the values the anomaly was taken from is rounding
// noise. Layers a few steps apart leave more.
bool anomaly_within_rounding(float amn, float amx, float reach) {
    const float step = std::nextafter(reach, INFINITY) - reach;
    return !(amx - amn > 8.0f * step);
}

// The field's interval and range: the deck's, or the automatic interval
// halved until the palette's colours span the field, its range rounded to
// twice the interval, for the colours of palette |kpalet|.
Interval field_interval(const SectionPanel& s, const float* uvc, int m, int lp) {
    Interval in;
    in.qq = contur(uvc, s.iuv, m, s.kuv, s.qqin);
    rt::fmt_write(lp, "(a,1p,3e12.4)", {"xsecij - contour    = ", in.qq, conrng.amn, conrng.amx});
    // A constant field has no interval to halve; one whose halved
    // interval lies within the rounding of its values is constant but for
    // rounding.
    const float c = cntrs(std::abs(s.kpalet));
    const bool has_interval = in.qq > 0.0f && std::isfinite(in.qq);
    if (has_interval) in.qq = halved_interval(in.qq, conrng.amn, conrng.amx, c);
    // An anomaly whose range lies within the rounding of the values it was
    // taken from is the noise that the column means of a constant field
    // leave: constant at any interval.
    const bool noise = s.reach > 0.0f && anomaly_within_rounding(conrng.amn, conrng.amx, s.reach);
    if (s.qqin != 0.0f && !noise) {
        in.qq = s.qqin;
        in.qlo = s.qlin;
        in.qhi = s.qhin;
        return in;
    }
    in.constant = !has_interval || noise || interval_within_rounding(conrng.amn, conrng.amx, in.qq);
    if (!in.constant) {
        const float q2 = 2.0f * in.qq;
        const float amx = rt::nint_real(conrng.amx / q2) * q2, amn = rt::nint_real(conrng.amn / q2) * q2;
        in.qlo = 0.5f * (amn + amx) - 0.5f * in.qq * c;
        in.qhi = 0.5f * (amn + amx) + 0.5f * in.qq * c;
        // The palette's levels reach past the field's range: past a power
        // of two, where the steps of 32-bit reals double, they may fall
        // together too.
        in.constant = interval_within_rounding(in.qlo, in.qhi, in.qq);
        if (!in.constant) conrng.amx = amx, conrng.amn = amn;
    }
    if (in.constant) {
        rt::fmt_write(lp, "(a)", {"warning - xsecij: field is constant, no colour fill and no contour lines"});
        in.qlo = in.qhi = 0.0f;
    }
    return in;
}

// Room for the colour bar: one or two panels a frame, where the bar's
// labels would reach past its box into the panel, the box is widened and
// the panel starts after it; four panels a frame, the panel beside its
// bar, both in the column. True when the panel moved.
bool bar_place(const SectionPanel& s, const Interval& in, Place& pl) {
    if (s.nsecfr == 4) {
        four_panel_place(pl.xmid < 0.5f, bar_room(in.qlo, in.qhi, in.qq), pl.vl, pl.vr, pl.xcbl, pl.xcbh);
        return true;
    }
    if (colbar_least_side(in.qlo, in.qhi, in.qq, false, 0.0f) > pl.xcbh - pl.xcbl) {
        pl.xcbh = pl.xcbl + bar_room(in.qlo, in.qhi, in.qq);
        pl.vl = pl.xcbh + bar_gap;
        return true;
    }
    return false;
}

// The title over the panel, at size 1.5 or the largest size that keeps
// it in its column; where that is below the least legible size, the field
// name is cut (after its last word that fits) so that the title fits at
// that size, the section's place and date whole.
void draw_title(const SectionPanel& s, const Place& pl, const ncar::Mapping& panel, const std::string& title) {
    const float pc = 0.5f * (pl.vl + pl.vr);
    const bool left = pl.xmid < 0.5f;
    const float room = s.nsecfr == 4 ? 2.0f * (std::min(pc - (left ? 0.0f : 0.5f), (left ? 0.5f : 1.0f) - pc) - margin)
                                     : ncar::centred_room(pc, 0.5f);
    std::string drawn = title;
    float tsize = ncar::pcloqu_fit(title, -1.5f, room);
    const std::size_t name = std::min(s.ctitle.size(), title.size());
    const std::size_t fits = std::size_t(std::max(0.0f, room / ncar::pcloqu_cell(legible_size)));
    const std::size_t rest = title.size() - name;  // the blank, the place and the date
    if (std::fabs(tsize) < legible_size && fits > rest) {
        // At the end of a word where the part that fits holds one.
        std::string_view kept = std::string_view(title).substr(0, std::min(name, fits - rest));
        if (kept.size() < name && title[kept.size()] != ' ' && kept.find_last_of(' ') != std::string_view::npos)
            kept = kept.substr(0, kept.find_last_of(' '));
        drawn = std::string(rt::trim_right(kept)) + title.substr(name);
        tsize = -std::max(std::fabs(ncar::pcloqu_fit(drawn, -1.5f, room)), legible_size);
    }
    ncar::set(panel);
    ncar::pcloqu(0.5f * static_cast<float>(s.ia + s.ib + s.ja + s.jb), 1.06f * s.depth, drawn, tsize, 0.0f, 0.0f);
    set_level_window(s, pl);
}

// The fill, its colour bar and, for a negative palette, contour lines over
// the fill.
void draw_field(const SectionPanel& s, const Place& pl, const Interval& in, const float* uvc,
                const std::string& title, int lp) {
    const int m = pl.m;
    rt::fmt_write(lp, "(a,1p,3e12.4)", {"xsecij - qq,qlo,qhi = ", in.qq, in.qlo, in.qhi});
    rt::text_flush(lp);
    // The lines over the fill, at a multiple of the interval, pass too.
    check_field_levels(uvc, s.iuv, m, s.kuv, in.qlo, in.qhi, in.qq, title);

    const int ipalet = std::abs(s.kpalet);
    conrec(uvc, s.iuv, m, s.kuv, in.qlo, in.qhi, in.qq, 1, -1, 0, ipalet);
    if (ipalet <= 1) return;
    BarRecord bar;  // its labels' room: the bar's own
    colbar(pl.xcbl, pl.xcbh, pl.ycbl, pl.ycbh, in.qlo, in.qhi, in.qq, ipalet, bar);
    if (s.kpalet > 0) return;
    // Contour lines over the fill.
    const float cn = cntrs(ipalet);
    const float qcc = cn > 65.0f ? 5.0f * in.qq : (cn > 33.0f ? 3.0f * in.qq : in.qq);
    const float centre = 0.5f * (in.qlo + in.qhi);
    const float half = rt::int_real(std::max(centre - conrng.amn, conrng.amx - centre) / qcc) * qcc;
    rt::fmt_write(lp, "(a,1p,2e12.4)", {"xsecij - amn,amx    = ", conrng.amn, conrng.amx});
    rt::fmt_write(lp, "(a,1p,3e12.4)", {"xsecij - qq,qlo,qhi = ", qcc, centre - half, centre + half});
    conrec(uvc, s.iuv, m, s.kuv, centre - half, centre + half, qcc, 1, -1, 0, label4(s.crlabl, 1) == "NL  " ? -9 : 0,
           label_mask::label_map());
}

// Density isolines.
void draw_isolines(const SectionPanel& s, const float* thc, int m, int lp) {
    if (!(s.qqiso > 0.0f)) return;
    contur(thc, s.iuv, m, s.kuv, s.qqiso);
    const float lo = rt::int_real(conrng.amn / s.qqiso) * s.qqiso;
    const float hi = (rt::int_real(conrng.amx / s.qqiso) + 1.0f) * s.qqiso;
    rt::fmt_write(lp, "(a,1p,3e12.4)", {"xsecij - qq,qlo,qhi = ", s.qqiso, lo, hi});
    rt::text_flush(lp);
    check_field_levels(thc, s.iuv, m, s.kuv, lo, hi, s.qqiso, "");
    conrec(thc, s.iuv, m, s.kuv, lo, hi, s.qqiso, 1, -1, 0, -2, label_mask::label_map());
}

// The polygon of a line drawn along the section, kept in xwork, ywork.
struct Outline {
    float* xw = work_area().xwork;
    float* yw = work_area().ywork;
    int npts = 0;
    void append(float x, float y) {
        // Room is kept for the closing line of four points.
        if (npts < Area::nwork - 4) {
            xw[npts] = x;
            yw[npts] = y;
            ++npts;
        }
    }
};

// One line along the section at the depths dep(n) = dep[n-1], cut at the
// panel's top, broken at the contour labels; its points (clamped to the
// panel) in o.
void section_line(const SectionPanel& s, const float* dep, Outline& o) {
    label_mask::Pen pen;
    const float depth = s.depth;
    auto clampy = [depth](float y) { return std::max(0.0f, std::min(depth, y)); };
    auto Y = [&](int n) { return depth - dep[n - 1]; };
    const float x1 = static_cast<float>(s.ia + s.ja), y1 = Y(1);
    if (y1 > 0.0f) pen.move(x1, y1);
    o.npts = 0;
    o.append(x1, clampy(y1));
    float xo = x1, yo = y1;
    for (int i = s.ia; i <= s.ib; ++i)
        for (int j = s.ja; j <= s.jb; ++j) {
            const int n = 1 + (i - s.ia) + (j - s.ja);
            const float x = static_cast<float>(i + j), y = Y(n);
            const float q = yo != y ? yo / (yo - y) : -1.0f;
            if (q >= 0.0f && q <= 1.0f) {
                const float xc = xo * (1.0f - q) + x * q;
                o.append(xc, 0.0f);
                if (yo > 0.0f) {
                    pen.draw(xc, 0.0f);
                } else {
                    pen.move(xc, 0.0f);
                    pen.draw(x, y);
                    o.append(x, clampy(y));
                }
            } else if (yo > 0.0f) {
                if (std::max(yo, y) >= depth)
                    pen.move(x, y);
                else
                    pen.draw(x, y);
                o.append(x, clampy(y));
            }
            xo = x;
            yo = y;
        }
    pen.end();
}

// Interfaces, mixed and boundary layer; the polygon of the bottom line is
// left in the outline for the ground.
Outline draw_interfaces(const SectionPanel& s, const ncar::Mapping& panel, int lp) {
    ncar::flush();
    ncar::set_line_width(3.0f);
    ncar::set(panel);
    ncar::flush();
    Outline o;
    const int klast = s.kk + 1;
    for (int k = -2; k <= klast; ++k) {
        const float* dep = nullptr;
        int colour = 1;
        float width = 3.0f;
        std::string lab;
        if (k <= -1) {
            if (!s.plotbl) continue;
            dep = s.dpbl;
            colour = 0;
            lab = label4(s.crlabl, 1);
        } else if (k <= 1) {
            if (!s.plotml) continue;
            dep = s.dpml;
            lab = label4(s.crlabl, 1);
        } else {
            lab = label4(s.crlabl, k);
            if (k <= s.kk) {
                if (!(s.qqiso == 0.0f && s.kpalet > 0 && lab != "    ")) continue;
            } else if (lab != number4(k)) {
                lab = "BOTT";
            }
            dep = s.p + std::size_t(k - 1) * s.iuv;
            if (label4(s.crlabl, k) == number4(k) || k == klast || label4(s.crlabl, k) == label4(s.crlabl, k - 1))
                width = 1.0f;
        }
        rt::fmt_write(lp, "(a,i3,f5.1,2x,a)", {"xsecij - interface: ", k, width, rt::trim_right(lab)});
        ncar::set_line_colour(colour);
        ncar::set_line_width(width);
        ncar::set(panel);
        ncar::flush();
        section_line(s, dep, o);
        ncar::flush();
        ncar::set_line_colour(1);
        ncar::set_line_width(1.0f);
        ncar::flush();
    }
    return o;
}

// Ground below the bottom line.
void fill_ground(const SectionPanel& s, Outline& o) {
    float* const xw = o.xw;
    float* const yw = o.yw;
    const int npts = o.npts;
    int* const iam = area_map();
    ncar::arinam(iam, Area::lmap);
    const int sg = (s.ib + s.jb) - (s.ia + s.ja) >= 0 ? 1 : -1;
    ncar::aredam(iam, xw, yw, npts, 1, 3 - sg, 3 + sg);
    if (npts > 0) {
        const float xf = xw[0], yf = yw[0], xl = xw[npts - 1], yl = yw[npts - 1];
        xw[0] = xf, yw[0] = yf;
        xw[1] = xf, yw[1] = -0.001f;
        xw[2] = xl, yw[2] = -0.001f;
        xw[3] = xl, yw[3] = yl;
        ncar::aredam(iam, xw, yw, 4, 1, 3 + sg, 3 - sg);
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
}

// Layer labels at 2/7 and 5/7 of the section.
void draw_layer_labels(const SectionPanel& s) {
    if (!(s.qqiso == 0.0f && s.kpalet > 0)) return;
    const float depth = s.depth;
    auto P = [&s](int n, int k) { return s.p[(n - 1) + std::size_t(k - 1) * s.iuv]; };
    const float thkmin = 0.02f * depth;
    const float fa = static_cast<float>(s.ia), fb = static_cast<float>(s.ib);
    const float ga = static_cast<float>(s.ja), gb = static_cast<float>(s.jb);
    for (int i = s.ia; i <= s.ib; ++i)
        for (int j = s.ja; j <= s.jb; ++j) {
            const float fi = static_cast<float>(i), fj = static_cast<float>(j);
            const bool at = (std::fabs(fi - (5.0f * fb + 2.0f * fa) / 7.0f) < 0.5f &&
                             std::fabs(fj - (5.0f * gb + 2.0f * ga) / 7.0f) < 0.5f) ||
                            (std::fabs(fi - (5.0f * fa + 2.0f * fb) / 7.0f) < 0.5f &&
                             std::fabs(fj - (5.0f * ga + 2.0f * gb) / 7.0f) < 0.5f);
            if (!at) continue;
            const int n = 1 + (i - s.ia) + (j - s.ja);
            for (int k = 2; k <= s.kk; ++k) {
                const std::string lab = label4(s.crlabl, k);
                if (lab == "    ") continue;
                const float pt = P(n, k), pb = P(n, k + 1);
                if (pb > thkmin && pt < depth - thkmin && pb - pt >= thkmin)
                    ncar::pcloqu(fi + fj, depth - 0.5f * (std::max(pt, 0.0f) + std::min(pb, depth)), rt::trim_right(lab),
                                 -0.5f, 0.0f, 0.0f);
            }
        }
}

// Depth axis: labels on the outer side, ticks on both edges.
void depth_axis(const SectionPanel& s, const Place& pl, const ncar::Mapping& panel, int lp) {
    const float topsec = s.topsec, depth = s.depth;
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
        if (pl.xmid < 0.5f)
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

}  // namespace

extern "C" int shadex(float* xcs, float* ycs, int* ncs, int* iai, int* iag, int* ngrups) {
    for (int i = 0; i < *ngrups; ++i)
        if (iag[i] == 1 && iai[i] == 4) ncar::fill_area(*ncs, xcs, ycs);
    return 0;
}

void xsecij(const SectionPanel& s, int& nquad) {
    const int lp = linepr.lp;
    int maxpal = 0;
    colors_no(cntrs, maxpal);

    has_bar = false;
    const int m = (s.ib - s.ia) + (s.jb - s.ja) + 1;
    if ((s.ia == s.ib && s.ja == s.jb) || m < 2) {
        rt::fmt_write(lp, "(' error xsecij  -- ia,ib,ja,jb =',4i4)", {s.ia, s.ib, s.ja, s.jb});
        return;
    }
    const int index = s.jb > s.ja ? s.ja : (s.ib > s.ia ? s.ia : 0);
    const float* uvc = s.uv + (index - 1);
    const float* thc = s.th + (index - 1);

    Place pl = panel_place(s, m, nquad);
    set_depth_window(s, pl);
    const std::string title = panel_title(s, lp);
    ncar::Mapping panel = ncar::getset();
    set_level_window(s, pl);

    const Interval in = field_interval(s, uvc, m, lp);
    has_bar = !in.constant && std::abs(s.kpalet) > 1;
    if (has_bar && bar_place(s, in, pl)) {
        set_depth_window(s, pl);
        panel = ncar::getset();
    }
    draw_title(s, pl, panel, title);
    label_mask::begin();
    if (!in.constant) draw_field(s, pl, in, uvc, title, lp);
    draw_isolines(s, thc, m, lp);
    label_mask::take_boxes();

    Outline ground = draw_interfaces(s, panel, lp);
    fill_ground(s, ground);
    draw_layer_labels(s);

    // Perimeter with one minor tick per section point, up to 100.
    const int mnrx = (m - 1) / ((m - 1 + 99) / 100);
    ncar::perim(1, mnrx, 1, 1);
    ncar::flush();
    ncar::set(panel);
    depth_axis(s, pl, panel, lp);
}

bool xsecij_has_bar() { return has_bar; }
