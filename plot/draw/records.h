// The named records that several drawing units share: the palette table,
// the filled band's level range, the contour range, the frame layout and the
// cell plot switch. Each is one instance for the whole run.
#pragma once

#include "rt/array.h"

// The place of every defined palette in the table. (The palette of a plot
// is handed to each drawing routine as its argument ipalet; conrec.h.)
struct Colopt {
    int nbase = 0;   // highest colour index in use; 0: table not set up
    // ibase(1,p): black entry before palette p's first colour (0: undefined);
    // ibase(2,p): its last entry. Palettes 1..20 in columns 1..20, palette 0
    // in column 99.
    rt::Array2<int> ibase{2, 99};
};
inline Colopt colopt;

// The cell plot program's build of the library, the one switch for all of
// it: palette 0 defines no colours, two-level shading above 100 uses colour
// 2 only, the colour bar keeps no copy of its arguments, and the track
// overlay keeps its older grammar (tracks.h). Its main program sets this
// once, before anything else.
inline bool cellplot_build = false;

// The lowest and highest level bounding a band filled with a palette colour
// (written by palette fills only; the caller's values stay otherwise).
struct Range {
    float fflo = 0, ffhi = 0;
};
inline Range range;

// The range of the last field contur scanned.
struct Conrng {
    float amn = 0, amx = 0;
};
inline Conrng conrng;

// Frame layout, set by the main program: maps per frame (1, 2, 4, 6, 9),
// the colour-bar place code, and whether the run's maps carry colour bars
// (the frame's layout keeps room for them also on the passes without one).
struct Perframe {
    int nperfr = 0;
    int locbar = 0;
    bool bars = false;
};
inline Perframe perframe;
