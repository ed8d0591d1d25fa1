// Recording of drawing calls for the tests: while record_start() is in
// force every text call (PCLOQU), pen move (FRSTPT, VECTOR; MAPIT to the
// projected point), polyline, marker, fill area, colour definition, mapping
// (SET), perimeter, frame and contour line is appended to events() as well
// as passed on to NCAR Graphics, so tests can check labels, levels and
// geometry without looking at pixels. Positions are kept both in user
// coordinates and in fractional frame coordinates (through the mapping in
// force at the call).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ncar {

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

// Clears the log and starts recording.
void record_start();
void record_stop();
bool recording();
const std::vector<Event>& events();
void record_clear();
// While recording, notes a box (left, right, bottom, top in fractional frame
// coordinates) that a drawing unit lays out: a map panel, a colour bar.
void record_mark(std::string_view what, float x0, float x1, float y0, float y1);
// A user-coordinate point of an event in fractional frame coordinates.
float event_fx(const Event& e, float x);
float event_fy(const Event& e, float y);

}  // namespace ncar
