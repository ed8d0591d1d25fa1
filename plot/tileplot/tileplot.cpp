// tileplot: draws records of an array file cell by cell on a map
// projection into a PostScript file, one page per record named in the
// parameter deck. The deck head names the input (and overlay) file, the
// region, the projection and its limits, the screen cells, the
// magnification, the sub-domain, the colour bar and the palette; then each
// frame names a record, its title, scale, interval and palette centre.
// Every value taken in is echoed on the log.
#include "tileplot_units.h"

int main() {
    using namespace tileplot;
    Settings st;
    start_up(st);
    read_environment(st);
    deck_head(st);
    Cells c;
    grid_setup(st, c);
    open_workstation();
    const Labels lb = map_setup(st);
    project_points(st, c);
    open_files(st);
    frames(st, lb, c);
    finish();
}
