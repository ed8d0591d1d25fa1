// quormproc: plots an archive of the quorm model. The parameter deck on
// standard input names the archive and the region and sets every map; the
// program reads the grid, the bathymetry and the archive, cuts out the
// sub-domain, derives the fields to show and draws the surface maps and the
// layer groups. Every value taken in is echoed on the log. The map road, the
// derived fields both archive programs share and the layer-group loop are in
// archive_maps; this file holds quormproc's deck head, title date and maps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "archive_maps.h"
#include "bigrid.h"
#include "blkin.h"
#include "calwint.h"
#include "colors.h"
#include "getdat.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "mod_za.h"
#include "quormproc_fields.h"
#include "quormproc_sections.h"
#include "records.h"
#include "region_label.h"
#include "rt/array.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace {

using namespace mod_plot;
using namespace archive_maps;
using rt::Bounds;
using rt::fixed_length;
using rt::flag;
constexpr float void_half = rt::spval_half;  // values above 2^99 are void

// ------------------------------------------------------------ deck head

void deck_head(Deck& deck, const MapStyle& style) {
    mod_xc::xcspmd();
    mod_za::zaiost();
    linepr.lp = 6;
    deck.film = 0.001f;
    deck.cntrs.alloc(Bounds(-2, 99));
    colors_no(deck.cntrs, deck.maxpal);

    deck.flnm = fixed_length(read_plain_line("archive name"), 240);
    rt::fmt_write(6, "(2a)", {"input    file: ", trim(deck.flnm)});
    log_flush();

    // Named now; read at the first map that draws it, and every map draws
    // what it holds (the frames drawn side by side too).
    deck.tracks = program_io::read_track_settings();

    deck.region = fixed_length(read_plain_line("region name"), 12);
    rt::fmt_write(6, "(2a)", {"       region: ", deck.region});
    log_flush();

    read_run_size(deck, style);

    read_layout_lines(deck, style);
    int value = 0, which = 0;
    blkini2(value, which, "gray  ", "kpalet");
    if (which == 1) {
        deck.gray = value;
        blkini(deck.kpalet, "kpalet");
        if (deck.gray != 0 && deck.kpalet >= 2) fail({"error - illegal kpalet for gray case"});
    } else {
        deck.gray = 0;
        deck.kpalet = value;
    }
    read_field_options(deck);
    // Palette 20 from an empty file has no colours to draw with (unset, the
    // colour table refuses it when it is first selected).
    if (deck.kpalet == 20 && deck.cntrs(20) < 1.0f && palette_named())
        fail({"error - palette", 20, " has no colours (PALETTE names an empty file)"});
    read_subdomain();
    if (mod_xc::jdm > 6 && std::int64_t(jorign) + jj - 1 > 2 * std::int64_t(mod_xc::jdm) - 2)
        fail({"error - the sub-domain reaches beyond the top-edge fold, jorign+jj-1 =", std::int64_t(jorign) + jj - 1});
    if (mod_xc::jdm <= 6 && (jorign != 1 || jj > mod_xc::jdm))
        fail({"error - the sub-domain must lie inside a grid of", mod_xc::jdm, "rows"});
}

// ----------------------------------------------- input and graphics start

void archive_input(Run& run) {
    bool icegln = false;
    getdat(trim(run.deck.flnm), run.time3, run.artype, true, icegln, run.iexpt, run.yrflag, run.kkin);
    run.reader.thickness_held = getdat_thickness_held;
    run.reader.read_thickness = getdat_thickness;
    run.time = run.time3[2];
    run.year = run.yrflag == 0 ? 360.0 : run.yrflag >= 3 ? 365.25 : 366.0;

    float lonmn = 0, lonmx = 0;
    subdomain_range(lonmn, lonmx);

    bigrid(depths);

    int ibads = 0, ibadl = 0;
    check_and_sum_thicknesses(run, ibads, ibadl);
    if (ibads != 0 || ibadl != 0) {
        const bool archt = run.deck.flnm.find("archt") != std::string::npos;
        mismatch_lines(archt ? "warning - wrong bathymetry for this archive file"
                             : "error - wrong bathymetry for this archive file",
                       ibads, ibadl);
        if (!archt) rt::stop();
    }

    island_free_depths(run);
}

// The workstation, then the fields every map reads.
void graphics_and_fields(Run& run) {
    start_graphics(run, run.deck.gray);
    quormproc_fields::derive(run);
}

// ------------------------------------------------------------ map title

void title_text(Run& run) {
    static const char* cmonth = "JanFebMarAprMayJunJulAugSepOctNovDec";
    auto month_name = [](int m) { return std::string(cmonth + 3 * (std::clamp(m, 1, 12) - 1), 3); };
    std::string date;
    const double span = run.time3[1] - run.time3[0];
    const double offset = run.yrflag == 0 ? 15.0 : run.yrflag == 1 ? 15.25 : 0.0;
    auto span_text = [&](const char* head, double start, double end, bool two) {
        return rt::fmt_string(two ? "(a7,f7.2,'-',f7.2)" : "(a7,f7.3,'-',f7.3)", {head, start, end});
    };
    if (run.artype == 1 && run.deck.yrflgi < 0) {
        date = rt::fmt_string("(a,f8.2,2x)", {"  model day:", run.time});
    } else if (run.artype == 1) {
        int iyear = 0, month = 1, iday = 1, ihour = 0;
        calwint(run.time, run.yrflag, iyear, month, iday, ihour);
        date = rt::fmt_string("('   ',a3,i3.2,',',i5.4,i3.2,'Z   ')", {month_name(month), iday, iyear, ihour});
    } else if (run.artype == 2 && span < static_cast<double>(1.1f)) {
        int iyear = 0, month = 1, iday = 1, ihour = 0;
        calwint(run.time, run.yrflag, iyear, month, iday, ihour);
        date = rt::fmt_string("('   ',a3,i3.2,',',i5.4,' MEAN  ')", {month_name(month), iday, iyear});
    } else if (run.artype == 4) {
        if (run.yrflag == 3)
            date = span_text(" diff: ", run.time3[0] / run.year + 1901.0, run.time3[1] / run.year + 1901.0, true);
        else
            date = span_text(" diff: ", (offset + run.time3[0]) / run.year, (offset + run.time3[1]) / run.year,
                             run.time3[1] / run.year > 100.0);
    } else {
        const char* head = run.artype == 2 ? " mean: " : " sdev: ";
        // A single-step archive has no interval between its records.
        const double half = nstep > 1 ? span * 0.5 / (nstep - 1) : 0.0;
        const double start = (offset + (run.time3[0] - half)) / run.year;
        const double end = (offset + (half + run.time3[1])) / run.year;
        if (run.yrflag == 3)
            date = span_text(head, start + 1901.0, end + 1901.0, true);
        else
            date = span_text(head, start, end, run.time3[1] / run.year > 100.0);
    }
    run.label.replace(label_date, label_date_len, fixed_length(date, label_date_len));
    const std::string expt =
        rt::fmt_string("(' [',i2.2,'.',i1.1,a1,']')", {run.iexpt / 10, run.iexpt % 10, "Q"});
    run.label.replace(label_expt, label_end - label_expt, fixed_length(expt, label_end - label_expt));
    rt::fmt_write(6, "(' now plotting:',a30)", {run.label.substr(label_date, label_end - label_date)});
    log_flush();
    run.nquad = -1;
}

// ------------------------------------------------------------ map labels

// Region name, interval and range texts of quormproc's maps.
void labels(const Run& run, const MapRoad& m) {
    region_label(run.deck.region, run.xlab0, run.ylab0, run.csb, run.qq, run.xlab1, run.ylab1, m.cf1, m.cu, conrng.amn,
                 conrng.amx, run.xlab2, run.ylab2, m.cf2, run.csn);
}

// --------------------------------------------------------- surface maps

// The field of a map that is built from two others: flag where srfht is,
// and where either holds a data void (a sea point without a value).
void build_difference(Run& run, const Array2<float>& b) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i)
            run.util1(i, j) = srfht(i, j) == flag || srfht(i, j) > void_half || b(i, j) > void_half
                                  ? flag
                                  : srfht(i, j) - b(i, j);
}

void surface_maps(Run& run) {
    std::string f1;
    float qqin = 0.0f;
    int which = 0;

    run.nquad = -1;
    bathymetry_and_flux_maps(run);
    ice_maps(run);

    // Heights: the montg/ssshqq/sshqq chain.
    const char* fcm = fmt_unit(f1, " cm");
    MapRoad hm{.lo = 2, .hi = 50, .cu = " cm"};
    hm.cfmt = fcm;
    auto height = [&](const char* title, const char* echo, const float* field, float q) {
        if (q < 0.0f) return;
        MapRoad m = hm;
        m.title = title;
        m.echo = echo;
        road(run, m, field, q);
    };
    blkinr3(qqin, which, "montqq", fcm, "ssshqq", fcm, "sshqq ", fcm);
    if (which == 1) {
        height("  montg. height   ", "montg = ", montg.data(), qqin);
        blkinr2(qqin, which, "baroqq", fcm, "sshqq ", fcm);
        if (which == 1) {
            build_difference(run, montg);
            height("  p.baro. height  ", "pbaro = ", run.util1.data(), qqin);
            blkinr(qqin, "sshqq ", fcm);
        }
    } else if (which == 2) {
        height("       steric SSH ", "steric = ", steric.data(), qqin);
        blkinr2(qqin, which, "nsshqq", fcm, "sshqq ", fcm);
        if (which == 1) {
            build_difference(run, steric);
            height("   non-steric SSH ", "pbaro = ", run.util1.data(), qqin);
            blkinr(qqin, "sshqq ", fcm);
        }
    }
    height(" sea surf. height ", "srfht = ", srfht.data(), qqin);

    const char* fke = "(\"blkinr: \",a6,\" =\",                 f11.4,\" cm^2/s^2\")";
    if (run.artype >= 2) {
        blkinr(qqin, "bkeqq ", fke);
        if (qqin >= 0.0f) {
            MapRoad m{.title = "    baro.k.e./mass", .echo = "kebaro= ", .cu = " cm^2/s^2", .eddy = true};
            m.cfmt = fke;
            road(run, m, kebaro.data(), qqin);
        }
    }
    barotropic_maps(run);

    mixed_layer_maps(run);
    if (run.artype >= 2) {
        blkinr(qqin, "mkeqq ", fke);
        if (qqin >= 0.0f) {
            MapRoad m{.title = "    mixl.k.e./mass", .echo = "kemix = ", .cu = " cm^2/s^2", .eddy = true};
            m.cfmt = fke;
            road(run, m, kemix.data(), qqin);
        }
    }
    group_break(run);
}

// ---------------------------------------------------------- layer groups

// Layer kinetic energy: archive types other than instantaneous only.
void layer_ke_map(Run& run, int k, int kf, int kin) {
    if (run.artype < 2) return;
    const char* fke = "(\"blkinr: \",a6,\" =\",                 f11.4,\" cm^2/s^2\")";
    const std::string tt = layer_title(k, kin, "('sig=',f5.2,' ke/mass ')", "('layer=',i2.2,'  ke/mass ')");
    layer_field_map(run, {.title = tt.c_str(), .echo = "k.e./mass  = ", .cu = " cm^2/s^2", .eddy = true}, run.qqke,
                    run.qqcke, k == kf, "keqq  ", fke, fke, [k](int i, int j) { return ke(i, j, 2 * k); },
                    [&run, k](int i, int j) { return layer_blank(run, i, j, k); });
}


}  // namespace

int main() {
    const MapStyle style = {.colour_intervals = true, .auto_centre = true, .track_overlay = true,
                            .arrow_region = true, .thin_w_and_interface = true, .loclab_point = true,
                            .layer_strmf_scan_all = true, .tracer_unit_end = " ", .offset = 0.0f,
                            .labels = labels, .layer_extra = layer_ke_map};
    Deck deck;
    deck_head(deck, style);
    Run run(deck, style);
    allocate_and_lay_out(run);
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) p(i, j, 1) = 0.0f;
    archive_input(run);
    graphics_and_fields(run);
    title_text(run);
    surface_maps(run);
    layer_groups(run);
    quormproc_sections(run, [](Run& r) { vertical_velocity_down_to(r, r.kkin); });
}
