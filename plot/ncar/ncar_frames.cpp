// Frames drawn by worker processes and the fill control they need (see
// ncar_frames.h): which fills are drawn, what GKS's fill colour is known to
// be after one was left out, and whether the frames are still those of a
// run drawing everything.
#include <cstdio>
#include <vector>

#include "ncar_frames.h"
#include "ncar_layer.h"
#include "ncar_record.h"
#include "ncar_tape.h"
#include "rt/units.h"

namespace ncar {

namespace {

struct FrameControl {
    void (*at_frame_end)() = nullptr;
    void (*at_first_fill)(const float*) = nullptr;
    bool leave_out_fills = false;
    bool check_fills = false;
    bool fill_colour_unknown = false;  // a fill was left out since the fill colour was last set
    bool unknown_read = false;         // and the colour was read since (the value read)
    int unknown_read_value = 0;
    bool unsound = false;
    // GKS and SPPS before the fill being checked, the fill colour left out.
    std::vector<int> fill_ints;
    std::vector<float> fill_floats;
    bool fill_checked = false;
};
FrameControl fc;

void fill_state(std::vector<int>& n, std::vector<float>& f) {
    draw_state(n, f);
    n.insert(n.end(), {pltcm_.jx, pltcm_.jy});
}

}  // namespace

void set_frame_end(void (*at_frame_end)()) { fc.at_frame_end = at_frame_end; }
void set_first_fill(void (*at_first_fill)(const float*)) { fc.at_first_fill = at_first_fill; }
void leave_out_fills(bool on) { fc.leave_out_fills = on; }
void check_fills(bool on) { fc.check_fills = on; }
bool fills_left_out() { return fc.leave_out_fills; }
bool fills_checked() { return fc.check_fills; }

bool frames_unsound() { return fc.unsound; }

void flush_outputs() {
    rt::text_flush_all();
    flush_fortran_units();
    std::fflush(nullptr);
}

void flush_library_outputs() { flush_fortran_units(); }

bool fill_wanted(const float* field) {
    if (taping() || recording()) return true;
    if (fc.leave_out_fills && fc.at_first_fill) {
        void (*const at_first_fill)(const float*) = fc.at_first_fill;
        fc.at_first_fill = nullptr;
        at_first_fill(field);
    }
    if (fc.leave_out_fills) {
        fc.fill_colour_unknown = true;
        fc.unknown_read = false;
        return false;
    }
    fc.fill_checked = fc.check_fills;
    if (fc.fill_checked) fill_state(fc.fill_ints, fc.fill_floats);
    return true;
}

void fill_drawn() {
    if (!fc.fill_checked) return;
    fc.fill_checked = false;
    std::vector<int> n;
    std::vector<float> f;
    fill_state(n, f);
    if (n != fc.fill_ints || f != fc.fill_floats) fc.unsound = true;
}

// After a fill left out, GKS's fill colour is not the one of a run drawing
// everything. It may be read and set back (CONPACK's label drawing does):
// GKS writes the colour into the metafile only with a filled area, so that
// only a fill drawn before the colour is set anew tells.
void fill_colour_used() {
    if (fc.fill_colour_unknown) fc.unsound = true;
}

void fill_colour_read(int index) {
    if (!fc.fill_colour_unknown) return;
    fc.unknown_read = true;
    fc.unknown_read_value = index;
}

void fill_colour_set(int index) {
    if (fc.fill_colour_unknown && !(fc.unknown_read && index == fc.unknown_read_value)) fc.fill_colour_unknown = false;
}

bool fill_colour_unknown() { return fc.fill_colour_unknown; }

void frames_spoiled() { fc.unsound = true; }

// A frame's process that meets a GKS error no longer counts its errors as a
// run drawing everything does.
void frames_gks_error() {
    if (fc.check_fills) fc.unsound = true;
}

void frame_made() {
    if (fc.at_frame_end) fc.at_frame_end();
}

}  // namespace ncar
