// tavikproc: plots a packed archive of the older tavik model. The parameter
// deck on standard input names the archive and the region and sets every
// map; the program reads the grid, the bathymetry and the archive (on the
// older model's turned grid), cuts out the sub-domain, derives the fields
// to show and draws the surface, mixed-layer and layer-group maps. Every
// value taken in is echoed on the log. The map road, the flow maps and the
// layer maps it shares with quormproc are in archive_maps; this file holds
// tavikproc's deck head, title date, label texts and map sequence.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "archive_maps.h"
#include "bigrid.h"
#include "blkin.h"
#include "calwint.h"
#include "getdtm.h"
#include "horplt.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "mod_za.h"
#include "records.h"
#include "rt/array.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/stop.h"
#include "rt/units.h"
#include "tavik_fields.h"
#include "tavikproc_sections.h"

namespace {

using namespace mod_plot;
using namespace archive_maps;
using rt::fixed_length;

// Colours of palettes -2 .. 8.
constexpr float palette_colours[] = {16, 16, 16, 16, 64, 100, 64, 100, 100, 20, 20};

// ------------------------------------------------------------ deck head

// The sub-domain's rows must come from the grid or its top-edge fold.
void check_rows() {
    const std::int64_t top = std::int64_t(jorign) + jj - 1;
    const int jdm = mod_xc::jdm;
    const bool ok = jdm > 6 ? top <= 2 * std::int64_t(jdm) - 2 : jorign == 1 && jj <= jdm;
    if (!ok) fail({"error - sub-domain not inside the full domain"});
}

void deck_head(Deck& deck, const MapStyle& style) {
    mod_xc::xcspmd();
    mod_za::zaiost();
    linepr.lp = 6;
    deck.film = 0.001f;
    deck.cntrs.alloc(rt::Bounds(-2, 99));
    for (int n = -2; n <= 8; ++n) deck.cntrs(n) = palette_colours[n + 2];
    deck.maxpal = 8;

    deck.flnm = fixed_length(read_plain_line("archive name"), 240);
    rt::fmt_write(6, "(2a)", {"input file: ", trim(deck.flnm)});
    log_flush();
    deck.region = fixed_length(read_plain_line("region name"), 8);
    rt::fmt_write(6, "(2a)", {"    region: ", deck.region});
    log_flush();

    read_run_size(deck, style);
    read_layout_lines(deck, style);
    blkini(deck.kpalet, "kpalet");
    read_field_options(deck);
    read_subdomain();
    check_rows();
}

// ----------------------------------------------- input and graphics start

void archive_input(Run& run) {
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) p(i, j, 1) = 0.0f;
    getdtm(trim(run.deck.flnm), run.time, true, run.deck.thbase);
    run.kkin = kk;
    tavik_fields::complete_edges(run.deck.thbase);
    tavik_fields::mark_unheld(run);
    run.reader.thickness_held = getdtm_thickness_held;
    run.reader.read_thickness = getdtm_thickness;
    run.yrflag = std::max(run.deck.yrflgi, 0);
    run.year = run.yrflag == 0 ? 360.0 : run.yrflag >= 3 ? 365.25 : 366.0;

    float lonmn = 0, lonmx = 0;
    subdomain_range(lonmn, lonmx);
    const bool lperiod = lonmx - lonmn > 350.0f;
    rt::text_write(6, "");
    rt::text_write(6, lperiod ? "sub-domain assumed to be periodic" : "sub-domain assumed to be non-periodic");
    rt::text_write(6, "");
    if (!lperiod && std::int64_t(iorign) + ii - 1 > mod_xc::idm) fail({"error - sub-domain not inside the full domain"});

    bigrid(depths);
    int ibads = 0, ibadl = 0;
    check_and_sum_thicknesses(run, ibads, ibadl);
    if (ibads != 0) {
        mismatch_lines("error - wrong bathymetry for this archive file", ibads, ibadl);
        rt::stop();
    }
    island_free_depths(run);
}

void graphics_and_fields(Run& run) {
    start_graphics(run, 0);
    tavik_fields::derive(run);
}

// ------------------------------------------------------------ map title

void title_text(Run& run) {
    static const char* cmonth = "JanFebMarAprMayJunJulAugSepOctNovDec";
    std::string date;
    if (run.deck.yrflgi < 0) {
        date = rt::fmt_string("(a,f8.2,2x)", {"  model day:", run.time});
    } else {
        int iyear = 0, month = 1, iday = 1, ihour = 0;
        calwint(run.time, run.yrflag, iyear, month, iday, ihour);
        const std::string mon(cmonth + 3 * (std::clamp(month, 1, 12) - 1), 3);
        if (run.yrflag < 3)
            date = rt::fmt_string("('  year',f7.2,' (',a3,i3.2,')')", {run.time / run.year, mon, iday});
        else
            date = rt::fmt_string("('   ',a3,i3.2,',',i5,'  ',i2.2,'Z  ')", {mon, iday, iyear, ihour});
    }
    run.label.replace(label_date, label_date_len, fixed_length(date, label_date_len));
    const std::string expt = rt::fmt_string("(' [',i2.2,'.',i1.1,'T]')", {run.iexpt / 10, run.iexpt % 10});
    run.label.replace(label_expt, label_end - label_expt, fixed_length(expt, label_end - label_expt));
    rt::fmt_write(6, "(' now plotting:',a30)", {run.label.substr(label_date, label_end - label_date)});
    log_flush();
    run.nquad = -1;
}

// ------------------------------------------------------------ map labels

// A label text written with its format; where a value is too wide for its
// edit descriptor (asterisks), the text is written again with every F and I
// descriptor 8 wider and its runs of blanks made one, so that the picture
// shows the number.
std::string label_text(std::string_view cf, std::initializer_list<rt::FmtArg> args) {
    std::string text = rt::fmt_string(cf, args);
    if (text.find('*') == std::string::npos) return text;
    std::string wide;
    bool quoted = false;
    for (std::size_t n = 0; n < cf.size(); ++n) {
        const char c = cf[n];
        wide += c;
        if (c == '\'') quoted = !quoted;
        if (quoted || !(c == 'f' || c == 'F' || c == 'i' || c == 'I')) continue;
        if (n > 0 && std::isalnum(static_cast<unsigned char>(cf[n - 1])) && !std::isdigit(static_cast<unsigned char>(cf[n - 1])))
            continue;
        std::size_t e = n + 1;
        while (e < cf.size() && std::isdigit(static_cast<unsigned char>(cf[e]))) ++e;
        if (e == n + 1 || e - n - 1 > 3) continue;
        wide += std::to_string(std::stoi(std::string(cf.substr(n + 1, e - n - 1))) + 8);
        n = e - 1;
    }
    text = rt::fmt_string(wide, args);
    std::string squeezed;
    for (const char c : text)
        if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
    return squeezed;
}

// Region name, interval text and range text beside the panel, each at the
// width its format gives; a tracer map's texts lose their trailing blanks
// and its two formats go to the log. A tracer's integer format shows its
// values rounded.
void labels(const Run& run, const MapRoad& m) {
    auto value = [&](std::string_view cf, float x) { return m.tracer ? rt::fmt_item_value(cf, x) : rt::FmtArg(x); };
    if (m.tracer) rt::fmt_write(6, "(a)", {m.ci_text});
    const std::string ci = label_text(m.ci_text, {value(m.cf1, run.qq)});
    if (m.tracer) rt::fmt_write(6, "(a)", {m.range_text});
    const std::string range = label_text(m.range_text, {value(m.cf2, conrng.amn), value(m.cf2, conrng.amx)});
    horplt_texts({{run.xlab0, run.ylab0, run.deck.region, run.csb},
                  {run.xlab1, run.ylab1, m.tracer ? trim(ci) : std::string_view(ci), run.csn, true},
                  {run.xlab2, run.ylab2, m.tracer ? trim(range) : std::string_view(range), run.csn, true}});
}

// ------------------------------------------------------- surface maps

void surface_maps(Run& run) {
    run.nquad = -1;
    bathymetry_and_flux_maps(run);
    ice_maps(run);
    field_map(run, "sshqq ", " cm", srfht.data(),
              {.title = " sea surf. height ", .lo = 2, .hi = 50, .echo = "srfht = ", .ci_text = "('ci ',f4.1,' cm')",
               .range_text = range61});
    barotropic_maps(run);
    mixed_layer_maps(run);
    group_break(run);
}

}  // namespace

int main() {
    const MapStyle style = {.loclab_point = false, .legend_at_interval = true, .baro_arrow_scale_first = true,
                            .layer_strmf_scan_all = false, .layer_strmf_centre = " ", .tracer_unit_end = "",
                            .ice_cover_unit = " ", .offset = 0.5f, .mixed_weight_positive = true,
                            .labels = labels};
    Deck deck;
    deck_head(deck, style);
    Run run(deck, style);
    allocate_and_lay_out(run);
    archive_input(run);
    graphics_and_fields(run);
    title_text(run);
    surface_maps(run);
    layer_groups(run);
    tavikproc_sections(run, [](Run& r) { vertical_velocity_down_to(r, r.kkin); });
}
