// The cross-section phase shared by the archive plot programs.
#include "sections.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "archive_maps.h"
#include "blkin.h"
#include "fram.h"
#include "frames/array_roles.h"
#include "grdtrns.h"
#include "horplt.h"
#include "mod_plot.h"
#include "ncar.h"
#include "psmoo.h"
#include "rt/array.h"
#include "rt/chars.h"
#include "rt/env_files.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"
#include "ssort.h"
#include "xsecij.h"

namespace sections {

using namespace mod_plot;
using rt::flag;

// The deck names are blank-padded to six characters, the width of the a6 field in the blkinr echo.
// The initialisers follow the member order of Kind, so a text moved here changes which line is
// read or printed. The leading true is fixed_i: i is held and j runs along the section.
const Kind at_i{true,
                "noisec",
                "isec  ",
                "i1st  ",
                "iend  ",
                "(' skip section at  i =',i4,' (all land)')",
                "(' skip section at  i =',i4,' (all land)')",
                "(' next section at  i,lon=',i5,f10.2)",
                "(' next section at  i,lon=',i5,f10.2,' to i,lon=',i5,f10.2)"};
// The two skip texts differ by a blank before the equals sign, the straight one having "j=" and
// the diagonal one "j =". Merging them would change the log.
const Kind at_j{false,
                "nojsec",
                "jsec  ",
                "j1st  ",
                "jend  ",
                "(' skip section at  j=',i4,' (all land)')",
                "(' skip section at  j =',i4,' (all land)')",
                "(' next section at  j,lat=',i5,f10.2)",
                "(' next section at  j,lat=',i5,f10.2,' to j,lat=',i5,f10.2)"};

// ------------------------------------------------------------ set-up

namespace {

// The echo format of a real deck line with its unit text.
std::string unit_format(std::string_view unit) {
    // The unit lands inside a double-quoted literal of the format, so a quote within it has to
    // arrive doubled, as tracer_format sends it.
    return "(\"blkinr: \",a6,\" =\",f11.4,\"" + std::string(unit) + "\")";
}

// A tracer line's echo: its units without trailing blanks (a quote inside
// doubled), then one blank when the program writes one.
std::string tracer_format(const std::string& units, bool blank) {
    std::string u;
    for (char c : rt::trim_right(units)) {
        u += c;
        if (c == '"') u += c;
    }
    return unit_format(blank ? u + " " : u);
}

// A deck value in whole metres (halves away from zero).
float whole_metres(float x, const char* name) {
    // The test has to come before nint, which has no integer to return for a value out of range.
    // The result is a whole number but stays a float, for the depth arithmetic.
    if (!rt::int_convertible(x)) rt::free_stop(6, {"error - " + std::string(name) + " must be a number of metres"});
    return static_cast<float>(rt::nint(x));
}

// A deck line that holds either an optional field's interval (then its
// centre line and the next field's interval line follow) or, in its place,
// the next field's interval: the optional field is then off.
void optional_interval(Field& opt, std::string_view opt_name, const std::string& opt_fmt, Field& next,
                       std::string_view next_name, const std::string& next_fmt) {
    float value = 0;
    int which = 0;
    // One deck line is read here under either of two names, and which tells the name that was
    // found: 1 for the first, 2 for the second.
    blkinr2(value, which, opt_name, opt_fmt, next_name, next_fmt);
    if (which == 1) {
        opt.qq = value;
        blkinr(opt.qc, "center", opt_fmt);
        blkinr(next.qq, next_name, next_fmt);
    } else {
        // A negative interval is the mark of a field that is off: sections_of_kind passes over it.
        // An interval of 0 is still drawn, so 0 cannot be used here.
        opt.qq = -1.0f;
        opt.qc = 0.0f;
        next.qq = value;
    }
}

std::string cross_label_value() { return rt::env_file("CROSS_LABEL"); }

}  // namespace

// An empty CROSS_LABEL still lets the sections be drawn, with layer numbers as labels. The exact
// text NONE switches them off.
bool drawn(bool single_layer) { return !single_layer && cross_label_value() != "NONE"; }

std::string cross_label(bool single_layer, int& nquad, int& ncount) {
    // A frame still holding map panels is finished first, so that the sections start on a new one.
    // This must stay ahead of close_graphics below, or those panels would miss their frame.
    if (nquad > 0) fram(ncount);
    nquad = 0;
    std::string crflnm = cross_label_value();
    if (single_layer || crflnm == "NONE") {
        // Graphics are closed before the normal end: a failure to write the
        // output at the close is then an error stop of its own.
        rt::close_graphics();
        rt::stop_success("(normal: no cross-sections)");
    }
    return crflnm;
}

std::vector<std::string> layer_labels(const Form& form, const std::string& crflnm, int kk_) {
    if (crflnm.empty()) return number_labels(kk_);
    // Where the form does not know CONTOUR_NL, the same text falls through and is taken as the
    // name of a label file.
    if (form.contour_nl && crflnm == "CONTOUR_NL") {
        // At least one entry is made, so that writing l[0] is valid even with kk_ at 0. The other
        // layers get blank labels.
        std::vector<std::string> l(std::size_t(std::max(kk_, 1)), "    ");
        l[0] = "NL  ";
        return l;
    }
    return file_labels(crflnm, kk_);
}

std::vector<Field> section_fields(const Form& form, bool baclin, const std::string* ctrc_name) {
    // The index of the first tracer is also the number of fields before it. With k.e. and two
    // tracers that is 7 + 2 = 9 entries; without tracers the fixed fields remain. ctrc_name is
    // read from index 1.
    std::vector<Field> f(tracer_field(form, 1) + std::size_t(ntracr));
    f[0].name = baclin ? "u-bcl.vel." : "u-velocity";
    f[1].name = baclin ? "v-bcl.vel." : "v-velocity";
    f[2].name = "w-velocity";
    f[3].name = "temperature";
    f[4].name = "salinity";
    f[5].name = "density";
    if (form.ke) f[6].name = "k.e./mass";
    for (int t = 1; t <= ntracr; ++t) f[tracer_field(form, t)].name = ctrc_name[t];
    return f;
}

// Tracers count from 1 and the fields from 0, so the first tracer lands at 6, right behind
// density, or at 7 when k.e. holds 6. Naming, deck reading and sources all go through this
// function and so agree on the order.
std::size_t tracer_field(const Form& form, int t) { return std::size_t((form.ke ? 6 : 5) + t); }

// Reads the section deck strictly in the order of its lines; moving a read would make it meet
// another line's name. Optional lines are recognised by name through which. The returned mxlflg is
// meant for layer_lines, which turns it into the mixed-layer and boundary-layer switches.
int read_deck(const Form& form, Setup& s, std::vector<Field>& f, const std::string* ctrc_units) {
    const std::string fm = unit_format(" m"), fstep = unit_format(form.vstep_unit), fsig = unit_format(" sig");
    const std::string fcms = unit_format(" cm/s"), fdeg = unit_format(" deg"), fpsu = unit_format(" psu");
    float value = 0;
    int which = 0;
    blkinr2(value, which, "topsec", fm, "depth ", fm);
    if (which == 1) {
        s.topsec = whole_metres(value, "topsec");
        blkinr(value, "depth ", fm);
        // After a topsec line the depth line gives the bottom of the panel, while s.depth holds
        // its height: topsec 100 and depth 600 leave 500. Without topsec the two are the same.
        s.depth = whole_metres(value - s.topsec, "depth");
    } else {
        s.topsec = 0.0f;
        s.depth = whole_metres(value, "depth");
    }
    if (s.depth <= 0.0f)
        rt::free_stop(6, {"error - the sections need a positive depth below topsec, depth =", s.depth});
    // tthovr (may be left out), vscale (may be left out, where the
    // program has it), vstep.
    s.tthovr = 0.0f;
    s.vscale = 1.0f;
    if (form.vscale) {
        blkinr3(value, which, "tthovr", fsig, "vscale", fstep, "vstep ", fstep);
    } else {
        blkinr2(value, which, "tthovr", fsig, "vstep ", fstep);
        // From here which means 1 for tthovr, 2 for vscale and 3 for vstep, as the three-name read
        // gives it. The two-name read reports vstep as 2, hence the change.
        if (which == 2) which = 3;
    }
    if (which == 1) {
        s.tthovr = value;
        if (form.vscale) {
            blkinr2(value, which, "vscale", fstep, "vstep ", fstep);
            // This read starts at vscale, so its 1 and 2 are moved up to the 2 and 3 used below.
            which += 1;
        } else {
            blkinr(value, "vstep ", fstep);
            which = 3;
        }
    }
    if (which == 2) {
        s.vscale = value;
        blkinr(value, "vstep ", fstep);
    }
    // Whichever optional lines were present, value now holds the vstep line.
    s.vstep = value;
    blkinr(f[0].qq, "velqq ", fcms);
    // A second velqq line gives v an interval of its own, and both components are drawn. If the
    // centre follows at once, plotnv is set and v is switched off until draw_sections hands it the
    // interval of u before the j-sections. Both components share one centre.
    blkinr2(value, which, "velqq ", fcms, "center", fcms);
    if (which == 1) {
        f[1].qq = value;
        s.plotnv = false;
        blkinr(f[0].qc, "center", fcms);
    } else {
        s.plotnv = true;
        f[1].qq = -1.0f;
        f[0].qc = value;
    }
    f[1].qc = f[0].qc;
    // The wvelqq line may be missing, in which case the line just read was already temqq. The call
    // leaves both intervals set, so only the centre of the temperature is still to be read.
    optional_interval(f[2], "wvelqq", fcms, f[3], "temqq ", fdeg);
    blkinr(f[3].qc, "center", fdeg);
    blkinr(f[4].qq, "salqq ", fpsu);
    blkinr(f[4].qc, "center", fpsu);
    if (form.ke)
        optional_interval(f[6], "keqq  ", unit_format(" cm^2/s^2"), f[5], "tthqq ", fsig);
    else
        blkinr(f[5].qq, "tthqq ", fsig);
    blkinr(f[5].qc, "center", fsig);
    for (int t = 1; t <= ntracr; ++t) {
        const std::string cline = tracer_format(ctrc_units[t], form.tracer_blank);
        Field& fd = f[tracer_field(form, t)];
        blkinr(fd.qq, "trcqq ", cline);
        blkinr(fd.qc, "center", cline);
    }
    int mxlflg = 0;
    blkini(mxlflg, "mxlflg");
    int ivalue = 0;
    // Stands when the form has no nsecfr line or the deck leaves it out.
    s.nsecfr = 2;
    if (form.nsecfr) {
        blkini2(ivalue, which, "nsecfr", "kpalet");
        if (which == 1) {
            s.nsecfr = ivalue;
            blkini(ivalue, "kpalet");
        }
    } else {
        blkini(ivalue, "kpalet");
    }
    s.kpalet = ivalue;
    return mxlflg;
}

void layer_lines(const Form& form, int mxlflg, Setup& s) {
    s.plotml = s.plotbl = false;
    if (mxlflg == 0) return;
    const int last = form.depth_files ? 10 : 6;
    // Flags 1 and 2 draw the mixed layer, 3 and 4 the boundary layer, 5 and 6 both. With
    // depth_files, 7 and 8 draw the mixed layer again and 9 and 10 both.
    s.plotml = (mxlflg >= 1 && mxlflg <= 2) || (mxlflg >= 5 && mxlflg <= last);
    s.plotbl = (mxlflg >= 3 && mxlflg <= 6) || (form.depth_files && (mxlflg == 9 || mxlflg == 10));
    // Of each such pair the odd flag takes the two depths as they are and the even one smooths
    // them first. The smoothing overwrites dpbl and dpmixl, so anything that reads them later sees
    // the smoothed values.
    if (rt::mod(mxlflg, 2) != 1) {
        // Smoothed in place: input written by this derive step.
        for (auto* a : {&dpbl, &dpmixl})
            array_roles::tag(array_roles::Role::input, a->data(), std::size_t(a->size()) * sizeof(float));
        std::vector<float> scratch(std::size_t(ii) * std::size_t(jj));
        psmo1(dpbl.data(), scratch.data(), p.ptr(1, 1, kk + 1));
        psmo1(dpmixl.data(), scratch.data(), p.ptr(1, 1, kk + 1));
    }
}

void anomaly_names(const Form& form, std::vector<Field>& f, Setup& s, bool anomalies) {
    s.lsecanom = false;
    // Starts behind the three velocities, which have no column mean taken. The intervals and
    // centres must have been read by now, since they decide the names.
    for (std::size_t n = 3; n < f.size(); ++n) {
        Field& fd = f[n];
        fd.column_mean = true;
        // A non-zero centre keeps a field as full values under its own name; fill_section makes
        // the same test on qc before it subtracts a mean. The negated comparison also passes over
        // an interval that is not a number.
        if (!anomalies || !(fd.qq >= 0.0f) || fd.qc != 0.0f) continue;
        s.lsecanom = true;
        const std::string_view t = rt::trim_right(fd.name);
        // The name is shortened to anomaly_keep characters before ".anom" is added, so the suffix
        // survives on long names. The whole is held to 56 characters.
        fd.name = (std::string(t.substr(0, std::min(form.anomaly_keep, t.size()))) + ".anom").substr(0, 56);
    }
}

// Tells transform_section where each field's values come from and fill_section what to multiply
// them by. The layer fields keep bare pointers into the model arrays, so those arrays and w must
// stay allocated, at the same place, until the sections are drawn.
void field_sources(const Form& form, std::vector<Field>& f, const float* w) {
    f[0].source = Source::u_at_p;
    f[1].source = Source::v_at_p;
    f[0].scale = f[1].scale = 100.0f;
    f[2].layers = w;
    f[2].scale = 8640000.0f;
    f[3].layers = temp.data();
    f[4].layers = saln.data();
    f[5].layers = th3d.data();
    if (form.ke) f[6].layers = ke.data();
    for (int t = 1; t <= ntracr; ++t) f[tracer_field(form, t)].layers = trcr.ptr(1, 1, 1, t);
}

void run_settings(const core::Run& run, const Form& form, Setup& s, std::vector<Field>& fields) {
    // This is the place of density in the field list that section_fields builds. sections_of_kind
    // and section_panel use it to find the values for the density lines, so it must follow any
    // change of that order.
    s.density = 5;
    s.velocity = form.velocity;
    s.mirrors = form.mirrors;
    s.diag_lonlat = form.diag_lonlat;
    s.trim_region = form.trim_region;
    s.lalolb = run.deck.lalolb;
    s.loclab = run.deck.loclab;
    s.csn = run.csn;
    s.csb = run.csb;
    s.region = run.deck.region;
    // A pointer into the run's deck, not a copy: run has to outlive the drawing of the sections.
    s.cntrs = &run.deck.cntrs;
    // The date and experiment are cut out of the map label, so title_text must have filled that
    // part beforehand.
    const std::string date = run.label.substr(core::label_date, core::label_end - core::label_date);
    for (auto& f : fields) f.date = date;
}

bool transforms_any(std::span<const Field> fields, const Setup& s) {
    // The density lines need a transform of their own, even when every field is switched off.
    if (s.tthovr != 0.0f) return true;
    return std::any_of(fields.begin(), fields.end(), [](const Field& f) { return f.qq >= 0.0f; });
}

// ------------------------------------------------------- pure pieces

int section_point(int first, int last, int pos, int npos) {
    // The offset from first is interpolated, then rounded. From 10 to 20 over five positions the
    // offsets 0, 2.5, 5, 7.5 and 10 give 10, 13, 15, 18 and 20. A straight section has equal ends
    // and gets the same index throughout. npos must be at least 2, or the division has no result.
    const float d = static_cast<float>(last - first) * static_cast<float>(pos - 1) / static_cast<float>(npos - 1);
    return first + rt::nint(d);
}

std::vector<float> depth_levels(float topsec, float depth) {
    std::vector<float> pout(nlev);
    // The divisor 79 is one less than the 80 levels, which puts the first level at topsec and the
    // last at topsec + depth. With topsec 0 and depth 790 they lie 10 apart. It must change
    // together with nlev.
    for (int k = 1; k <= nlev; ++k) pout[k - 1] = topsec + depth * static_cast<float>(k - 1) / 79.0f;
    return pout;
}

void layer_levels(float pt, float pb, float pedg, float vstep, float& upper, float& lower) {
    // The two depths lie just above and just below the middle of the layer. For a layer from 100
    // to 200 they are 149 and 151. With vstep 1 and pedg 5 the levels move out to 105 and 195, a
    // near staircase; with vstep 0 they stay at the middle, which gives a smooth profile. In a
    // layer thinner than about twice pedg, min and max fall back on a and b, so the levels do not
    // cross.
    const float a = 0.51f * pt + 0.49f * pb;
    const float b = 0.51f * pb + 0.49f * pt;
    upper = vstep * std::min(pt + pedg, a) + (1.0f - vstep) * a;
    lower = vstep * std::max(pb - pedg, b) + (1.0f - vstep) * b;
}

// Brings the velocities from the faces of a cell to its pressure point, one value per layer. The
// face_mean rule averages the two faces, without a land test, weights or vscale. The other rule
// weights each face by its layer thickness. Both read slot 2k of u and v.
void velocity_column(int i, int j, Velocity rule, float vscale, float* uc, float* vc) {
    if (rule == Velocity::face_mean) {
        for (int k = 1; k <= kk; ++k) {
            uc[k - 1] = 0.5f * (u(i, j, 2 * k) + u(i + 1, j, 2 * k));
            vc[k - 1] = 0.5f * (v(i, j, 2 * k) + v(i, j + 1, 2 * k));
        }
        return;
    }
    if (ip(i, j) == 0) {
        std::fill(uc, uc + kk, flag);
        std::fill(vc, vc + kk, flag);
        return;
    }
    // At the rim of the sub-domain the neighbour is the point itself, so no index leaves the
    // arrays.
    const int im1 = std::max(i - 1, 1), ip1 = std::min(i + 1, ii);
    const int jm1 = std::max(j - 1, 1), jp1 = std::min(j + 1, jj);
    // Thickness of layer k at the face towards (i2, j2): the mean of the two
    // columns' interfaces, cut off by the shallower bottom; the point's own
    // thickness when the neighbour is land.
    auto face = [&](int i2, int j2, int k) {
        if (ip(i2, j2) == 0) return dp(i, j, k);
        // If this column has the layer from 100 to 200 and the neighbour ends at 120 with both
        // interfaces there, the means are 110 and 160. The cut at 120 leaves a face 10 thick. The
        // outer max keeps a layer wholly below the shallower bottom at 0.
        const float bot = std::min(p(i, j, kk + 1), p(i2, j2, kk + 1));
        return std::max(0.0f, std::min(bot, 0.5f * (p(i, j, k + 1) + p(i2, j2, k + 1))) -
                                  std::min(bot, 0.5f * (p(i, j, k) + p(i2, j2, k))));
    };
    for (int k = 1; k <= kk; ++k) {
        const float d = dp(i, j, k);
        // Copying from k - 2 relies on the loop running downwards from the top: the layer above is
        // already finished, even if it was itself a copy.
        if (d <= 0.001f && k > 1) {
            // A vanishing layer carries the velocities of the layer above.
            uc[k - 1] = uc[k - 2];
            vc[k - 1] = vc[k - 2];
            continue;
        }
        const float dpu0 = face(im1, j, k), dpu1 = face(ip1, j, k);
        const float dpv0 = face(i, jm1, k), dpv1 = face(i, jp1, k);
        // The divisor is at least twice the point's own thickness, so thin faces weaken the
        // velocity. With d = 10, faces of 2 and 4 and a speed of 1 on both, the result is 6 / 20 =
        // 0.3. Faces of 20 and 20 give 40 / 40 = 1.
        const float du = std::max(dpu0 + dpu1, 2.0f * d);
        const float dv = std::max(dpv0 + dpv1, 2.0f * d);
        const float uvp = (dpu0 * u(i, j, 2 * k) + dpu1 * u(ip1, j, 2 * k)) / du;
        // vscale is already part of vvp, while uvp receives it at the assignment below; each
        // component is scaled once.
        const float vvp = vscale * (dpv0 * v(i, j, 2 * k) + dpv1 * v(i, jp1, 2 * k)) / dv;
        // A vanishing top layer has no layer above: its own weighted
        // velocity while it has any weight, else 0.
        uc[k - 1] = du > 0.0f ? vscale * uvp : 0.0f;
        vc[k - 1] = dv > 0.0f ? vvp : 0.0f;
    }
}

// Finds the one longitude or latitude that stands for a straight section: the median over its sea
// points, so land does not count. Returns false and leaves coord alone when there are none, which
// makes locate skip the section.
bool straight_coordinate(const Kind& kind, int c, float& coord) {
    std::vector<float> list;
    if (kind.fixed_i) {
        // Longitudes are brought to within 180 degrees of the one at mid-section before sorting,
        // so that a section across the 0/360 seam is not torn apart. With lon0 at 359, a point at
        // 1 becomes 361.
        const float lon0 = rt::mod(plon(c, jj / 2) + 1080.0f, 360.0f);
        for (int j = 1; j <= jj1; ++j) {
            if (ip(c, j) != 1) continue;
            float lon = rt::mod(plon(c, j) + 1080.0f, 360.0f);
            if (lon - lon0 > 180.0f)
                lon -= 360.0f;
            else if (lon - lon0 < -180.0f)
                lon += 360.0f;
            list.push_back(lon);
        }
    } else {
        for (int i = 1; i <= ii1; ++i)
            if (ip(i, c) == 1) list.push_back(plat(i, c));
    }
    if (list.empty()) return false;
    const int ij = static_cast<int>(list.size());
    ssort(list.data(), list.data(), ij, 1);
    // With an even count the lower of the two middle values is taken: of four values the second,
    // of five the third. It is therefore the coordinate of an actual point.
    const float m = list[std::size_t((ij + 1) / 2 - 1)];
    // Folds the result back into -180 up to 180: 361 gives 1621, which leaves 181 and so 1, while
    // 200 gives -160.
    coord = kind.fixed_i ? rt::mod(m + 1260.0f, 360.0f) - 180.0f : m;
    return true;
}

void index_labels(int lo, int hi, long s, long& first, long& count) {
    // The first multiple of s above lo, and how many there are up to hi. From 1 to 105 by 10 the
    // first is 10 and the count 10, ending at 100. A multiple at lo itself is passed over, so a
    // step of 1 from 1 starts at 2. The step must not be 0.
    first = s + lo - (lo % s);
    count = (s + hi - first - (hi % s)) / s;
    if (count < 0) count = 0;
}

namespace {

// The multiple of r nearest to a, with the sign of a; false when a/r has
// no integer.
bool nearest_multiple(float a, float r, float& t) {
    // Rounding is done on the size alone and the sign put back after: a = -37 with r = 10 gives
    // 3.7, then 4, then -40.
    const float q = std::fabs(a) / r;
    if (!rt::int_convertible(q)) return false;
    t = rt::sign(r, a) * static_cast<float>(rt::nint(q));
    return true;
}

}  // namespace

bool latitude_label(float a, float b, float r, float& f, std::string& text) {
    float t = 0;
    if (!nearest_multiple(a, r, t) || !(std::fabs(b - a) > 0.0001f)) return false;
    // f is how far the labelled multiple lies on the way from a to b: 29.8 and 30.2 with r = 10
    // give 0.5. The test for equal values above keeps the divisor away from zero.
    f = (t - a) / (b - a);
    // The range is open at 1, so a multiple exactly on a grid point is labelled by the pair that
    // starts there and not again by the pair that ends there.
    if (!(f >= 0.0f && f < 1.0f)) return false;
    const int n = rt::nint(t);
    if (n == 0)
        text = " EQ";
    else
        text = n < 0 ? rt::fmt_string("(i2,a1)", {-n, "S"}) : rt::fmt_string("(i2,a1)", {n, "N"});
    return true;
}

bool longitude_label(float a, float b, float r, float& f, std::string& text) {
    b = longitude_beside(a, b);
    float t = 0;
    if (!nearest_multiple(a, r, t) || !(std::fabs(b - a) > 0.0001f)) return false;
    f = (t - a) / (b - a);
    if (!(f >= 0.0f && f < 1.0f)) return false;
    // The shift puts 180 degrees west at 0 and Greenwich at 180. So -30 gives 150 and "30W", 30
    // gives 210 and "30E", 0 reads "0E" and 180 reads "180W".
    const int m = rt::mod(rt::nint(t) + 1260, 360);
    const std::string s = m < 180 ? rt::fmt_string("(i3,a1)", {180 - m, "W"}) : rt::fmt_string("(i3,a1)", {m - 180, "E"});
    text = std::string(rt::trim_left(s));
    return true;
}

std::vector<std::string> number_labels(int kk_) {
    std::vector<std::string> l;
    for (int k = 1; k <= kk_; ++k) l.push_back(rt::fixed_length(std::to_string(k), 4));
    return l;
}

std::vector<std::string> file_labels(const std::string& name, int kk_) {
    constexpr int unit = 99;
    if (!rt::text_open(unit, name, rt::TextMode::read)) {
        // On standard error the file and why, as for every file that cannot
        // be opened.
        const std::string why = rt::open_failure(name, errno);
        rt::text_write(6, "");
        rt::free_write(6, {"error - can't open the layer-label file " + name});
        rt::text_write(6, "");
        rt::stop(why);
    }
    std::vector<std::string> l;
    std::string line;
    // One line per layer is read and cut or padded to four characters; lines beyond kk_ are left
    // unread.
    for (int k = 1; k <= kk_; ++k) {
        if (!rt::text_read(unit, line)) {
            rt::text_close(unit);
            rt::free_stop(6, {"error - layer-label file " + name + " has", k - 1, " lines, needs one per layer:", kk_});
        }
        l.push_back(rt::fixed_length(line, 4));
    }
    rt::text_close(unit);
    return l;
}

// ----------------------------------------------------- section arrays

void fill_section(std::span<const int> pi, std::span<const int> pj, bool forward, const Setup& s,
                  std::span<const Field> fields, const std::vector<std::vector<float>>& tr, Cut& cut) {
    const int npos = static_cast<int>(pi.size());
    const std::size_t nf = fields.size();
    std::vector<double> sum(nf), cnt(nf);
    cut.reach.assign(nf, 0.0f);
    for (int pos = 1; pos <= npos; ++pos) {
        const int i = pi[std::size_t(pos - 1)], j = pj[std::size_t(pos - 1)];
        // A mirrored section is turned over here by storing its first point in the last column.
        // axis_labels uses the same rule, hi + 1 minus the position, so labels and values stay
        // together.
        const int x = forward ? pos : npos + 1 - pos;
        const bool sea = ip(i, j) == 1;
        // All depths in the cut are counted from topsec, the top of the panel, not from the
        // surface.
        cut.dpbl2d(x) = sea ? dpbl(i, j) - s.topsec : flag;
        cut.dpml2d(x) = sea ? dpmixl(i, j) - s.topsec : flag;
        for (int k = 1; k <= kk + 1; ++k) cut.p2d(x, k) = sea ? p(i, j, k) - s.topsec : flag;
        std::fill(sum.begin(), sum.end(), 0.0);
        std::fill(cnt.begin(), cnt.end(), 0.0);
        for (std::size_t f = 0; f < nf; ++f) {
            rt::Array2<float>& a = cut.value[f];
            const float* t = tr[f].empty() ? nullptr : tr[f].data() + std::size_t(pos - 1) * nlev;
            for (int k = 1; k <= nlev; ++k) {
                if (!sea) {
                    a(x, k) = flag;
                    continue;
                }
                float v = t ? t[nlev - k] : 0.0f;  // level 81-k; a field never transformed stays 0
                // The flag must be kept out of the scaling, or a scaled flag would no longer
                // compare equal to it below and would count as a value. A scale of 0 means no
                // scaling.
                if (fields[f].scale != 0.0f && v != flag) v = fields[f].scale * v;
                a(x, k) = v;
                if (fields[f].column_mean && v != flag) {
                    // The sums are taken after scaling, so the mean has the units of the values it
                    // is subtracted from.
                    sum[f] += v;
                    cnt[f] += 1.0;
                }
            }
        }
        if (!s.lsecanom || !sea) continue;
        for (std::size_t f = 0; f < nf; ++f) {
            if (!fields[f].column_mean || fields[f].qc != 0.0f) continue;
            // A column without a value has a count of 0; the divisor of 1 then avoids 0 / 0.
            const double mean = sum[f] / std::max(cnt[f], 1.0);
            rt::Array2<float>& a = cut.value[f];
            for (int k = 1; k <= nlev; ++k)
                if (a(x, k) != flag) {
                    // The reach is the largest size of the values before the mean is removed, so
                    // it has to be taken ahead of the subtraction. It goes to xsecij with the
                    // panel.
                    cut.reach[f] = std::max(cut.reach[f], std::fabs(a(x, k)));
                    a(x, k) = static_cast<float>(a(x, k) - mean);
                }
        }
    }
}

// ----------------------------------------------- transform at the points

void check_transform() {
    // The transform's window is the sub-domain without its last column and
    // row, and needs 4 by 4 points: a smaller one is named in words before
    // the transform's own checks, and the stop says the same words.
    std::string why;
    if (ii1 < 4 || jj1 < 4) {
        why = rt::fmt_string("(a,i0,a,i0,a)",
                             {"error - the sections need a sub-domain (idmp, jdmp) of at least 5 by 5 points: the "
                              "depth transform takes all but its last column and row, at least 4 by 4 points; this "
                              "one is ",
                              ii, " by ", jj});
        rt::text_write(6, "");
        rt::text_write(6, why);
        rt::text_write(6, "");
    }
    // The whole-sub-domain transform's window checks, as grdtrns makes them.
    const int lrfi[6] = {ii1, jj1, 0, 0, 0, 0}, lrfo[6] = {0, 0, 0, 0, 0, 0};
    // A non-zero result is the stop code of a window that the transform refuses.
    if (const int n = grdtrns_window(ii, jj, lrfi, ii, jj, lrfo)) {
        if (!why.empty()) rt::stop(why);
        rt::stop_code(n);
    }
}

void transform_section(std::span<const int> pi, std::span<const int> pj, const Setup& s,
                       std::span<const Field> fields, const std::vector<bool>& wanted,
                       std::vector<std::vector<float>>& tr) {
    const int npos = static_cast<int>(pi.size());
    const int kd = 2 * kk;
    const std::size_t nf = fields.size();
    // The buffers are kept from one section to the next.
    tr.resize(nf);
    bool velocities = false;
    for (std::size_t f = 0; f < nf; ++f) {
        // Clearing keeps the memory of the last section but drops its values. A field that is not
        // wanted stays empty, which fill_section takes as a column of zeros.
        tr[f].clear();
        if (!wanted[f]) continue;
        tr[f].assign(std::size_t(npos) * nlev, flag);
        // Velocities are needed for u, v and k.e. alike; with layer fields alone the costly
        // columns are left out.
        velocities = velocities || fields[f].source != Source::layers;
    }
    const std::vector<float> pout = depth_levels(s.topsec, s.depth);
    const float pedg = 0.01f * s.depth;
    std::vector<float> coord(static_cast<std::size_t>(kd));
    for (int k = 1; k <= kd; ++k) coord[std::size_t(k - 1)] = static_cast<float>(k);

    // Each point is transformed on the 4 by 4 window of the sub-domain
    // around it that the interpolation reads: the same arithmetic as on the
    // whole sub-domain, the window's edges marked as inner or outer edges.
    constexpr int w = 4;
    const std::size_t slab = w * w;
    std::vector<float> qi(slab * std::size_t(kd)), fi(slab * std::size_t(kd));
    std::vector<float> uc(slab * std::size_t(kk)), vc(slab * std::size_t(kk));
    const std::size_t sii = std::size_t(ii), sjj = std::size_t(jj);
    for (int n = 1; n <= npos; ++n) {
        const int i = pi[std::size_t(n - 1)], j = pj[std::size_t(n - 1)];
        // The point normally sits in the second column of its window, which slides back at the
        // edges. With ii1 = 100, i = 50 takes 49 to 52, i = 1 takes 1 to 4 and i = 100 takes 97 to
        // 100. The inner max keeps the upper limit of the clamp from falling below its lower one.
        const int li = std::clamp(i - 1, 1, std::max(ii1 - 3, 1));
        const int lj = std::clamp(j - 1, 1, std::max(jj1 - 3, 1));
        for (int b = 0; b < w; ++b)
            for (int a = 0; a < w; ++a) {
                const int gi = li + a, gj = lj + b;
                const std::size_t at = std::size_t(a) + std::size_t(b) * w;
                for (int k = 1; k <= kk; ++k) {
                    float up = 0, lo = 0;
                    layer_levels(p(gi, gj, k), p(gi, gj, k + 1), pedg, s.vstep, up, lo);
                    qi[at + std::size_t(2 * k - 2) * slab] = up;
                    qi[at + std::size_t(2 * k - 1) * slab] = lo;
                }
                // The highest level is moved to the surface and the lowest to the bottom,
                // replacing what layer_levels gave, so the input levels span the entire column.
                qi[at] = 0.0f;
                qi[at + std::size_t(kd - 1) * slab] = p(gi, gj, kk + 1);
                // uc and vc hold the layers of one point side by side, whereas qi and fi hold one
                // level of all sixteen points side by side. The two index forms must not be mixed.
                if (velocities) velocity_column(gi, gj, s.velocity, s.vscale, &uc[at * kk], &vc[at * kk]);
            }
        const int lrfi[6] = {w, w, ii1, jj1, li, lj}, lrfo[6] = {0, 0, 0, 0, 0, 0};
        // The point is given in indices of the sub-domain, not of the window; li and lj in lrfi
        // carry the window's place.
        const float xy[2] = {static_cast<float>(i), static_cast<float>(j)};
        for (std::size_t f = 0; f < nf; ++f) {
            if (!wanted[f]) continue;
            for (int b = 0; b < w; ++b)
                for (int a = 0; a < w; ++a) {
                    const int gi = li + a, gj = lj + b;
                    const std::size_t at = std::size_t(a) + std::size_t(b) * w;
                    // Both input levels of a layer carry its value, the one in
                    // slot 2k, at the points 1..ii1 by 1..jj1; the slot 2k-1
                    // is read as it is elsewhere.
                    const bool inner = gi <= ii1 && gj <= jj1;
                    for (int l = 1; l <= kd; ++l) {
                        // Input levels 1 and 2 belong to layer 1, levels 3 and 4 to layer 2.
                        const int k = (l + 1) / 2;
                        float x = 0;
                        switch (fields[f].source) {
                            case Source::layers:
                                x = fields[f].layers[std::size_t(gi - 1) + std::size_t(gj - 1) * sii +
                                                     std::size_t((inner ? 2 * k : l) - 1) * sii * sjj];
                                break;
                            case Source::u_at_p: x = uc[at * kk + std::size_t(k - 1)]; break;
                            case Source::v_at_p: x = vc[at * kk + std::size_t(k - 1)]; break;
                            case Source::ke_at_p: {
                                const float uu = uc[at * kk + std::size_t(k - 1)];
                                const float vv = vc[at * kk + std::size_t(k - 1)];
                                // The factor 5000 is one half times 100 squared, from m/s to the
                                // cm^2/s^2 of the deck line: speeds of 0.1 and 0 give 50. Land is
                                // tested because its velocities may be the flag, which must not be
                                // squared.
                                x = ip(gi, gj) == 1 ? 5000.0f * (uu * uu + vv * vv) : flag;
                                break;
                            }
                        }
                        fi[at + std::size_t(l - 1) * slab] = x;
                    }
                }
            float* out = tr[f].data() + std::size_t(n - 1) * nlev;
            grdtrns(0, qi.data(), fi.data(), nullptr, w, w, kd, coord.data(), lrfi, out, out, 1, 1, nlev,
                    pout.data(), lrfo, xy);
        }
    }
}

// ------------------------------------------------------- the sequence

namespace {

// first and last are the held index at the two ends of the section, equal when it is straight.
// With forward false the section is drawn from right to left.
struct Position {
    int first = 0, last = 0;
    bool straight = true, forward = true;
};

void check_bound(const char* name, int value, int bound) {
    if (value < 1 || value > bound)
        rt::free_stop(6, {"error - " + std::string(rt::trim_right(name)) + " must be between 1 and", bound});
}

Position read_position(const Kind& kind, const Setup& s) {
    const int bound = kind.fixed_i ? ii1 : jj1;
    Position pos;
    int value = 0, which = 0;
    blkini2(value, which, kind.single_name, kind.first_name);
    // Where the form allows mirrors, a minus sign asks for a mirrored section and is removed
    // before the bounds are checked. Elsewhere a negative index reaches check_bound and stops the
    // run.
    if (s.mirrors && value < 0) {
        pos.forward = false;
        value = core::safe_abs(value);
    }
    if (which == 1) {
        check_bound(kind.single_name, value, bound);
        pos.first = pos.last = value;
        return pos;
    }
    pos.straight = false;
    int last = 0;
    blkini(last, kind.end_name);
    // The end index may carry the minus sign too, but only beside a negative start; alone it is
    // refused by the bound check.
    if (s.mirrors && last < 0 && !pos.forward) last = core::safe_abs(last);
    check_bound(kind.first_name, value, bound);
    check_bound(kind.end_name, last, bound);
    pos.first = value;
    pos.last = last;
    return pos;
}

// Longitude in -180..180.
float lon180(float lon) { return rt::mod(lon + 1260.0f, 360.0f) - 180.0f; }

// Where the section lies: its echo lines, false (after the skip line) when
// it has no sea point.
bool locate(const Kind& kind, const Position& pos, const Setup& s, std::span<const int> pi,
            std::span<const int> pj, float& x0, float& x1) {
    const int npos = static_cast<int>(pi.size());
    if (pos.straight) {
        if (!straight_coordinate(kind, pos.first, x0)) {
            rt::fmt_write(6, kind.skip_single, {pos.first});
            return false;
        }
        x1 = x0;
        rt::fmt_write(6, kind.next_single, {pos.first, x0});
        rt::text_flush(6);
        return true;
    }
    int ij = 0;
    // The log shows about five points and the last one: for 100 points the step is 20 and it lists
    // 1, 21, 41, 61, 81 and 100. The step must exceed 1, since a remainder of 1 does not occur
    // with 1.
    const int every = std::max(3, npos / 5);
    for (int n = 1; n <= npos; ++n) {
        const int i = pi[std::size_t(n - 1)], j = pj[std::size_t(n - 1)];
        if (ip(i, j) == 1) ++ij;
        if (n == npos || rt::mod(n, every) == 1) {
            if (s.diag_lonlat)
                rt::fmt_write(6, "(a,2i5,2f12.4)", {"    diag: i,j,lon,lat =", i, j, plon(i, j), plat(i, j)});
            else
                rt::fmt_write(6, "(a,2i5)", {"    diag: i,j =", i, j});
        }
    }
    if (ij == 0) {
        rt::fmt_write(6, kind.skip_diagonal, {pos.last});
        return false;
    }
    float c0, c1;  // at the first and the last point
    if (kind.fixed_i) {
        c0 = lon180(plon(pos.first, 1));
        c1 = lon180(plon(pos.last, jj1));
    } else {
        c0 = plat(1, pos.first);
        c1 = plat(ii1, pos.last);
    }
    if (pos.forward) {
        x0 = c0, x1 = c1;
        rt::fmt_write(6, kind.next_diagonal, {pos.first, x0, pos.last, x1});
    } else {
        // A mirrored section swaps its ends, so that x0 still belongs to the left edge of the
        // panel.
        x0 = c1, x1 = c0;
        rt::fmt_write(6, kind.next_diagonal, {pos.last, x0, pos.first, x1});
    }
    rt::text_flush(6);
    return true;
}

// A centred text at the user point (x, y); in a panel with a colour bar
// moved along x, where it would cross the panel's edge, to lie inside the
// panel, clear of the bar and its labels.
void panel_text(float x, float y, std::string_view text, float size) {
    if (xsecij_has_bar()) {
        const ncar::Mapping m = ncar::getset();
        const auto [lo, hi] = ncar::pcloqu_extent(ncar::cufx(x), text, size, 0.0f);
        float d = 0.0f;
        if (lo < m.vl)
            d = m.vl - lo;
        else if (hi > m.vr)
            d = m.vr - hi;
        // The shift was found in frame units and is turned into user units here: with 99 user
        // units over a panel 0.5 wide, 0.01 becomes 1.98.
        x += d * (m.wr - m.wl) / (m.vr - m.vl);
    }
    ncar::pcloqu(x, y, text, size, 0.0f, 0.0f);
}

// The horizontal axis labels and the region name of the panel just drawn.
void axis_labels(const Kind& kind, const Position& pos, std::span<const int> pi, std::span<const int> pj,
                 int nsec, const Setup& s) {
    const int lo = 1, hi = kind.fixed_i ? jj1 : ii1;
    const ncar::Mapping m = ncar::getset();
    // The horizontal user axis is reset to grid indices, so position n of the section lies at x =
    // n. The frame limits and the vertical scale stay as the panel left them.
    ncar::set(m.vl, m.vr, m.vb, m.vt, static_cast<float>(lo), static_cast<float>(hi), m.wb, m.wt, m.lf);
    const float c = (m.wt - m.wb) * 0.008f / (m.vt - m.vb);
    const float y = m.wb + 2.0f * c;
    if (s.lalolb < 0) {
        // A negative lalolb asks for grid indices at that step, a positive one for degrees at that
        // spacing, and 0 for no axis labels.
        const long step = -static_cast<long>(s.lalolb);
        long f = 0, count = 0;
        index_labels(lo, hi, step, f, count);
        for (long q = 0; q < count; ++q, f += step) {
            const float x = pos.forward ? static_cast<float>(f) : static_cast<float>(hi - f + 1);
            const std::string text = rt::fmt_string("(i4)", {static_cast<int>(f)});
            panel_text(x, y, kind.fixed_i ? text : std::string(rt::trim_left(text)), s.csn);
            if (nsec != 1) continue;
            if (kind.fixed_i)
                rt::fmt_write(6, "(a,a,f9.3)", {"label,x =  ", text.substr(0, 3), x});
            else
                rt::fmt_write(6, "(a,a,f9.1)", {"label,x = ", text, x});
        }
    } else if (s.lalolb > 0) {
        const float r = static_cast<float>(s.lalolb);
        for (int n = 1; n <= hi; ++n) {
            const int i = pi[std::size_t(n - 1)], j = pj[std::size_t(n - 1)];
            float f = 0;
            std::string text;
            const bool got = kind.fixed_i ? latitude_label(plat(i, j), plat(i, j + 1), r, f, text)
                                          : longitude_label(plon(i, j), plon(i + 1, j), r, f, text);
            if (!got) continue;
            // The label goes between points n and n + 1 at the fraction found: n = 30 and f = 0.5
            // give 30.5, or 70.5 on a mirrored axis of 100.
            const float at = static_cast<float>(n) + f;
            panel_text(pos.forward ? at : static_cast<float>(hi + 1) - at, y, text, s.csn);
        }
    }
    if (!rt::trim_right(s.region).empty()) {
        const float span = static_cast<float>(hi - lo);
        const bool right = !kind.fixed_i && s.loclab != 3 && s.loclab != 4;
        const float x = right ? static_cast<float>(hi) - 0.08f * span : static_cast<float>(lo) + 0.08f * span;
        const std::string text = s.trim_region ? std::string(rt::trim_right(s.region)) : s.region;
        panel_text(x, m.wb + 5.0f * c, text, s.csb);
        if (!kind.fixed_i && nsec == 1) rt::fmt_write(6, "(a,a,f9.3)", {s.region, ",x = ", x});
    }
}

// What every panel of a section shares: its arrays, its ends and the
// section deck's settings.
SectionPanel section_panel(const Setup& s, const Cut& cut, float x0, float x1) {
    // The panel holds pointers into cut, so it is good until cut is refilled for the next section.
    // The title, values, interval and limits differ by field and are set by the caller before each
    // drawing.
    SectionPanel panel;
    panel.p = cut.p2d.data();
    panel.kk = kk;
    panel.dpbl = cut.dpbl2d.data();
    panel.dpml = cut.dpml2d.data();
    panel.xlonlat0 = x0;
    panel.xlonlat1 = x1;
    panel.plotbl = s.plotbl;
    panel.plotml = s.plotml;
    panel.th = cut.value[std::size_t(s.density)].data();
    panel.iuv = cut.iout;
    panel.kuv = nlev;
    panel.topsec = s.topsec;
    panel.depth = s.depth;
    panel.kpalet = s.kpalet;
    panel.nsecfr = s.nsecfr;
    panel.qqiso = s.tthovr;
    panel.crlabl = s.crlabl;
    return panel;
}

// The arrays of a section, which it writes whole.
void fresh_section_pages(Cut& cut, std::vector<std::vector<float>>& tr) {
    array_roles::clear(array_roles::Role::per_section);
    auto fresh = [](float* p, std::size_t n) {
        array_roles::tag(array_roles::Role::per_section, p, n * sizeof(float));
    };
    fresh(cut.p2d.data(), std::size_t(cut.p2d.size()));
    fresh(cut.dpbl2d.data(), std::size_t(cut.dpbl2d.size()));
    fresh(cut.dpml2d.data(), std::size_t(cut.dpml2d.size()));
    for (auto& a : cut.value) fresh(a.data(), std::size_t(a.size()));
    for (auto& t : tr) fresh(t.data(), t.capacity());
}

// The sections of one kind; nsplot is left as the last drawn section set it.
void sections_of_kind(const Kind& kind, int count, Setup& s, std::span<const Field> fields, int& nquad,
                      int& ncount, int& nsplot) {
    const int npos = kind.fixed_i ? jj1 : ii1;
    const std::size_t nf = fields.size();
    std::vector<bool> wanted(nf);
    // Density is transformed for its lines even when its own panel is off; the drawing loop below
    // tests qq again and leaves that panel out.
    for (std::size_t f = 0; f < nf; ++f)
        wanted[f] = fields[f].qq >= 0.0f || (int(f) == s.density && s.tthovr > 0.0f);

    // The row length is the larger side of the sub-domain, enough for a section of either kind,
    // and xsecij is told it as iuv.
    const int iout = std::max(ii, jj);
    Cut cut;
    cut.iout = iout;
    cut.p2d.alloc(iout, kk + 1);
    cut.dpbl2d.alloc(iout);
    cut.dpml2d.alloc(iout);
    cut.value.resize(nf);
    for (auto& a : cut.value) a.alloc(iout, nlev);
    std::vector<std::vector<float>> tr;
    std::vector<int> pi(static_cast<std::size_t>(npos)), pj(static_cast<std::size_t>(npos));

    for (int nsec = 1; nsec <= count; ++nsec) {
        const Position pos = read_position(kind, s);
        for (int n = 1; n <= npos; ++n) {
            const int c = section_point(pos.first, pos.last, n, npos);
            pi[std::size_t(n - 1)] = kind.fixed_i ? c : n;
            pj[std::size_t(n - 1)] = kind.fixed_i ? n : c;
        }
        float x0 = 0, x1 = 0;
        // A section without sea is left before any array is touched, and its deck lines have
        // already been read, so the next one starts at the right line.
        if (!locate(kind, pos, s, pi, pj, x0, x1)) continue;
        fresh_section_pages(cut, tr);
        transform_section(pi, pj, s, fields, wanted, tr);
        fill_section(pi, pj, pos.forward, s, fields, tr, cut);

        nsplot = 0;
        const int mid = (pos.first + pos.last) / 2;
        const int ia = kind.fixed_i ? mid : 1, ib = kind.fixed_i ? mid : ii1;
        const int ja = kind.fixed_i ? 1 : mid, jb = kind.fixed_i ? jj1 : mid;
        const int kp = core::safe_abs(s.kpalet);
        SectionPanel panel = section_panel(s, cut, x0, x1);
        panel.ia = ia, panel.ib = ib, panel.ja = ja, panel.jb = jb;
        for (std::size_t f = 0; f < nf; ++f) {
            const Field& fd = fields[f];
            if (!(fd.qq >= 0.0f)) continue;
            float qqlin = 0, qqhin = 0;
            if (kp >= 2 && fd.qq > 0.0f) {
                // cntrs gives the number of intervals for the palette. With a centre of 10, an
                // interval of 0.5 and 20 intervals the limits are 5 and 15. A palette beyond the
                // table counts 0, which makes both limits the centre.
                const float c = kp <= s.cntrs->ubound(1) ? (*s.cntrs)(kp) : 0.0f;
                qqlin = fd.qc - 0.5f * fd.qq * c;
                qqhin = fd.qc + 0.5f * fd.qq * c;
            }
            ++nsplot;
            panel.ctitle = rt::trim_right(fd.name);
            panel.uv = cut.value[f].data();
            panel.date = fd.date;
            panel.qqin = fd.qq;
            panel.qlin = qqlin;
            panel.qhin = qqhin;
            panel.reach = cut.reach[f];
            xsecij(panel, nquad);
            // The labels go in after xsecij, whose mapping they read back, and before the frame
            // may be closed.
            axis_labels(kind, pos, pi, pj, nsec, s);
            if (nquad == 0) fram(ncount);
        }
        // A section of three or more panels never shares its last frame.
        if (nquad >= 1 && nsplot >= 3) {
            fram(ncount);
            nquad = 0;
        }
    }
}

}  // namespace

void draw_sections(Setup& s, std::vector<Field>& fields, int& nquad, int& ncount) {
    int noisec = 0, nojsec = 0, nsplot = 0;
    // The depth transform's window is checked once, where the first count
    // asks for sections: a run without sections ends normally on any
    // sub-domain.
    const bool transforms = transforms_any(fields, s);
    blkini(noisec, at_i.count_name);
    if (noisec > 0 && transforms) check_transform();
    sections_of_kind(at_i, noisec, s, fields, nquad, ncount, nsplot);
    blkini(nojsec, at_j.count_name);
    if (nojsec > 0 && noisec <= 0 && transforms) check_transform();
    // A single i-section of one panel shares its frame with a single j-section.
    if (!(nsplot < 2 && noisec == 1 && nojsec == 1)) {
        if (nquad >= 1) fram(ncount);
        nquad = 0;
    }
    if (s.plotnv && fields.size() >= 2) {
        // Each kind shows the velocity component across it: u on the
        // i-sections, v on the j-sections.
        fields[1].qq = fields[0].qq;
        // Switching u off here affects the j-sections alone, because the i-sections are already
        // drawn. The caller's field list stays changed.
        fields[0].qq = -1.0f;
    }
    sections_of_kind(at_j, nojsec, s, fields, nquad, ncount, nsplot);
    if (nquad >= 1) fram(ncount);
    nquad = 0;
    rt::close_graphics();  // as above: an output failure at the close is an error stop
    rt::stop_success("(normal)");
}

}  // namespace sections
