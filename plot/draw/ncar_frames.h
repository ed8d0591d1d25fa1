// Frames drawn by worker processes, and the fill control they need.
//
// A run may hand each frame to a process of its own (the metafile
// workstation does): the main process goes through the whole run leaving out
// the area fills, which leave nothing behind but GKS's fill colour, and at
// the start of every frame forks a process that draws the frame in full.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace ncar {

// The routine called at the end of every FRAME (none: nullptr).
void set_frame_end(void (*at_frame_end)());
// The routine called once at the next fill left out (none: nullptr), with
// the field the fill draws: the frame's inputs are ready there. It may turn
// leaving out off, and the fill is then drawn.
void set_first_fill(void (*at_first_fill)(const float* field));
// The FRAMEs made so far.
int frames_made();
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
// The program's scratch memory (work arrays that every map writes whole
// before it reads them), listed by a routine it hands in: start and bytes of
// each piece. A frame's process starts with it zero instead of sharing the
// main process's pages, so that neither copies a page when it writes.
using MemoryPieces = std::vector<std::pair<void*, std::size_t>>;
void set_frame_scratch(void (*list)(MemoryPieces& pieces));
// The pieces listed now (none without a routine).
MemoryPieces frame_scratch();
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
