// The layer groups of the archive plot programs: each layer's velocity,
// vertical velocity and interface, scalar, tracer, own and stream-function maps.
#include "archive_maps.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "archive_core.h"
#include "blkin.h"
#include "mod_plot.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/fortran.h"

namespace core {

using namespace mod_plot;
using rt::fixed_length;
using rt::flag;

namespace {

// A text for a quoted format literal: a quote inside is doubled.
std::string quote_doubled(std::string_view text) {
    std::string s;
    for (char c : text) {
        // A quote ends up twice in the output and other characters once, so a"b becomes a""b.
        // Undoubled, it would close the literal early and the rest of the text would be read as
        // edit descriptors.
        s += c;
        if (c == '"') s += c;
    }
    return s;
}

// The deck-line format of a tracer: the units follow the number directly.
std::string tracer_line_format(const Run& run, int ktr) {
    // The result is itself a format, built by joining three pieces. With units mg and an empty
    // unit end it reads ("blkinr: ",a6," =",f11.4,"mg"). The style's unit end is joined after the
    // doubling, so it goes in exactly as the style gives it.
    return rt::fmt_string("(a,a,a)", {"(\"blkinr: \",a6,\" =\",f11.4,\"",
                                      quote_doubled(trim(run.deck.ctrc_units[ktr])) + run.style.tracer_unit_end, "\")"});
}

// True where the interface under layer k lies less than a centimetre above the bottom interface:
// with the bottom at 100 m, 99.995 counts and 99.9 does not. It tests the layer's lower interface,
// whereas top_at_bottom tests the upper one. For k = kk it compares the bottom with itself and so
// holds at ordinary depths.
bool interface_at_bottom(int i, int j, int k) { return p(i, j, k + 1) + 0.01f > p(i, j, kk + 1); }

// The blanking of the layer velocity maps: thin (mthin) or off density (mdens).
void velocity_mask(Run& run, int k) {
    // Works in place on util1, so it has to run after the velocity field is built there and before
    // the road draws it.
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            // A point without a value stays as it is, which also spares it the thickness and
            // density tests.
            if (run.util1(i, j) == flag) continue;
            // The two options act independently here: either one that is on can blank the point.
            // In layer_blank, by contrast, mdens brings the thin test with it.
            if ((run.deck.mthin && thin(i, j, k)) || (run.deck.mdens && off_density(i, j, k))) run.util1(i, j) = flag;
        }
}

}  // namespace

// The 18-character title of a layer map: by target density (kin > 0) or layer number.
std::string layer_title(int k, int kin, const char* sig, const char* lay, std::string_view extra) {
    // The sign of kin picks the title form: kin = 3 gives the target density of layer k, kin = -3
    // its number. The formats are laid out for 18 characters, for example 'sig=' (4), f5.2 (5) and
    // ' speed   ' (9). An extra text is passed as a second value, so its format needs a descriptor
    // for it.
    if (extra.empty()) return kin > 0 ? rt::fmt_string(sig, {theta(k)}) : rt::fmt_string(lay, {k});
    return kin > 0 ? rt::fmt_string(sig, {theta(k), extra}) : rt::fmt_string(lay, {k, extra});
}

namespace {

// Layer speed, then components and speed at half interval, or arrows.
void layer_velocity_maps(Run& run, int k, int kf, int kin) {
    std::string ft, tt;
    const float* uk = u.ptr(1, 1, 2 * k);
    const float* vk = v.ptr(1, 1, 2 * k);
    const char* fcms = fmt_unit(ft, " cm/s");
    // The deck lines are read at the group's first layer only. The values stay in the run record
    // and serve the group's other layers.
    if (k == kf) {
        float value = 0;
        int which = 0;
        // The next deck line may carry either name, and which tells the one found. A speed
        // interval (which = 1) is followed by its own centre line, where one is due, and then by
        // vthrsh. If vthrsh comes at once, the value is already the threshold and no speed map is
        // asked for.
        blkinr2(value, which, "spdqq ", fcms, "vthrsh", fcms);
        if (which == 1) {
            run.spdqq = value;
            // The centre line is expected only with a palette of 2 or more and a positive
            // interval. This condition has to agree with the deck, as a line taken or left here
            // shifts every read after it.
            if (run.deck.kpalet >= 2 && run.spdqq > 0.0f) blkinr(run.qqcspd, "center", fcms);
            blkinr(run.thresh, "vthrsh", fcms);
        } else {
            run.thresh = value;
            // A negative interval switches the speed map off for the whole group.
            run.spdqq = -1.0f;
        }
    }
    const char* spd_sig = run.deck.baclin ? "('sig=',f5.2,' bcl.spd.')" : "('sig=',f5.2,' speed   ')";
    const char* spd_lay = run.deck.baclin ? "('layer=',i2.2,'  bcl.spd.')" : "('layer=',i2.2,'  speed   ')";
    if (run.spdqq >= 0.0f) {
        build_speed(run, uk, vk);
        velocity_mask(run, k);
        tt = layer_title(k, kin, spd_sig, spd_lay);
        MapRoad m{.title = tt.c_str(), .lo = 0.01f, .hi = 100, .echo = "speed  = ", .cu = " cm/s", .ci_text = ci_cms,
                  .range_text = range61, .colour_auto = false};
        // The centre was read above, ahead of vthrsh. The road is therefore given the held value
        // and told not to read, or it would look for a centre line where the deck has already
        // moved on.
        m.held = &run.qqcspd;
        m.read_centre = false;
        road(run, m, run.util1.data(), run.spdqq);
    }
    // The sign of the threshold chooses the form of the map: negative gives three contour maps,
    // positive gives arrows, and zero gives neither. With -10 the two components are drawn at an
    // interval of 10 and the speed at 5.
    if (run.thresh < 0.0f) {
        float qqin = -run.thresh;
        std::string t1 = layer_title(k, kin, run.deck.baclin ? "('sig=',f5.2,' u-b.vel.')" : "('sig=',f5.2,' u-veloc.')",
                                     run.deck.baclin ? "('layer=',i2.2,'  u-b.vel.')" : "('layer=',i2.2,'  u-veloc.')");
        std::string t2 = layer_title(k, kin, run.deck.baclin ? "('sig=',f5.2,' v-b.vel.')" : "('sig=',f5.2,' v-veloc.')",
                                     run.deck.baclin ? "('layer=',i2.2,'  v-b.vel.')" : "('layer=',i2.2,'  v-veloc.')");
        std::string t3 = layer_title(k, kin, spd_sig, spd_lay);
        // What the three maps have in common. Title, echo and centre rule are set on the copies;
        // the titles are pointers into t1, t2 and t3, which must outlive the road calls.
        const MapRoad base{
            .lo = 0.01f, .hi = 100, .cu = " cm/s", .ci_text = ci_cms, .range_text = range61, .colour_auto = false};
        MapRoad mu = base, mv = base, ms = base;
        mu.title = t1.c_str();
        mu.echo = "u-vel  = ";
        mu.centre = MapRoad::zero;
        mv.title = t2.c_str();
        mv.echo = "v-vel  = ";
        mv.centre = MapRoad::zero;
        ms.title = t3.c_str();
        ms.echo = "speed  = ";
        ms.centre = MapRoad::speed;
        // The three fields share util1, so each is built, blanked and drawn before the next one
        // overwrites it.
        build_ucomp(run, uk);
        velocity_mask(run, k);
        road(run, mu, run.util1.data(), qqin);
        build_vcomp(run, vk);
        velocity_mask(run, k);
        road(run, mv, run.util1.data(), qqin);
        qqin = qqin * 0.5f;
        build_speed(run, uk, vk);
        velocity_mask(run, k);
        road(run, ms, run.util1.data(), qqin);
    } else if (run.thresh > 0.0f) {
        tt = layer_title(k, kin, run.deck.baclin ? "('sig=',f5.2,' bcl.vel.')" : "('sig=',f5.2,' velocity')",
                         run.deck.baclin ? "('layer=',i2.2,'  bcl.vel.')" : "('layer=',i2.2,'  velocity')");
        // The callback decides for each arrow whether it is drawn. Land is tested first; then,
        // with mthin on, the layer must be at least a centimetre thick at the point. The density
        // option mdens has no effect on the arrows.
        arrow_map(run, tt.c_str(), uk, vk, [&run, k](int i, int j, float du, float dv) {
            if (!arrow_clear_of_land(run, i, j, du, dv)) return false;
            return !run.deck.mthin || p(i, j, k + 1) >= p(i, j, k) + 0.01f;
        });
    }
}

}  // namespace


// A negative interval means no map, and because the value is kept by the caller it also skips the
// map in the group's later layers. A null name leaves qqv as the caller set it, for an interval
// line that has been read already.
bool layer_map_wanted(float& qqv, bool first, const char* name, const char* fmt) {
    if (first && name) blkinr(qqv, name, fmt);
    return qqv >= 0.0f;
}

// The map description is taken by value, since the centre settings are filled in here. The centre
// line is read at the first layer into the caller's variable, and later layers reuse it from
// there.
void layer_map_road(Run& run, MapRoad m, float& qqv, float& centre, bool first, const char* cfmt) {
    m.cfmt = cfmt;
    m.held = &centre;
    m.read_centre = first;
    road(run, m, run.util1.data(), qqv);
}

namespace {

// Vertical velocity (cm/day) and interface depth (m), each with a line pass.
void layer_wvel_and_interface_maps(Run& run, int k, int kf, int kin) {
    const bool first = k == kf;
    // Both the program's style and the deck must ask for it; mthin alone does not blank these two
    // maps.
    const bool blank_thin = run.style.thin_w_and_interface && run.deck.mthin;
    std::string fw, fm, tt;
    fmt_unit(fw, " cm/day");
    fmt_unit(fm, " m");
    if (first) {
        float value = 0;
        int which = 0;
        // As with the speed, one deck line may carry either name. If it is infqq, the vertical
        // velocity is left out and the value read is already the interface interval.
        blkinr2(value, which, "wvelqq", fw.c_str(), "infqq ", fm.c_str());
        if (which == 1) {
            // Held at -1 or above so that a deck value can never equal the -99 that marks an infqq
            // line already read. A deck value of -99 becomes -1: no map, but infqq is still read
            // below.
            run.qqwvel = std::max(value, -1.0f);
        } else {
            run.qqinf = value;
            run.qqwvel = -99.0f;
        }
    }
    if (run.qqwvel >= 0.0f) {
        // At the first layer the need for this field is known only once the interval has been
        // read, so it is built here. It must be done before run.w is read below.
        vertical_velocity_down_to(run, k);
        tt = layer_title(k, kin, "('sig=',f5.2,' w.veloc ')", "('layer=',i2.2,'  w.veloc ')");
        MapRoad m{.title = tt.c_str(), .lo = 10, .cu = " cm/day", .cf1 = "(f10.2)", .cf2 = "(f10.1)",
                  .ci_text = "('ci ',f5.2,' cm/day')", .range_text = range61, .line_pass = true};
        m.cfmt = fw.c_str();
        m.held = &run.qqciwf;
        m.read_centre = first;
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                const float x = run.w(i, j, 2 * k);
                // From m/s to cm/day: 86400 s times 100 cm is 8.64e6, so 1e-5 m/s becomes 86.4
                // cm/day. The flag is passed on unscaled, because a multiplied flag would no
                // longer compare equal to it.
                run.util1(i, j) = x == flag || (blank_thin && thin(i, j, k)) ? flag : x * 8.64e6f;
            }
        road(run, m, run.util1.data(), run.qqwvel);
    }
    // Read after the vertical velocity map, whose centre line may come first in the deck. It is
    // skipped when the line was already taken in place of wvelqq.
    if (first && run.qqwvel != -99.0f) blkinr(run.qqinf, "infqq ", fm.c_str());
    tt = layer_title(k, kin, "('sig=',f5.2,'  i.depth')", "('layer=',i2.2,'   i.depth')");
    // The name is null because the interval has been read by now, on either path. The field is the
    // lower interface, p(k + 1).
    layer_field_map(run, {.title = tt.c_str(), .lo = 10, .cu = " m", .ci_text = ci_m, .range_text = range61, .line_pass = true},
                    run.qqinf, run.qqcinf, first,
                    nullptr, fm.c_str(), fm.c_str(), [k](int i, int j) { return p(i, j, k + 1); },
                    [k, blank_thin](int i, int j) { return blank_thin && interface_at_bottom(i, j, k); });
}

// Thickness, temperature, salinity and density.
void layer_scalar_maps(Run& run, int k, int kf, int kin) {
    const bool first = k == kf;
    auto blanked = [&run, k](int i, int j) { return layer_blank(run, i, j, k); };
    std::string fm, fd, fs, fc, fsig, tt;
    fmt_unit(fm, " m");
    tt = layer_title(k, kin, "('sig=',f5.2,'  thknss ')", "('layer=',i2.2,'   thknss ')");
    // Blanked only where the layer's top is at the bottom, not by layer_blank, so thin layers
    // still show their thickness whatever mthin and mdens say.
    layer_field_map(run, {.title = tt.c_str(), .lo = 10, .cu = " m", .ci_text = ci_m, .range_text = range61, .line_pass = true},
                    run.qqthk, run.qqcthk, first,
                    "thkqq ", fm.c_str(), fm.c_str(), [k](int i, int j) { return dp(i, j, k); },
                    [k](int i, int j) { return top_at_bottom(i, j, k); });
    fmt_unit(fd, " deg");
    tt = layer_title(k, kin, "('sig=',f5.2,'  temp   ')", "('layer=',i2.2,'   temp   ')");
    layer_field_map(run, {.title = tt.c_str(), .lo = 0.1f, .hi = 0.5f, .cu = " deg", .cf1 = "(f10.3)", .cf2 = "(f10.2)",
                     .ci_text = "('ci ',f6.3,' deg')", .range_text = "(f5.2,' to',f6.2)"},
                    run.qqtem, run.qqctem, first, "temqq ", fd.c_str(), fd.c_str(),
                    [k](int i, int j) { return temp(i, j, 2 * k); }, blanked);
    fmt_unit(fs, " psu");
    tt = layer_title(k, kin, "('sig=',f5.2,' salinity')", "('layer=',i2.2,'  salinity')");
    layer_field_map(run, {.title = tt.c_str(), .cu = " psu", .cf1 = "(f10.3)", .cf2 = "(f10.2)",
                     .ci_text = "('ci ',f5.3,' psu')", .range_text = "(f5.2,' to',f6.2)"},
                    run.qqsal, run.qqcsal,
                    first, "salqq ", fs.c_str(), fs.c_str(), [k](int i, int j) { return saln(i, j, 2 * k); }, blanked);
    fmt_unit(fc, "kg/m^3");
    fmt_unit(fsig, " sig");
    tt = layer_title(k, kin, "('sig=',f5.2,' density ')", "('layer=',i2.2,'  density ')");
    // Titles by density go with a range written to three decimals, 26.523 rather than 26.52. The
    // interval line is echoed in sig and the centre line in kg/m^3, hence the two formats in the
    // call.
    layer_field_map(run, {.title = tt.c_str(), .lo = 0.01f, .hi = 0.5f, .cu = " sig", .cf1 = "(f10.3)",
                     .cf2 = kin > 0 ? "(f10.3)" : "(f10.2)", .ci_text = "('ci ',f5.3,' sig')",
                     .range_text = kin > 0 ? "(f6.3,' to',f6.3)" : "(f6.2,' to',f6.2)"},
                    run.qqtth, run.qqctth, first, "tthqq ", fsig.c_str(), fc.c_str(),
                    [k](int i, int j) { return th3d(i, j, 2 * k); }, blanked);
}

// Each tracer has its own interval and centre in the run record. At the first layer the trcqq
// lines are therefore read once per tracer, in tracer order, each map being drawn before the next
// tracer's line is read.
void layer_tracer_maps(Run& run, int k, int kf, int kin) {
    for (int ktr = 1; ktr <= ntracr; ++ktr) {
        const std::string cline = tracer_line_format(run, ktr);
        // The deck gives a bare descriptor; in parentheses it becomes a format, f8.3 turning into
        // (f8.3), which is then brought to 10 characters.
        std::string edit = "(";
        edit.append(rt::trim_right(run.deck.ctrc_format[ktr])).append(")");
        const std::string cfrmt = fixed_length(edit, 10);
        const std::string units = trim(run.deck.ctrc_units[ktr]);
        // Both forms come to 18 characters with the name at 8: 4 + 5 + 1 + 8 by density, 6 + 2 + 2
        // + 8 by number.
        const std::string tt = layer_title(k, kin, "('sig=',f5.2,1x,a8)", "('layer=',i2.2,2x,a8)",
                                           fixed_length(run.deck.ctrc_title[ktr], 8));
        // The own label texts: the tracer's format (8 characters) and units.
        const std::string f8 = fixed_length(run.deck.ctrc_format[ktr], 8), quoted = quote_doubled(units);
        // For f8.3 and mg these read, blanks aside, ("ci ",f8.3,1x,"mg") and (f8.3," to",f8.3).
        // Only the units need their quotes doubled, as they alone stand inside a literal.
        const std::string ci = "(\"ci \"," + f8 + ",1x,\"" + quoted + "\")", range = "(" + f8 + ",\" to\"," + f8 + ")";
        layer_field_map(run, {.title = tt.c_str(), .lo = 0.1f, .hi = 0.5f, .cu = units.c_str(), .cf1 = cfrmt.c_str(),
                         .cf2 = cfrmt.c_str(), .ci_text = ci.c_str(), .range_text = range.c_str(), .tracer = true},
                        run.qqtrc[ktr], run.qqctrc[ktr], k == kf, "trcqq ", cline.c_str(), cline.c_str(),
                        [k, ktr](int i, int j) { return trcr(i, j, 2 * k, ktr); },
                        [&run, k](int i, int j) { return layer_blank(run, i, j, k); });
    }
}

// Layer stream function of the layer transports.
void layer_strmf_map(Run& run, int k, int kf, int kin) {
    const bool first = k == kf;
    std::string fsv;
    fmt_unit(fsv, " sv");
    if (first) blkinr(run.qqsfn, "sfnqq ", fsv.c_str());
    // Leaves before the transports are computed and before the road could read a centre line, so a
    // negative interval has no centre line after it.
    if (run.qqsfn < 0.0f) return;
    const std::string tt = layer_title(k, kin, "('sig=',f5.2,'   strmf ')", "('layer=',i2.2,'    strmf ')");
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            // The first column and row have no neighbour before them, so they use themselves: at i
            // = 1 the mean thickness is simply that of the cell.
            const int im = std::max(i - 1, 1), jm = std::max(j - 1, 1);
            // No transport where a thickness has no value, as on land.
            run.uflux(i, j) = iu(i, j) == 1 && dp(i, j, k) != flag && dp(im, j, k) != flag
                                  ? 0.5f * u(i, j, 2 * k) * (dp(i, j, k) + dp(im, j, k))
                                  : 0.0f;
            // The transport per unit width is the velocity times the mean thickness of the two
            // cells it lies between: 0.2 m/s between 10 m and 20 m gives 0.5 * 0.2 * 30 = 3 m^2/s.
            run.vflux(i, j) = iv(i, j) == 1 && dp(i, j, k) != flag && dp(i, jm, k) != flag
                                  ? 0.5f * v(i, j, 2 * k) * (dp(i, j, k) + dp(i, jm, k))
                                  : 0.0f;
        }
    stream_function(run, run.uflux, run.vflux);
    MapRoad m{.title = tt.c_str(), .lo = 0.25f, .cu = " Sv", .ci_text = "('ci ',f4.1,' sv')", .range_text = range61,
              .stream = true, .stream_scan_all = run.style.layer_strmf_scan_all};
    std::string fc;
    // The buffer fc is declared outside this expression because the format must last until the
    // road has used it. Without units from the style, the echo shows the number alone.
    m.cfmt = run.style.layer_strmf_centre ? fmt_unit(fc, run.style.layer_strmf_centre) : "(\"blkinr: \",a6,\" =\",f11.4)";
    m.held = &run.qqcsfn;
    m.read_centre = first;
    road(run, m, run.util1.data(), run.qqsfn);
}

}  // namespace

// Layer kinetic energy: archive types other than instantaneous only.
void layer_ke_map(Run& run, int k, int kf, int kin) {
    // Returns before the keqq line is read, so a deck for such an archive must not contain one.
    // Type 0, an archive without a type, is skipped as well.
    if (run.artype < 2) return;
    const std::string tt = layer_title(k, kin, "('sig=',f5.2,' ke/mass ')", "('layer=',i2.2,'  ke/mass ')");
    layer_field_map(run, {.title = tt.c_str(), .echo = "k.e./mass  = ", .cu = " cm^2/s^2", .eddy = true}, run.qqke,
                    run.qqcke, k == kf, "keqq  ", fke, fke, [k](int i, int j) { return ke(i, j, 2 * k); },
                    [&run, k](int i, int j) { return layer_blank(run, i, j, k); });
}

namespace {

// The maps of one layer: velocities, vertical velocity and interface,
// scalars, tracers, the style's own maps, stream function.
void layer_maps(Run& run, int k, int kf, int kin) {
    // Comes before the maps because they take the layer's fields straight from the plot arrays.
    need_layer(run, k);
    // Below the group's first layer the vertical velocity is known to be
    // drawn: the layer's is built now, before any map of the layer.
    if (k > kf && run.qqwvel >= 0.0f) vertical_velocity_down_to(run, k);
    // At the first layer the order of these calls is also the order of the deck lines: speed or
    // threshold, vertical velocity or interface, thickness, temperature, salinity, density,
    // tracers, the program's own, stream function. Moving a call changes the deck that the program
    // accepts.
    layer_velocity_maps(run, k, kf, kin);
    layer_wvel_and_interface_maps(run, k, kf, kin);
    layer_scalar_maps(run, k, kf, kin);
    layer_tracer_maps(run, k, kf, kin);
    if (run.style.layer_extra) run.style.layer_extra(run, k, kf, kin);
    layer_strmf_map(run, k, kf, kin);
}

}  // namespace

// A group is a kf line, a kl line and then the interval lines, which are read while its first
// layer is drawn. The kf of the next group is therefore looked for only after all layers of this
// one are done.
void layer_groups(Run& run) {
    for (;;) {
        int kin = 0, kl = 0;
        blkini(kin, "kf    ");
        if (kin == 0) break;
        // The sign only selects the titles: kf = -3 with kl = 5 draws layers 3 to 5, titled by
        // layer number.
        const int kf = safe_abs(kin);
        blkini(kl, "kl    ");
        kl = safe_abs(kl);
        // The limit is the number of layers the archive holds. Leaving the loop drops all later
        // groups too, since the lines after a bad kl cannot be told apart from a new group.
        if (kl > run.kkin) {
            rt::fmt_write(6, "(a)", {"error - kl larger than kdm"});
            break;
        }
        // With this test passed, 1 <= kf <= kl <= kkin holds for the layer loop. A kl of 0 ends
        // here, as kf is at least 1.
        if (kl < kf) {
            rt::fmt_write(6, "(a)", {"error - kl smaller than kf"});
            break;
        }
        for (int k = kf; k <= kl; ++k) {
            layer_maps(run, k, kf, kin);
            group_break(run);
        }
    }
    // Reached on every way out of the loop, including a first kf of 0 and both errors.
    group_break(run);
}


}  // namespace core
