// The cross-section phase of quormproc.
#include "quormproc_sections.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "blkin.h"
#include "colors.h"
#include "extrct.h"
#include "fram.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "mod_za.h"
#include "psmoo.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"
#include "sections.h"

namespace {

using namespace mod_plot;
using sections::Field;
using sections::Source;

// The echo format of a real deck line with its unit text.
std::string unit_format(std::string_view unit) {
    // The unit is pasted inside a quoted text of the format, so a quote in it must already be
    // doubled, as tracer_format does. With " m" the result is ("blkinr: ",a6," =",f11.4," m").
    return "(\"blkinr: \",a6,\" =\",f11.4,\"" + std::string(unit) + "\")";
}

// A deck line that holds either an optional field's interval (then its
// centre line and the next field's interval line follow) or, in its place,
// the next field's interval: the optional field is then off.
void optional_interval(Field& opt, std::string_view opt_name, const std::string& opt_fmt, Field& next,
                       std::string_view next_name, const std::string& next_fmt) {
    float value = 0;
    int which = 0;
    blkinr2(value, which, opt_name, opt_fmt, next_name, next_fmt);
    if (which == 1) {
        opt.qq = value;
        blkinr(opt.qc, "center", opt_fmt);
        blkinr(next.qq, next_name, next_fmt);
    } else {
        // A negative interval is the mark of a field that is switched off; the tests further down
        // ask for qq >= 0. The value just read already belongs to the next field, so no further
        // interval line is read for it here.
        opt.qq = -1.0f;
        opt.qc = 0.0f;
        next.qq = value;
    }
}

// A tracer line's echo: its units without trailing blanks, then one blank.
std::string tracer_format(const std::string& units) {
    // The units end up between quotes in the format, where a single quote mark would close the
    // text early: a"b has to go in as a""b.
    std::string u;
    for (char c : rt::trim_right(units)) {
        u += c;
        if (c == '"') u += c;  // a quote inside a literal is doubled
    }
    return unit_format(u + " ");
}

// A deck value in whole metres (halves away from zero).
float whole_metres(float x, const char* name) {
    // The test comes before rt::nint, so that a value with no whole-number form stops the run
    // under the name of its deck entry instead of being rounded. 2.5 becomes 3.
    if (!rt::int_convertible(x)) rt::free_stop(6, {"error - " + std::string(name) + " must be a number of metres"});
    return static_cast<float>(rt::nint(x));
}

// Replaces a depth field by the first record of the array file named by
// the environment variable env (metres), logging its ranges.
void depth_from_file(const char* env, const char* need, const char* head, const char* name,
                     rt::Array2<float>& field) {
    // Trailing blanks are cut first, so a variable that holds nothing but blanks counts as unset
    // and stops the run with the text in need.
    const std::string file(rt::trim_right(rt::env_value(env, 240)));
    if (file.empty()) rt::free_stop(6, {need});
    rt::fmt_write(6, "(/2a)", {head, file});
    rt::text_flush(6);
    // A file of other records than the grid's would be read in part.
    std::error_code ec;
    // The form with an error code does not throw. When the size cannot be found the check below is
    // passed over, and a file that cannot be opened is left to zaiopf.
    const auto bytes = std::filesystem::file_size(file, ec);
    const std::uintmax_t rec = std::uintmax_t(mod_za::n2drec) * 4;
    if (!ec && (bytes < rec || bytes % rec != 0))
        rt::free_stop(6, {"error - " + std::string(env) + " file " + file + " holds",
                          static_cast<long long>(bytes), " bytes, not whole records of the grid of",
                          static_cast<long long>(rec), " bytes"});
    rt::Array2<float> workin(mod_xc::idm, mod_xc::jdm);
    float hmina = 0, hmaxa = 0;
    mod_za::zaiopf(file, "old", 9);
    mod_za::zaiord(workin.data(), nullptr, false, hmina, hmaxa, 9);
    mod_za::zaiocl(9);
    // The record is read on the full idm by jdm grid, and the ii by jj window at iorign, jorign
    // goes into field. Nothing here sizes field, so it must already be allocated for that window.
    extrct_p(workin.data(), mod_xc::idm, mod_xc::jdm, iorign, jorign, field.data(), ii, jj);
    workin.dealloc();
    rt::fmt_write(6, "(a,2f8.2)", {std::string("new ") + name + " total  min,max =", hmina, hmaxa});
    rt::text_flush(6);
    // Starting from the two extremes, the first point with ip = 1 sets both values. Where the
    // window has no such point the extremes themselves are printed, which f8.2 shows as asterisks.
    hmina = std::numeric_limits<float>::max();
    hmaxa = -std::numeric_limits<float>::max();
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i)
            if (ip(i, j) == 1) {
                hmina = std::min(hmina, field(i, j));
                hmaxa = std::max(hmaxa, field(i, j));
            }
    rt::fmt_write(6, "(a,2f8.2/)", {std::string("new ") + name + " region min,max =", hmina, hmaxa});
    rt::text_flush(6);
}

}  // namespace

void quormproc_sections(const QuormRun& run, int& nquad, int& ncount) {
    // fram is called just when nquad is above 0, and nquad is then cleared, so draw_sections
    // starts from a count of 0 whichever way the maps ended.
    if (nquad > 0) fram(ncount);
    nquad = 0;

    // Layer labels, or no sections at all.
    const std::string crflnm(rt::trim_right(rt::env_value("CROSS_LABEL", 240)));
    // A run with one layer, or with NONE for the labels, ends here as a normal end; the graphics
    // are closed first because rt::stop does not come back.
    if (run.kkin == 1 || crflnm == "NONE") {
        rt::close_graphics();
        rt::stop("(normal: no cross-sections)");
    }
    // Called after the early end above, so a run without sections does not pay for it. The pointer
    // may be null.
    if (run.second_slots) run.second_slots();
    sections::Setup s;
    if (crflnm.empty()) {
        s.crlabl = sections::number_labels(kk);
    } else if (crflnm == "CONTOUR_NL") {
        // At least one label is made even when kk is 0, since the next line and the palette check
        // both use crlabl[0]. The text "NL  " in it is the mark that the palette check looks for.
        s.crlabl.assign(std::size_t(std::max(kk, 1)), "    ");
        s.crlabl[0] = "NL  ";
    } else {
        s.crlabl = sections::file_labels(crflnm, kk);
    }

    // Section fields.
    const int nf = 7 + ntracr;
    // The positions are fixed and used by number below: 0 to 6 as named here, tracer t at 6 + t.
    // With ntracr = 2 there are 9 fields, the tracers at 7 and 8.
    std::vector<Field> f(static_cast<std::size_t>(nf));
    f[0].name = run.baclin ? "u-bcl.vel." : "u-velocity";
    f[1].name = run.baclin ? "v-bcl.vel." : "v-velocity";
    f[2].name = "w-velocity";
    f[3].name = "temperature";
    f[4].name = "salinity";
    f[5].name = "density";
    f[6].name = "k.e./mass";
    for (int t = 1; t <= ntracr; ++t) f[std::size_t(6 + t)].name = run.ctrc_name[t];

    // Section deck.
    const std::string fm = unit_format(" m"), fnone = unit_format(""), fsig = unit_format(" sig");
    const std::string fcms = unit_format(" cm/s"), fdeg = unit_format(" deg"), fpsu = unit_format(" psu");
    const std::string fke = unit_format(" cm^2/s^2");
    float value = 0;
    int which = 0;
    // The deck is read in strict order, so the calls from here to kpalet must keep their sequence.
    // A topsec line may be left out; the section then starts at 0.
    blkinr2(value, which, "topsec", fm, "depth ", fm);
    if (which == 1) {
        s.topsec = whole_metres(value, "topsec");
        blkinr(value, "depth ", fm);
        // The deck gives the depth of the section's bottom, while s.depth is the distance below
        // topsec: topsec 100 and depth 500 give 400. A bottom at or above topsec is caught by the
        // check below.
        s.depth = whole_metres(value - s.topsec, "depth");
    } else {
        s.topsec = 0.0f;
        s.depth = whole_metres(value, "depth");
    }
    if (s.depth <= 0.0f)
        rt::free_stop(6, {"error - the sections need a positive depth below topsec, depth =", s.depth});
    // Both tthovr and vscale may be left out, so this line may hold any of three names. Without
    // tthovr, s.tthovr keeps the value it has in Setup; without vscale the scale is 1.
    blkinr3(value, which, "tthovr", fsig, "vscale", fnone, "vstep ", fnone);
    if (which == 1) {
        s.tthovr = value;
        blkinr2(value, which, "vscale", fnone, "vstep ", fnone);
        // The two-name read counts vscale as 1 and vstep as 2; adding one brings that to the
        // numbering of the three-name read, so the test below serves both routes.
        which += 1;
    }
    if (which == 2) {
        s.vscale = value;
        blkinr(s.vstep, "vstep ", fnone);
    } else {
        s.vstep = value;
        s.vscale = 1.0f;
    }
    blkinr(f[0].qq, "velqq ", fcms);
    // A second velqq line gives v an interval of its own. If the centre follows at once, the v
    // field is switched off with -1 and plotnv is set. The centre is shared by both components
    // either way.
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
    optional_interval(f[2], "wvelqq", fcms, f[3], "temqq ", fdeg);
    blkinr(f[3].qc, "center", fdeg);
    blkinr(f[4].qq, "salqq ", fpsu);
    blkinr(f[4].qc, "center", fpsu);
    // The deck has the kinetic energy before the density, the reverse of their positions in f,
    // hence 6 and then 5.
    optional_interval(f[6], "keqq  ", fke, f[5], "tthqq ", fsig);
    blkinr(f[5].qc, "center", fsig);
    for (int t = 1; t <= ntracr; ++t) {
        const std::string cline = tracer_format(run.ctrc_units[t]);
        blkinr(f[std::size_t(6 + t)].qq, "trcqq ", cline);
        blkinr(f[std::size_t(6 + t)].qc, "center", cline);
    }
    int mxlflg = 0;
    blkini(mxlflg, "mxlflg");
    int ivalue = 0;
    blkini2(ivalue, which, "nsecfr", "kpalet");
    if (which == 1) {
        s.nsecfr = ivalue;
        blkini(s.kpalet, "kpalet");
    } else {
        s.nsecfr = 2;
        s.kpalet = ivalue;
    }

    // Section palette.
    if (s.crlabl[0] == "NL  " && s.kpalet >= 0) {
        rt::text_write(6, "");
        rt::fmt_write(6, "(a)", {"error - illegal kpalet for CROSS_LABEL=\"CONTOUR_NL\""});
        rt::text_write(6, "");
        rt::stop();
    }
    // std::abs of the lowest int has no int result, so that value is mapped to the largest int.
    // s.kpalet itself keeps its sign; ipalet takes the magnitude and must be set before colors is
    // called.
    const int kp = s.kpalet == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(s.kpalet);
    colopt.ipalet = kp;
    if (run.gray != 0 && kp >= 2) rt::free_stop(6, {"error - illegal kpalet for gray case"});
    colors(run.gray);

    // Mixed and boundary layer.
    if (mxlflg >= 7 && mxlflg <= 10)
        depth_from_file("MIXED_LAYER", "error - need MIXED_LAYER for mxlflg=7-10", "mixed-layer file: ", "dpmixl",
                        dpmixl);
    if (mxlflg == 9 || mxlflg == 10)
        depth_from_file("BND_LAYER", "error - need BND_LAYER for mxlflg=9-10", "  bnd-layer file: ", "  dpbl", dpbl);
    const bool plotke = f[6].qq >= 0.0f;
    if (mxlflg != 0) {
        // Flags 1-2 draw the mixed layer, 3-4 the boundary layer and 5-6 both; 7-8 draw the mixed
        // layer from its file, and 9-10 both from their files.
        s.plotml = (mxlflg >= 1 && mxlflg <= 2) || (mxlflg >= 5 && mxlflg <= 10);
        s.plotbl = (mxlflg >= 3 && mxlflg <= 6) || mxlflg == 9 || mxlflg == 10;
        // Even flags smooth what the odd flag before them draws as it is. Both depths are
        // smoothed, also when just one of them is drawn.
        if (rt::mod(mxlflg, 2) != 1) {
            std::vector<float> scratch(std::size_t(ii) * std::size_t(jj));
            psmo1(dpbl.data(), scratch.data(), p.ptr(1, 1, kk + 1));
            psmo1(dpmixl.data(), scratch.data(), p.ptr(1, 1, kk + 1));
        }
    }

    // Anomaly names.
    s.lsecanom = false;
    // Counting from 4 starts at temperature and leaves out the three velocity components. A field
    // becomes an anomaly when it is switched on and its centre is exactly 0, except for artype 4.
    for (int n = 4; n <= nf; ++n) {
        Field& fd = f[std::size_t(n - 1)];
        fd.column_mean = true;
        if (run.artype == 4 || !(fd.qq >= 0.0f) || fd.qc != 0.0f) continue;
        s.lsecanom = true;
        const std::string_view t = rt::trim_right(fd.name);
        // The name is cut to 8 characters to make room for the ending: "temperature" becomes
        // "temperat.anom".
        fd.name = std::string(t.substr(0, std::min<std::size_t>(8, t.size()))) + ".anom";
    }

    // Where each field comes from on the depth levels.
    f[0].source = Source::u_at_p;
    f[1].source = Source::v_at_p;
    f[0].scale = f[1].scale = 100.0f;
    // f takes pointers into the model fields, not copies, so these must stay allocated until the
    // sections are drawn. run.w is used without a test and must be set by the caller.
    f[2].layers = run.w->data();
    f[2].scale = 8640000.0f;
    f[3].layers = temp.data();
    f[4].layers = saln.data();
    f[5].layers = th3d.data();
    if (run.artype == 1)
        f[6].source = Source::ke_at_p;
    else
        f[6].layers = ke.data();
    for (int t = 1; t <= ntracr; ++t) f[std::size_t(6 + t)].layers = trcr.ptr(1, 1, 1, t);
    // Characters 51 to 81 of the title. For artype 3 the kinetic energy gets " eddy" and the last
    // 26 characters, which is again 31.
    const std::string date = run.label.substr(50, 31);
    for (auto& fd : f) fd.date = date;
    if (run.artype == 3) f[6].date = " eddy" + run.label.substr(55, 26);

    // The transform of the whole sub-domain would stop here on a window it
    // cannot take.
    bool transformed = f[0].qq >= 0.0f || f[1].qq >= 0.0f || plotke || f[2].qq >= 0.0f || f[3].qq >= 0.0f ||
                       f[4].qq >= 0.0f || f[5].qq >= 0.0f || s.tthovr != 0.0f;
    for (int t = 1; t <= ntracr; ++t) transformed = transformed || f[std::size_t(6 + t)].qq >= 0.0f;
    // The check is made before any drawing, and just when some field is on or tthovr is not 0, so
    // a deck with everything off is not stopped by it.
    if (transformed) sections::check_transform();

    // This is the position of density in f, counted from 0, and must follow any change in the
    // order of the fields.
    s.density = 5;
    s.velocity = sections::Velocity::thickness_weighted;
    s.mirrors = true;
    s.diag_lonlat = true;
    s.lalolb = run.lalolb;
    s.loclab = run.loclab;
    s.csn = run.csn;
    s.csb = run.csb;
    s.region = run.region;
    s.trim_region = true;
    s.cntrs = run.cntrs;
    // This function is declared not to return, so draw_sections has to end the run itself.
    sections::draw_sections(s, f, nquad, ncount);
}
