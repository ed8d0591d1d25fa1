// The X11 window workstation: the pictures of quormproc and tavikproc go
// to a window; the library holds each finished picture until a key or
// mouse button is pressed in it.
#include "opngks_x11.h"

#include <X11/Xlib.h>

#include "ncar.h"
#include "rt/fmt.h"
#include "rt/stop.h"

namespace {

// NCAR's private colour model hangs libX11 on TrueColor and DirectColor
// visuals (every 24-bit display): ask for it only on other visuals.
bool private_colour_model_safe() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    Visual* vis = DefaultVisual(dpy, DefaultScreen(dpy));
    const int cls = vis ? vis->c_class : TrueColor;
    XCloseDisplay(dpy);
    return cls != TrueColor && cls != DirectColor;
}

}  // namespace

void opngks() {
    rt::fmt_write(6, "(a)", {" calling X11 version of opngks"});
    ncar::gopks(6, 0);
    rt::set_graphics_closer(ncar::close_graphics_guarded);
    if (private_colour_model_safe()) ncar::ngseti("PC", -1);
    ncar::gopwk(1, 2, 8);
    if (!ncar::ws_open(1)) {
        rt::fmt_write(6, "(a)", {"error in opngks - can't open the X11 window (is DISPLAY set?)"});
        rt::stop("(opngks)");
    }
    ncar::gacwk(1);
    ncar::set_text_font(-4, 2);
}
