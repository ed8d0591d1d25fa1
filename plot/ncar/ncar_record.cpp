// Recording of drawing calls for the tests (see ncar_record.h).
#include "ncar_record.h"

#include <algorithm>
#include <utility>

#include "ncar_layer.h"

namespace ncar {

namespace {

// The add functions append without testing this flag, so callers check recording() first.
struct Recording {
    bool on = false;
    std::vector<Event> events;
};
Recording rec;

}  // namespace

void record_start() {
    rec.events.clear();
    rec.on = true;
}
// The events stay readable after the stop, until the next start or record_clear().
void record_stop() { rec.on = false; }
bool recording() { return rec.on; }
const std::vector<Event>& events() { return rec.events; }
void record_clear() { rec.events.clear(); }

void record_mark(std::string_view what, float x0, float x1, float y0, float y1) {
    if (!rec.on) return;
    Event& e = add(Ev::mark);
    e.text = std::string(what);
    // The rectangle replaces the viewport that add() stored in v[0..3]; the window in v[4..7]
    // stays.
    e.v[0] = x0, e.v[1] = x1, e.v[2] = y0, e.v[3] = y1;
}

void record_mark_polygon(std::string_view what, int n, const float* x, const float* y) {
    // With no points, minmax_element would return the end pointer, which must not be dereferenced
    // below.
    if (!rec.on || n < 1) return;
    const auto [x0, x1] = std::minmax_element(x, x + n);
    const auto [y0, y1] = std::minmax_element(y, y + n);
    record_mark(what, *x0, *x1, *y0, *y1);
    add_points(rec.events.back(), n, x, y);
}

// Uses the window and viewport saved in the event, not the mapping now in force, and takes the
// axis as linear: window 0..10 on viewport 0.1..0.9 puts x = 5 at 0.5.
float event_fx(const Event& e, float x) { return to_frac(x, e.v[4], e.v[5], e.v[0], e.v[1], false); }
float event_fy(const Event& e, float y) { return to_frac(y, e.v[6], e.v[7], e.v[2], e.v[3], false); }

// The reference returned points into the event vector, so it holds only until the next event is
// added or the list is cleared.
Event& add(Ev kind) {
    const Mapping m = current();
    Event e;
    e.kind = kind;
    e.v[0] = m.vl;
    e.v[1] = m.vr;
    e.v[2] = m.vb;
    e.v[3] = m.vt;
    e.v[4] = m.wl;
    e.v[5] = m.wr;
    e.v[6] = m.wb;
    e.v[7] = m.wt;
    // A default that callers may overwrite, as fills do with their colour index.
    e.ival = m.lf;
    int err = 0;
    if (kind == Ev::marker)
        gqpmci_(&err, &e.colour);
    else if (kind == Ev::text)
        gqtxci_(&err, &e.colour);
    else if (kind == Ev::move || kind == Ev::draw || kind == Ev::line)
        gqplci_(&err, &e.colour);
    rec.events.push_back(std::move(e));
    return rec.events.back();
}

void add_point(Ev kind, float x, float y) {
    Event& e = add(kind);
    const Mapping m = current();
    e.x = x;
    e.y = y;
    e.fx = frac_x(m, x);
    e.fy = frac_y(m, y);
}

void add_points(Event& e, int n, const float* x, const float* y) {
    // A zero or negative n leaves the lists empty.
    e.xs.assign(x, x + (n > 0 ? n : 0));
    e.ys.assign(y, y + (n > 0 ? n : 0));
}

void add_text(float x, float y, std::string_view text, float size, float angle, float centre) {
    add_point(Ev::text, x, y);
    Event& e = rec.events.back();
    e.text = std::string(text);
    e.size = size;
    e.angle = angle;
    e.centre = centre;
}

}  // namespace ncar
