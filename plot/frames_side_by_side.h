// Frames of a metafile run drawn side by side in processes of their own,
// joined into the log, error text, metafile and exit status of one process.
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
