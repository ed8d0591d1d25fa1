// The NCAR CGM metafile workstation: every picture of the run goes to the
// metafile "gmeta" (or the file NCARG_GKS_OUTPUT names); no window, no
// waiting between frames. FRAME_WORKERS may have the frames drawn side by
// side (frames/).
#include "opngks_meta.h"

#include "conrec.h"
#include "frames_side_by_side.h"
#include "ncar.h"
#include "rt/fmt.h"
#include "rt/stop.h"

void opngks() {
    area_reserve();  // the contouring work space, before anything is drawn
    const int ierr = ncar::icfell("OPNGKS - UNCLEARED PRIOR ERROR", 1);
    (void)ierr;
    int& iu6 = ncar::iutlcm_iu6();
    if (iu6 > 0) {
        ncar::gopks(6, 0);
        const bool shared = frames_side_by_side::prepare();
        rt::set_graphics_closer(shared ? frames_side_by_side::close_graphics : ncar::close_graphics_guarded);
        ncar::gopwk(1, iu6, 1);
        if (shared) frames_side_by_side::opened();
        if (!ncar::ws_open(1)) {
            rt::fmt_stop(6, "(a)", {"error in opngks - can't open the metafile"}, "(opngks)");
        }
        ncar::gacwk(1);
        iu6 = -iu6;
        ncar::check_installation();
        frames_side_by_side::resume();
        frames_side_by_side::start();
    }
}
