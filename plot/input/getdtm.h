// Reader of the older model's packed archives: per layer six fields (the
// first named "u-vel.  "), then three barotropic fields, on a grid turned
// by a quarter turn against the plot grid. Every field is turned, scaled
// and cut to the sub-domain into mod_plot; the mixed-layer fields are
// copied from layer 1, and a digit map of the sea-surface height is printed.
#pragma once

#include <string_view>

// initl true: open flnm on unit 14 first and read the bathymetry, land mask
// and grid (getdepth) after the fields; false: read on from unit 14.
// time: the model day of the last record read. thbase is subtracted from
// every density.
void getdtm(std::string_view flnm, double& time, bool initl, float thbase);

// The reader's mixed-layer rule at one point: boundary- and mixed-layer
// thickness from layer 1's thickness, the mixed-layer fields from layer 1.
void mixed_layer_from_first_layer(int i, int j);
