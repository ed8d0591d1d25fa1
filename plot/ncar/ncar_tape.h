// Taping: drawing a layer once and sending it again.
//
// A tape holds every GKS call that NCAR Graphics and this layer make while
// it runs (primitives, attributes, transformations), with SPPS's pen and
// buffered polyline at the end. Playing it sends the same calls to GKS again
// without computing the drawing anew: the pictures are the same as when the
// drawing is done again from the same state, which tape_fits checks (the
// mapping, the GKS attributes and SPPS's buffered pen moves at the start;
// the fill colour only when the drawing reads it before it sets it). A tape
// is not usable (tape_stop returns false) when a call it cannot play came
// along (colour definitions, workstation control, cell arrays, escapes) or a
// caller marked it so (tape_spoil: e.g. a line was written on the log).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ncar {

struct Tape {
    struct Call {
        int op = 0;
        int n = 0;          // points, or characters of a text
        std::size_t i = 0;  // first integer argument in ints
        std::size_t f = 0;  // first float argument in floats
    };
    std::vector<Call> calls;
    std::vector<int> ints;
    std::vector<float> floats;
    std::string texts;
    std::vector<int> pen;  // SPPS's pen and polyline buffer at the end
    // The state at the start.
    std::vector<int> state_ints;
    std::vector<float> state_floats;
    int fill_colour = 0;
    bool sets_fill_colour = false, reads_fill_colour = false;
};

// Starts a tape (one at a time).
void tape_start(Tape& tape);
// Ends the tape begun last; true when it can be played.
bool tape_stop();
void tape_spoil();
bool taping();
bool tape_fits(const Tape& tape);
void tape_play(const Tape& tape);

}  // namespace ncar
