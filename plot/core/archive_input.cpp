// The input of an archive plot run: the archive through the program's
// reader, the sub-domain's ranges, the grid, the bathymetry check with the
// thicknesses in metres, and the island-free depths.
#include "archive_maps.h"

#include <cstdint>
#include <string>

#include "bigrid.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace core {

using namespace mod_plot;

void archive_input(Run& run) {
    const MapStyle& style = run.style;
    run.reader = style.archive->held;
    style.archive->read(run);
    run.year = run.yrflag == 0 ? 360.0 : run.yrflag >= 3 ? 365.25 : 366.0;

    float lonmn = 0, lonmx = 0;
    subdomain_range(lonmn, lonmx);
    if (style.periodic_line) {
        const bool lperiod = lonmx - lonmn > 350.0f;
        rt::text_write(6, "");
        rt::text_write(6, lperiod ? "sub-domain assumed to be periodic" : "sub-domain assumed to be non-periodic");
        rt::text_write(6, "");
        if (!lperiod && std::int64_t(iorign) + ii - 1 > mod_xc::idm)
            fail({"error - sub-domain not inside the full domain"});
    }

    bigrid(depths);

    int ibads = 0, ibadl = 0;
    check_and_sum_thicknesses(run, ibads, ibadl);
    if (ibads != 0 || (style.land_mismatch && ibadl != 0)) {
        const bool archt = style.archt_warning && run.deck.flnm.find("archt") != std::string::npos;
        const std::string message = mismatch_lines(archt ? "warning - wrong bathymetry for this archive file"
                                                         : "error - wrong bathymetry for this archive file",
                                                   ibads, ibadl);
        if (!archt) rt::stop(message);
    }

    island_free_depths(run);
}

}  // namespace core
