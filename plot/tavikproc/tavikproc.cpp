// tavikproc: plots a packed archive of the older tavik model. The parameter
// deck on standard input names the archive and the region and sets every
// map; the program reads the grid, the bathymetry and the archive (on the
// older model's turned grid), cuts out the sub-domain, derives the fields
// to show and draws the surface, mixed-layer and layer-group maps and the
// cross-sections. Every value taken in is echoed on the log. The steps are
// the archive programs' core (archive_program.h); this file holds how
// tavikproc's run differs, as data, and the sequence.
#include "archive_program.h"
#include "tavikproc_fields.h"
#include "tavikproc_sections.h"

namespace {

// Colours of palettes -2 .. 8.
constexpr float palette_colours[] = {16, 16, 16, 16, 64, 100, 64, 100, 100, 20, 20};

}  // namespace

int main() {
    using namespace core;
    const MapStyle style = {.archive = &tavikproc_fields::archive, .palette_colours = palette_colours,
                            .subdomain_error = "error - sub-domain not inside the full domain",
                            .periodic_line = true, .title_date = date_by_model_year, .expt_letter = "T",
                            .loclab_point = false, .legend_at_interval = true, .baro_arrow_scale_first = true,
                            .layer_strmf_scan_all = false, .layer_strmf_centre = " ", .tracer_unit_end = "",
                            .ice_cover_unit = " ", .offset = 0.5f, .mixed_weight_positive = true,
                            .labels = label_texts};
    Deck deck;
    deck_head(deck, style);
    Run run(deck, style);
    allocate_and_lay_out(run);
    archive_input(run);
    graphics_and_fields(run);
    title_text(run);
    surface_maps(run);
    layer_groups(run);
    tavikproc_sections(run, every_layer);
}
