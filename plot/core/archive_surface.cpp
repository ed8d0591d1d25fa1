// The surface maps of the archive plot programs: bathymetry and fluxes, ice,
// heights, barotropic flow and the mixed layer.
#include "archive_maps.h"

#include <algorithm>
#include <string>

#include "archive_core.h"
#include "blkin.h"
#include "mod_plot.h"
#include "rt/chars.h"
#include "rt/fortran.h"

namespace core {

using namespace mod_plot;
using rt::fixed_length;
using rt::flag;
constexpr float void_half = rt::spval_half;  // values above 2^99 are void

// A map of a field as it stands: its deck line (the units in the echo, none
// without), the skip test and the road.
void field_map(Run& run, const char* name, const char* unit, const float* field, MapRoad m) {
    std::string buf;
    const char* fmt = unit ? fmt_unit(buf, unit) : "(\"blkinr: \",a6,\" =\",f11.4)";
    float qqin = 0.0f;
    blkinr(qqin, name, fmt);
    if (qqin < 0.0f) return;
    m.cfmt = fmt;
    road(run, m, field, qqin);
}

// Bathymetry (with a line pass), surface heat flux, evaporation minus
// precipitation and the surface trends; a group break.
void bathymetry_and_flux_maps(Run& run) {
    std::string f1, f2;
    float qqin = 0.0f;
    blkinr(qqin, "botqq ", fmt_unit(f1, " m"));
    if (qqin >= 0.0f) {
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) run.util1(i, j) = p(i, j, kk + 1);
        MapRoad m{.title = " bathymetry       ", .lo = 10.0f, .cu = " m", .ci_text = ci_m, .range_text = range61,
                  .line_pass = true};
        m.cfmt = fmt_unit(f2, " m");
        road(run, m, run.util1.data(), qqin);
    }
    field_map(run, "flxqq ", " w/m^2", surflx.data(),
              {.title = " surf. heat flux  ", .lo = 2, .hi = 50, .echo = "surflx= ", .cu = " w/m^2",
               .ci_text = "('ci ',f5.1,' w/m^2')", .range_text = "(f7.1,' to',f8.1)"});
    field_map(run, "empqq ", " mm/day", emnp.data(),
              {.title = " surf. evap-precip", .lo = 2, .hi = 500, .echo = "  emnp= ", .cu = " mm/day",
               .ci_text = "('ci ',f5.1,' mm/day')", .range_text = "(f7.1,' to',f8.1)"});
    field_map(run, "ttrqq ", " deg/day", ttrend.data(),
              {.title = " surf. temp. trend", .lo = 2, .hi = 50, .echo = "ttrend= ", .cu = " deg/day",
               .cf1 = "(f10.3)", .cf2 = "(f10.3)", .ci_text = "('ci ',f5.3,' deg/day')",
               .range_text = "(f7.3,' to',f8.3)"});
    field_map(run, "strqq ", " psu/day", strend.data(),
              {.title = " surf. saln. trend", .lo = 2, .hi = 50, .echo = "strend= ", .cu = " psu/day",
               .cf1 = "(f10.3)", .cf2 = "(f10.3)", .ci_text = "('ci ',f5.3,' psu/day')",
               .range_text = "(f7.3,' to',f8.3)"});
    group_break(run);
}

// Ice coverage, thickness and temperature; a group break.
void ice_maps(Run& run) {
    field_map(run, "icvqq ", run.style.ice_cover_unit, covice.data(),
              {.title = "     ice coverage ", .lo = 0.01f, .hi = 1, .echo = "covice = ", .cu = " ", .cf1 = "(f10.2)",
               .cf2 = "(f10.3)", .ci_text = "('ci ',f5.2)", .range_text = "(f5.3,' to',f6.3)"});
    field_map(run, "ithqq ", " m", thkice.data(),
              {.title = "    ice thickness ", .lo = 0.01f, .hi = 10, .echo = "thkice = ", .cu = " m", .cf1 = "(f10.2)",
               .cf2 = "(f10.2)", .ci_text = "('ci ',f5.2,' m')", .range_text = "(f5.2,' to',f6.2)"});
    field_map(run, "ictqq ", " deg", temice.data(),
              {.title = "   ice temperture ", .lo = 0.1f, .hi = 5, .cu = " deg", .cf1 = "(f10.3)", .cf2 = "(f10.2)",
               .ci_text = "('ci ',f6.3,' deg')", .range_text = "(f6.2,' to',f6.2)"});
    group_break(run);
}

// Barotropic speed, components or arrows, and stream function (of the
// transports in uflux, vflux); a group break.
void barotropic_maps(Run& run) {
    std::string fs, f2;
    const char* fcms = fmt_unit(fs, " cm/s");
    const char* fsv = fmt_unit(f2, " sv");
    float qqin = 0.0f, bspd = -1.0f, qqsf = 0.0f, centre = 0.0f;
    int which = 0;
    run.thresh = 0.0f;
    blkinr2(qqin, which, "bspdqq", fcms, "bsfqq ", fsv);
    if (which == 1) {
        bspd = qqin;
        if (run.deck.kpalet >= 2 && bspd > 0.0f) blkinr(centre, "center", fcms);
        blkinr(run.thresh, "bthrsh", fcms);
        blkinr(qqsf, "bsfqq ", fsv);
    } else {
        qqsf = qqin;
    }
    if (bspd >= 0.0f) {
        build_speed(run, ubaro.data(), vbaro.data());
        MapRoad m{.title = "    baro. speed   ", .lo = 0.01f, .hi = 100, .echo = "bspeed = ", .cu = " cm/s",
                  .ci_text = ci_cms, .range_text = range61};
        m.held = &centre;
        m.read_centre = false;
        road(run, m, run.util1.data(), bspd);
    }
    flow_maps(run, ubaro.data(), vbaro.data(), false);
    if (qqsf >= 0.0f) {
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                const int im = std::max(i - 1, 1), jm = std::max(j - 1, 1);
                // No transport where a depth has no value, as on land.
                run.uflux(i, j) = iu(i, j) == 1 && p(i, j, kk + 1) != flag && p(im, j, kk + 1) != flag
                                      ? std::min(p(i, j, kk + 1), p(im, j, kk + 1)) * ubaro(i, j)
                                      : 0.0f;
                run.vflux(i, j) = iv(i, j) == 1 && p(i, j, kk + 1) != flag && p(i, jm, kk + 1) != flag
                                      ? std::min(p(i, j, kk + 1), p(i, jm, kk + 1)) * vbaro(i, j)
                                      : 0.0f;
            }
        stream_function(run, run.uflux, run.vflux);
        MapRoad m{.title = "barotropic strmf. ", .lo = 1, .hi = 50, .cu = " Sv", .ci_text = "('ci ',f4.1,' sv')",
                  .range_text = range61, .stream = true};
        m.cfmt = fsv;
        road(run, m, run.util1.data(), qqsf);
    }
    group_break(run);
}

// The mixed-layer maps from a frame of their own: velocities by mthrsh, the
// boundary- and mixed-layer thicknesses, temperature, salinity, density.
void mixed_layer_maps(Run& run) {
    std::string fs;
    run.nquad = -1;
    blkinr(run.thresh, "mthrsh", fmt_unit(fs, " cm/s"));
    flow_maps(run, umix.data(), vmix.data(), true);
    field_map(run, "bltqq ", " m", dpbl.data(),
              {.title = "bnd.layr.thickness", .lo = 10, .cu = " m", .ci_text = ci_m, .range_text = range61,
               .line_pass = true});
    field_map(run, "mltqq ", " m", dpmixl.data(),
              {.title = "mix.layr.thickness", .lo = 10, .cu = " m", .ci_text = ci_m, .range_text = range61,
               .line_pass = true});
    field_map(run, "sstqq ", " deg", tmix.data(),
              {.title = "mix.layr.temp     ", .lo = 0.1f, .hi = 5, .cu = " deg", .cf1 = "(f10.3)", .cf2 = "(f10.2)",
               .ci_text = "('ci ',f6.3,' deg')", .range_text = "(f5.2,' to',f6.2)"});
    field_map(run, "sssqq ", " psu", smix.data(),
              {.title = "mix.layr.saln     ", .lo = 0.02f, .hi = 2, .cu = " psu", .cf1 = "(f10.3)", .cf2 = "(f10.2)",
               .ci_text = "('ci ',f5.3,' psu')", .range_text = "(f6.2,' to',f7.2)"});
    field_map(run, "ssdqq ", " sig", thmix.data(),
              {.title = "mix.layr.dens     ", .lo = 0.1f, .hi = 0.5f, .cu = " sig", .cf1 = "(f10.3)", .cf2 = "(f10.2)",
               .ci_text = "('ci ',f5.3,' sig')", .range_text = "(f5.2,' to',f6.2)"});
}

namespace {

// The field of a map that is built from two others: flag where srfht is,
// and where either holds a data void (a sea point without a value).
void build_difference(Run& run, const Array2<float>& b) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i)
            run.util1(i, j) = srfht(i, j) == flag || srfht(i, j) > void_half || b(i, j) > void_half
                                  ? flag
                                  : srfht(i, j) - b(i, j);
}

// The heights: the montg/ssshqq/sshqq chain.
void height_chain(Run& run) {
    std::string f1;
    float qqin = 0.0f;
    int which = 0;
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
    // A Montgomery (1) or steric (2) height first, then its difference from
    // the sea-surface height when its deck line comes next.
    struct Chain {
        const Array2<float>& base;
        const char *title, *echo, *difference_name, *difference_title;
    };
    const Chain chains[2] = {{montg, "  montg. height   ", "montg = ", "baroqq", "  p.baro. height  "},
                             {steric, "       steric SSH ", "steric = ", "nsshqq", "   non-steric SSH "}};
    blkinr3(qqin, which, "montqq", fcm, "ssshqq", fcm, "sshqq ", fcm);
    if (which == 1 || which == 2) {
        const Chain& c = chains[which - 1];
        height(c.title, c.echo, c.base.data(), qqin);
        blkinr2(qqin, which, c.difference_name, fcm, "sshqq ", fcm);
        if (which == 1) {
            build_difference(run, c.base);
            height(c.difference_title, "pbaro = ", run.util1.data(), qqin);
            blkinr(qqin, "sshqq ", fcm);
        }
    }
    height(" sea surf. height ", "srfht = ", srfht.data(), qqin);
}

// A kinetic energy map of an archive type other than instantaneous.
void ke_map(Run& run, const char* name, const char* title, const char* echo, const float* field) {
    if (run.artype < 2) return;
    float qqin = 0.0f;
    blkinr(qqin, name, fke);
    if (!(qqin >= 0.0f)) return;
    MapRoad m{.title = title, .echo = echo, .cu = " cm^2/s^2", .eddy = true};
    m.cfmt = fke;
    road(run, m, field, qqin);
}

}  // namespace

void surface_maps(Run& run) {
    run.nquad = -1;
    bathymetry_and_flux_maps(run);
    ice_maps(run);
    if (run.style.height_chain)
        height_chain(run);
    else
        field_map(run, "sshqq ", " cm", srfht.data(),
                  {.title = " sea surf. height ", .lo = 2, .hi = 50, .echo = "srfht = ", .ci_text = "('ci ',f4.1,' cm')",
                   .range_text = range61});
    ke_map(run, "bkeqq ", "    baro.k.e./mass", "kebaro= ", kebaro.data());
    barotropic_maps(run);
    mixed_layer_maps(run);
    ke_map(run, "mkeqq ", "    mixl.k.e./mass", "kemix = ", kemix.data());
    group_break(run);
}

}  // namespace core
