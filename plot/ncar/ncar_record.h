// Recording of drawing calls for the tests: while record_start() is in
// force every text call (PCLOQU), pen move (FRSTPT, VECTOR; MAPIT to the
// projected point), polyline, marker, fill area, colour definition, mapping
// (SET), perimeter, frame and contour line is appended to events() as well
// as passed on to NCAR Graphics, so tests can check labels, levels and
// geometry without looking at pixels. Positions are kept both in user
// coordinates and in fractional frame coordinates (through the mapping in
// force at the call).
#pragma once

#include <string_view>
#include <vector>

#include "ncar_types.h"

namespace ncar {

// Clears the log and starts recording.
void record_start();
void record_stop();
bool recording();
const std::vector<Event>& events();
void record_clear();
// While recording, notes a box (left, right, bottom, top in fractional frame
// coordinates) that a drawing unit lays out: a map panel, a colour bar.
void record_mark(std::string_view what, float x0, float x1, float y0, float y1);
// The same for a polygon (n points x, y in fractional frame coordinates, kept
// in the event's xs, ys): the box is its extent.
void record_mark_polygon(std::string_view what, int n, const float* x, const float* y);
// A user-coordinate point of an event in fractional frame coordinates.
float event_fx(const Event& e, float x);
float event_fy(const Event& e, float y);

}  // namespace ncar
