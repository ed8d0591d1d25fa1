// The X11 window workstation: the pictures of quormproc and tavikproc go
// to a window; the library holds each finished picture until a key or
// mouse button is pressed in it.
#include "opngks_x11.h"

#include <X11/Xlib.h>

#include "conrec.h"
#include "ncar.h"
#include "rt/fmt.h"
#include "rt/stop.h"

namespace {

// The class of the default visual of the display DISPLAY names; -1 when
// the display cannot be reached.
int default_visual_class() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return -1;
    Visual* vis = DefaultVisual(dpy, DefaultScreen(dpy));
    const int cls = vis ? vis->c_class : TrueColor;
    XCloseDisplay(dpy);
    return cls;
}

[[noreturn]] void no_window() {
    rt::fmt_stop(6, "(a)", {"error in opngks - can't open the X11 window (is DISPLAY set?)"}, "(opngks)");
}

}  // namespace

void opngks() {
    area_reserve();  // the contouring work space, before anything is drawn
    rt::fmt_write(6, "(a)", {" calling X11 version of opngks"});
    ncar::gopks(6, 0);
    rt::set_graphics_closer(ncar::close_graphics_guarded);
    // A display that cannot be reached is found before GOPWK: NCAR's GKS
    // would print its errors, leave itself half open and go on.
    const int cls = default_visual_class();
    if (cls < 0) no_window();
    // NCAR's private colour model hangs libX11 on TrueColor and DirectColor
    // visuals (every 24-bit display): ask for it only on other visuals.
    if (cls != TrueColor && cls != DirectColor) ncar::ngseti("PC", -1);
    ncar::gopwk(1, 2, 8);
    if (!ncar::ws_open(1)) no_window();
    ncar::gacwk(1);
    ncar::set_text_font(-4, 2);
    ncar::check_installation();
}
