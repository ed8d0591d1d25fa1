// Frames drawn by worker processes, and the fill control they need.
//
// A run may hand frames to processes of their own (the metafile
// workstation does): after the first frame, which it draws itself, the main
// process goes through the run leaving out the area fills, which leave
// nothing behind but GKS's fill colour, and at a frame's first fill forks a
// process that draws the rest of that frame in full (a frame without a fill
// the main process draws whole).
#pragma once

namespace ncar {

// The routine called at the end of every FRAME (none: nullptr).
void set_frame_end(void (*at_frame_end)());
// The routine called once at the next fill left out (none: nullptr), with
// the field the fill draws: the frame's inputs are ready there. It may turn
// leaving out off, and the fill is then drawn.
void set_first_fill(void (*at_first_fill)(const float* field));
// Fills are left out (the main process), or checked (a frame's process):
// a fill drawn must leave GKS and SPPS as it found them but for the fill
// colour.
void leave_out_fills(bool on);
void check_fills(bool on);
// Whether fills are left out: the main process, whose pages the frames'
// processes share.
bool fills_left_out();
// Whether fills are checked: a frame's process.
bool fills_checked();
// Around an area fill that draws nothing but filled areas: fill_wanted
// says whether to draw it (field: the array the fill draws); fill_drawn
// follows a fill drawn. A fill is never left out while a tape is made or
// drawing calls are recorded.
bool fill_wanted(const float* field);
void fill_drawn();
// True once the frames cannot be trusted to be those of a run drawing
// everything: GKS's fill colour was read or used after a fill was left
// out and before it was set again, or a fill drawn changed more than it.
bool frames_unsound();
// Flushes every output the run buffers: the text units, NCAR's Fortran
// units and the C streams.
void flush_outputs();
// Flushes NCAR's Fortran units only: the C streams keep what they hold.
void flush_library_outputs();

}  // namespace ncar
