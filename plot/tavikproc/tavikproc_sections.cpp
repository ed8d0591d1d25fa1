// The cross-section phase of tavikproc: the older model's section deck and
// set-up on the section pieces both archive programs share.
#include "tavikproc_sections.h"

#include <span>
#include <string>
#include <vector>

#include "archive_maps.h"
#include "colors.h"
#include "mod_plot.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/freefmt.h"
#include "sections.h"

namespace {

using namespace mod_plot;
using rt::flag;
using sections::Field;

// tavikproc's section deck: no k.e. field, no vscale and no nsecfr line,
// one blank as the vstep unit, the tracer units straight after the number,
// no depth files; CROSS_LABEL "CONTOUR_NL" is a file name like any other;
// an anomaly keeps its whole name before ".anom" (cut to 56 characters).
// Its velocities are the means of the two faces; no mirrored sections; the
// diagonal echo gives the indices only; the region keeps its 8 characters.
const sections::Form form{.ke = false,
                          .vscale = false,
                          .nsecfr = false,
                          .vstep_unit = " ",
                          .tracer_blank = false,
                          .contour_nl = false,
                          .depth_files = false,
                          .anomaly_keep = 56,
                          .velocity = sections::Velocity::face_mean,
                          .mirrors = false,
                          .diag_lonlat = false,
                          .trim_region = false};

// The point of the tracer dumps.
constexpr int idump = 6, jdump = 11;

// For every tracer that the sections show: its layered input values at the
// dump point, then its values on the depth levels there. A sub-domain
// without that point has no dump. A point on the last column or row lies
// outside the transform's input window, so its levels keep their flag, as
// the transform of the whole sub-domain leaves them.
void tracer_dumps(const sections::Setup& s, std::span<const Field> fields) {
    if (ii < idump || jj < jdump) return;
    const bool reached = idump <= ii1 && jdump <= jj1;
    const int pi[1] = {idump}, pj[1] = {jdump};
    for (int t = 1; t <= ntracr; ++t) {
        const std::size_t n = sections::tracer_field(form, t);
        if (!(fields[n].qq >= 0.0f)) continue;
        std::vector<rt::FmtArg> items{"trcr = "};
        for (int l = 1; l <= 2 * kk; ++l) items.emplace_back(trcr(idump, jdump, l, t));
        rt::free_write(6, items);
        std::vector<std::vector<float>> tr;
        if (reached) {
            std::vector<bool> wanted(fields.size());
            wanted[n] = true;
            sections::transform_section(pi, pj, s, fields, wanted, tr);
        }
        const std::vector<float> levels = reached ? tr[n] : std::vector<float>(sections::nlev, flag);
        items.assign(1, "trtr = ");
        for (float v : levels) items.emplace_back(v);
        rt::free_write(6, items);
    }
}

}  // namespace

void tavikproc_sections(core::Run& run, void (*every_layer)(core::Run& run)) {
    const std::string crflnm = sections::cross_label(kk == 1, run.nquad, run.ncount);
    every_layer(run);
    sections::Setup s;
    s.crlabl = sections::layer_labels(form, crflnm, kk);
    std::vector<Field> f = sections::section_fields(form, run.deck.baclin, run.deck.ctrc_name);
    const int mxlflg = sections::read_deck(form, s, f, run.deck.ctrc_units);

    // Section palette: the palette sizes go up to palette 8.
    const int kp = core::safe_abs(s.kpalet);
    if (kp > 8) rt::free_stop(6, {"error - illegal kpalet"});
    colors(0, kp);

    sections::layer_lines(form, mxlflg, s);
    sections::anomaly_names(form, f, s, true);
    sections::field_sources(form, f, run.w.data());
    sections::run_settings(run, form, s, f);

    tracer_dumps(s, f);

    sections::draw_sections(s, f, run.nquad, run.ncount);
}
