// The records the NCAR layer hands to its callers: SPPS's mapping (SET,
// GETSET) and a recorded drawing call (ncar_record.h).
#pragma once

#include <string>
#include <vector>

namespace ncar {

// The viewport, window and linear/log flag of SET.
struct Mapping {
    float vl = 0, vr = 1, vb = 0, vt = 1;  // viewport (fractional)
    float wl = 0, wr = 1, wb = 0, wt = 1;  // window (user)
    int lf = 1;
};

// A recorded drawing call: what it was and where (while recording, see
// ncar_record.h).
enum class Ev {
    text,      // PCLOQU: text, x, y, size, angle, centre
    move,      // FRSTPT: x, y
    draw,      // VECTOR: x, y
    line,      // polyline (user coordinates xs, ys; fractional fxs, fys)
    marker,    // polymarker: xs, ys, ival = marker type
    fill,      // fill area: xs, ys, ival = fill colour index
    colour,    // colour representation: ival = index, r, g, b
    set,       // SET: v[0..7] viewport and window, ival = linear/log flag
    perim,     // PERIM: the viewport of the mapping in force in v[0..3]
    frame,     // FRAME
    contour,   // a contour line piece drawn by CPCLDM: value = level (CLV),
               // ival = level index (PAI), xs, ys user coordinates
    cellarray,  // cell array: v[0..3] corners (user), ival = nx, size = ny
    mark        // a box a drawing unit notes (record_mark): text = what, v[0..3] the box
};

struct Event {
    Ev kind;
    std::string text;
    float x = 0, y = 0;    // user coordinates
    float fx = 0, fy = 0;  // fractional frame coordinates
    float size = 0, angle = 0, centre = 0;
    float r = 0, g = 0, b = 0;
    float value = 0;
    int ival = 0;
    int colour = 0;  // colour index in force: polyline (move, draw, line),
                     // polymarker (marker) or text (text)
    float v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<float> xs, ys;  // polygon / polyline points
};

}  // namespace ncar
