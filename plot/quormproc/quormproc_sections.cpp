// The cross-section phase of quormproc.
#include "quormproc_sections.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

#include "archive_maps.h"
#include "byte_order.h"
#include "colors.h"
#include "extrct.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "mod_za.h"
#include "rt/array.h"
#include "rt/env_files.h"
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

// Replaces a depth field by the first record of the array file named by
// the environment variable env (metres), logging its ranges.
void depth_from_file(const char* env, const char* need, const char* head, const char* name,
                     rt::Array2<float>& field) {
    const std::string file = rt::env_file(env);
    if (file.empty()) rt::free_stop(6, {need});
    rt::fmt_write(6, "(/2a)", {head, file});
    rt::text_flush(6);
    // A file of other records than the grid's would be read in part.
    std::error_code ec;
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
    extrct_p(workin.data(), mod_xc::idm, mod_xc::jdm, iorign, jorign, field.data(), ii, jj);
    workin.dealloc();
    rt::fmt_write(6, "(a,2f8.2)", {std::string("new ") + name + " total  min,max =", hmina, hmaxa});
    rt::text_flush(6);
    if (byte_order::in_other_byte_order(field, ip, ii, jj, byte_order::plain_depth))
        rt::free_stop(6, {"error - " + std::string(env) + " file " + file +
                              " is in the other byte order: its values are depths only with the bytes of each reversed"});
    // A depth that is no number, or the data void, at a sea point has no
    // place on a section: the file is refused.
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i)
            if (ip(i, j) == 1 && (!std::isfinite(field(i, j)) || field(i, j) > rt::spval_half))
                rt::free_stop(6, {"error - " + std::string(env) + " file " + file +
                                      " holds no depth (NaN, infinity or the data void) at sea point i,j =",
                                  i, j});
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

// quormproc's section deck: the k.e. field, the vscale and nsecfr lines,
// CONTOUR_NL, the depth files, a blank after the tracer units.
const sections::Form form{.ke = true,
                          .vscale = true,
                          .nsecfr = true,
                          .vstep_unit = "",
                          .tracer_blank = true,
                          .contour_nl = true,
                          .depth_files = true,
                          .anomaly_keep = 8,
                          .velocity = sections::Velocity::thickness_weighted,
                          .mirrors = true,
                          .diag_lonlat = true,
                          .trim_region = true};

}  // namespace

void quormproc_sections(core::Run& run, void (*every_layer)(core::Run& run)) {
    const std::string crflnm = sections::cross_label(run.kkin == 1, run.nquad, run.ncount);
    every_layer(run);
    sections::Setup s;
    s.crlabl = sections::layer_labels(form, crflnm, kk);
    std::vector<Field> f = sections::section_fields(form, run.deck.baclin, run.deck.ctrc_name);
    const int mxlflg = sections::read_deck(form, s, f, run.deck.ctrc_units);

    // Section palette.
    if (s.crlabl[0] == "NL  " && s.kpalet >= 0) {
        rt::text_write(6, "");
        const std::string message = rt::fmt_message(6, "(a)", {"error - illegal kpalet for CROSS_LABEL=\"CONTOUR_NL\""});
        rt::text_write(6, "");
        rt::stop(message);
    }
    const int kp = core::safe_abs(s.kpalet);
    if (run.deck.gray != 0 && kp >= 2) rt::free_stop(6, {"error - illegal kpalet for gray case"});
    if (kp == 20) palette_file_check();
    colors(run.deck.gray, kp);

    // Mixed and boundary layer.
    if (mxlflg >= 7 && mxlflg <= 10)
        depth_from_file("MIXED_LAYER", "error - need MIXED_LAYER for mxlflg=7-10", "mixed-layer file: ", "dpmixl",
                        dpmixl);
    if (mxlflg == 9 || mxlflg == 10)
        depth_from_file("BND_LAYER", "error - need BND_LAYER for mxlflg=9-10", "  bnd-layer file: ", "  dpbl", dpbl);
    sections::layer_lines(form, mxlflg, s);

    // Anomalies (none on a difference archive) and where the fields come from.
    sections::anomaly_names(form, f, s, run.artype != 4);
    sections::field_sources(form, f, run.w.data());
    if (run.artype == 1) f[6].source = Source::ke_at_p;
    sections::run_settings(run, form, s, f);
    if (run.artype == 3) f[6].date = " eddy" + run.label.substr(core::label_after_eddy, core::label_end - core::label_after_eddy);

    sections::draw_sections(s, f, run.nquad, run.ncount);
}
