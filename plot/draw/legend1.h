// The three reference arrows of an arrow map (2, 1 and 0.5 times thresh
// cm/s) with their speeds, centred on (x, y) in user coordinates.
#pragma once

#include "frame_layout.h"

#include <cstddef>
#include <limits>

// frame: the frame's boxes (frame_layout.h) the legend keeps clear of.
void legend1(float x, float y, float thresh, float fullgth, const FrameRecord& frame);

// The same in steps: where the legend goes (its centre in user
// coordinates, its text size, its box in frame units), its box of the
// background colour, and its arrows and labels. later: the index (in
// frame_texts' order) from which the frame's texts are written after the
// legend's box; the box keeps clear of their cells as far as a box drawn
// under them may, so that it overlaps theirs and no arrow of the map shows
// between them.
struct LegendPlace {
    float x, y, csn;
    FrameBox box;
};
LegendPlace legend1_place(float x, float y, float thresh, float fullgth, const FrameRecord& frame,
                          std::size_t later = std::numeric_limits<std::size_t>::max());
void legend1_cover(const LegendPlace& at);
void legend1_arrows(const LegendPlace& at, float thresh, float fullgth);
