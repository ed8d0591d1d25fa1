// The three reference arrows of an arrow map (2, 1 and 0.5 times thresh
// cm/s) with their speeds, centred on (x, y) in user coordinates.
#pragma once

#include "frame_layout.h"

// frame: the frame's boxes (frame_layout.h) the legend keeps clear of.
void legend1(float x, float y, float thresh, float fullgth, const FrameRecord& frame);
