// The deck head of the archive plot programs: archive and region names,
// run size, tracer lines, label layout lines, palette, field options and
// the sub-domain, each echoed and checked.
#include "archive_maps.h"

#include <cstdint>
#include <string>

#include "blkin.h"
#include "colors.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "mod_za.h"
#include "records.h"
#include "rt/fmt.h"
#include "rt/units.h"

namespace core {

using namespace mod_plot;
using rt::fixed_length;

namespace {

// The tracer lines of the deck head, each echoed and its format checked.
void read_tracer_lines(Deck& deck, const MapStyle& style) {
    for (int k = 1; k <= ntracr; ++k) {
        const std::string line = read_plain_line("tracer line");
        std::string why;
        if (!rt::fmt_read("(a8,a8,a8,a56)", line,
                          {rt::FmtTarget(&deck.ctrc_title[k], 8), rt::FmtTarget(&deck.ctrc_format[k], 8),
                           rt::FmtTarget(&deck.ctrc_units[k], 8), rt::FmtTarget(&deck.ctrc_name[k], 56)},
                          &why))
            rt::io_error("unreadable tracer line: " + why);
        rt::fmt_write(6, "(2x,i2,3a)", {k, " title  = \"", trim(deck.ctrc_title[k]), "\""});
        rt::fmt_write(6, "(2x,i2,3a)", {k, " format = \"", trim(deck.ctrc_format[k]), "\""});
        rt::fmt_write(6, "(2x,i2,3a)", {k, " units  = \"", trim(deck.ctrc_units[k]) + style.tracer_unit_end, "\""});
        rt::fmt_write(6, "(2x,i2,3a)", {k, " l.name = \"", trim(deck.ctrc_name[k]), "\""});
        log_flush();
        if (std::string fault; !rt::fmt_value_item(deck.ctrc_format[k], 10, &fault))
            fail({"error - tracer ", k, " format must be one F, E, G or I item of width 1 to 10 that can write a number: ",
                  trim(deck.ctrc_format[k]), " (" + fault + ")"});
    }
}

}  // namespace

void read_run_size(Deck& deck, const MapStyle& style) {
    blkini(deck.iexpt, "iexpt ");
    blkini(deck.yrflgi, "yrflag");
    int value = 0, which = 0;
    blkini2(value, which, "ntracr", "idm   ");
    if (which == 1) {
        if (value < 0 || value > 99) fail({"error - ntracr must be between 0 and 99, ntracr =", value});
        ntracr = value;
        read_tracer_lines(deck, style);
        blkini(ii, "idm   ");
    } else {
        ntracr = 0;
        ii = value;
    }
    blkini(jj, "jdm   ");
    blkini(kk, "kdm   ");
    if (ii != mod_xc::idm || jj != mod_xc::jdm)
        fail({"error - wrong idm or jdm (should be:", mod_xc::idm, mod_xc::jdm, ")"});
    // The layer labels of the sections hold 99 layers; a bound also keeps
    // every layer-array size far inside 32 bits.
    if (kk < 1 || kk > 99) fail({"error - kdm must be between 1 and 99, kdm =", kk});
}

void read_layout_lines(Deck& deck, const MapStyle& style) {
    blkinr(deck.thbase, "thbase", "(\"blkinr: \",a6,\" =\",f11.4,\" sig\")");
    blkini(perframe.nperfr, "nperfr");
    blkini(deck.lalolb, "lalolb");
    blkini(deck.lalogr, "lalogr");
    blkini(deck.loclab, "loclab");
    if (deck.loclab == 0 && style.loclab_point) {
        blkini(deck.ilabel, "ilabel");
        blkini(deck.jlabel, "jlabel");
    }
    blkini(perframe.locbar, "locbar");
}

void read_field_options(Deck& deck) {
    blkinl(deck.smooth, "smooth");
    blkini(deck.ithin, "mthin ");
    deck.mthin = deck.ithin >= 1;
    deck.mdens = deck.ithin >= 2;
    int value = 0, which = 0;
    blkini2(value, which, "baclin", "i_th  ");
    if (which == 1) {
        deck.baclin = value == 1;
        blkini(deck.i_th, "i_th  ");
    } else {
        deck.baclin = false;
        deck.i_th = value;
    }
    if (deck.kpalet < 0 || deck.kpalet > deck.maxpal) fail({"error - illegal kpalet"});
}

void read_subdomain() {
    blkini(iorign, "iorign");
    blkini(jorign, "jorign");
    int idmp = 0, jdmp = 0;
    blkini(idmp, "idmp  ");
    blkini(jdmp, "jdmp  ");
    if (idmp < 0 || jdmp < 0) fail({"error - idmp and jdmp must not be negative, idmp,jdmp =", idmp, jdmp});
    ii = idmp == 0 ? mod_xc::idm : idmp;
    jj = jdmp == 0 ? mod_xc::jdm : jdmp;
    // In 64 bits: the origin is not limited before this line is written.
    rt::fmt_write(6, "(2(a,i5),9x,2(a,i5))",
                  {"extracting i =", iorign, " ...", std::int64_t(iorign) + ii - 1, "j =", jorign, " ...",
                   std::int64_t(jorign) + jj - 1});
    log_flush();
    if (iorign < 1 || jorign < 1) fail({"error - [ij]orign must be positive"});
    if (ii < 3 || jj < 3) fail({"error - the sub-domain must be at least 3 by 3 points, ii,jj =", ii, jj});
}

namespace {

// The sub-domain's rows must come from the grid or its top-edge fold.
void check_rows(const MapStyle& style) {
    const std::int64_t top = std::int64_t(jorign) + jj - 1;
    const int jdm = mod_xc::jdm;
    const bool fold = jdm > 6;
    if (fold ? top <= 2 * std::int64_t(jdm) - 2 : jorign == 1 && jj <= jdm) return;
    if (style.subdomain_error) fail({style.subdomain_error});
    if (fold) fail({"error - the sub-domain reaches beyond the top-edge fold, jorign+jj-1 =", top});
    fail({"error - the sub-domain must lie inside a grid of", jdm, "rows"});
}

}  // namespace

void deck_head(Deck& deck, const MapStyle& style) {
    mod_xc::xcspmd();
    mod_za::zaiost();
    linepr.lp = 6;
    deck.film = 0.001f;
    deck.cntrs.alloc(rt::Bounds(-2, 99));
    if (style.palette_colours) {
        for (int n = -2; n <= 8; ++n) deck.cntrs(n) = style.palette_colours[n + 2];
        deck.maxpal = 8;
    } else {
        colors_no(deck.cntrs, deck.maxpal);
    }

    deck.flnm = fixed_length(read_plain_line("archive name"), 240);
    rt::fmt_write(6, "(2a)", {style.input_echo, trim(deck.flnm)});
    log_flush();

    if (style.track_overlay) {
        // Named now; read at the first map that draws it, and every map draws
        // what it holds (the frames drawn side by side too).
        deck.tracks = program_io::read_track_settings();
    }
    deck.region = fixed_length(read_plain_line("region name"), style.region_width);
    rt::fmt_write(6, "(2a)", {style.region_echo, deck.region});
    log_flush();

    read_run_size(deck, style);

    read_layout_lines(deck, style);
    int value = 0, which = 0;
    if (style.gray_line)
        blkini2(value, which, "gray  ", "kpalet");
    else
        blkini(value, "kpalet");
    if (which == 1) {
        deck.gray = value;
        blkini(deck.kpalet, "kpalet");
        if (deck.gray != 0 && deck.kpalet >= 2) fail({"error - illegal kpalet for gray case"});
    } else {
        deck.gray = 0;
        deck.kpalet = value;
    }
    read_field_options(deck);
    // The palette file of the maps' palette 20, checked before graphics open
    // (unset, the colour table refuses it when it is first selected).
    if (deck.kpalet == 20) palette_file_check();
    read_subdomain();
    check_rows(style);
}

}  // namespace core
