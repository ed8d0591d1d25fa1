// The three reference arrows of an arrow map (2, 1 and 0.5 times thresh
// cm/s) with their speeds, centred on (x, y) in user coordinates.
#pragma once

void legend1(float x, float y, float thresh, float fullgth);
