// Links the whole model-input library without the drawing library or NCAR
// Graphics (see tests/extra.cmake); running it only shows it was built.
#include "mod_plot.h"

int main() {
    mod_plot::ii = 3;
    return mod_plot::ii == 3 ? 0 : 1;
}
