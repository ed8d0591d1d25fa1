// Frames of a metafile run drawn side by side. Most of a run's time goes
// into filling the areas of its maps. The run's own process (the main
// process) goes through the run leaving the fills out (but for the first
// frame, which it draws itself). It begins every later frame itself, into a
// log, an error text and a metafile of the frame's own, and at the frame's
// first fill, where what the frame reads and derives before it is ready,
// forks a process that draws the rest of the frame in full and ends at the
// frame's end (the last one goes on to the end of the run; a frame without
// a fill is the main process's whole). The main process joins them in frame
// order, so that the log, the error text, the metafile and the exit status
// are those of a run drawing everything in one process, byte for byte.
// FRAME_WORKERS is the number of frames drawn at once; unset or 1, the run
// draws everything in one process (the processes together hold about twice
// the memory of one, and a batch job keeps to its one processor).
//
// The units (this folder): route.cpp the route's entry and its one record,
// which it hands to the others; decision.cpp whether the frames go side by
// side; metafile_join.cpp the join of metafile records, a function of
// bytes; joined_output.cpp the frames' outputs joined into the run's;
// processes.cpp the frames' processes; start_again.cpp the run started
// again in one process; inputs.cpp the record of the run's inputs;
// descriptors.cpp the run's files and descriptors.
#pragma once

namespace frames_side_by_side {

// Before GKS opens the workstation: whether the frames are drawn side by
// side; if so, GKS writes into a memory file and close_graphics is the run's
// graphics close.
bool prepare();
// After GKS opened the workstation (only when prepare said yes).
void opened();
// The run's graphics close when the frames are drawn side by side.
void close_graphics();
// A run started again in one process takes over its log and error text.
void resume();
// Where the workstation open ends: the frames start at the first frame's end.
void start();

}  // namespace frames_side_by_side
