// quormproc: plots an archive of the quorm model. The parameter deck on
// standard input names the archive and the region and sets every map; the
// program reads the grid, the bathymetry and the archive, cuts out the
// sub-domain, derives the fields to show and draws the surface maps, the
// layer groups and the cross-sections. Every value taken in is echoed on
// the log. The steps are the archive programs' core (archive_program.h);
// this file holds how quormproc's run differs, as data, and the sequence.
#include "archive_program.h"
#include "quormproc_fields.h"
#include "quormproc_sections.h"

int main() {
    using namespace core;
    const MapStyle style = {.archive = &quormproc_fields::archive,
                            .input_echo = "input    file: ", .region_echo = "       region: ", .region_width = 12,
                            .gray_line = true, .land_mismatch = true, .archt_warning = true,
                            .title_date = date_by_archive_type, .expt_letter = "Q", .height_chain = true,
                            .colour_intervals = true, .auto_centre = true, .track_overlay = true,
                            .arrow_region = true, .thin_w_and_interface = true, .loclab_point = true,
                            .layer_strmf_scan_all = true, .tracer_unit_end = " ", .offset = 0.0f,
                            .labels = label_block, .layer_extra = layer_ke_map};
    Deck deck;
    deck_head(deck, style);
    Run run(deck, style);
    allocate_and_lay_out(run);
    archive_input(run);
    graphics_and_fields(run);
    title_text(run);
    surface_maps(run);
    layer_groups(run);
    quormproc_sections(run, every_layer);
}
