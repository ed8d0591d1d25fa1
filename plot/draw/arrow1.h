// One velocity arrow in the current mapping: shaft, barbs for every further
// reference length, open head.
#pragma once

void arrow1(float xaa, float yaa, float xbb, float ybb, float fullgth);
