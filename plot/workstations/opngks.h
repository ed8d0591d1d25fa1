// The workstation open. Exactly one definition is linked into each program
// (X11 window, CGM metafile or PostScript file); the library never holds
// one. Each registers the guarded graphics close with rt::set_graphics_closer.
#pragma once

void opngks();
