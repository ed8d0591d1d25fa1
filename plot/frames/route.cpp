// The side-by-side route's entry: its one record, handed to every routine
// of the route's units, and the calls the metafile workstation's open makes.
#include "frames_side_by_side.h"
#include "frames_state.h"
#include "rt/inputs.h"

namespace frames {

namespace {

Run run;

// Every file the run opens to read goes into the record (inputs.cpp), and
// so do the deck's lines.
void heard(int fd, const std::string& name) { input_opened(run, fd, name); }
void deck_heard(const std::string& line, bool cr, bool newline) { deck_line(run, line, cr, newline); }
[[maybe_unused]] const bool inputs_heard = (rt::set_input_listener(heard), rt::set_deck_listener(deck_heard), true);

// A run started again takes its hand-over as the program is loaded.
[[maybe_unused]] const bool resumed_from_start = hand_over_at_load(run);

}  // namespace

}  // namespace frames

namespace frames_side_by_side {

bool prepare() { return frames::prepare(frames::run); }
void opened() { frames::opened(frames::run); }
// Called as the run's graphics close, without an argument.
void close_graphics() { frames::close_graphics(frames::run); }
void resume() { frames::resume(frames::run); }
void start() { frames::start(frames::run); }

}  // namespace frames_side_by_side
