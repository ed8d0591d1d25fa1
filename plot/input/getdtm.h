// Reader of the older model's packed archives: per layer six fields (the
// first named "u-vel.  "), then three barotropic fields, on a grid turned
// by a quarter turn against the plot grid. Every field is turned, scaled
// and cut to the sub-domain into mod_plot (those below the first layer
// when they are needed); the mixed-layer fields are
// copied from layer 1, and a digit map of the sea-surface height is printed.
#pragma once

#include <string_view>

// initl true: open flnm on unit 14 first and read the bathymetry, land mask
// and grid (getdepth) after the fields; false: read on from unit 14.
// time: the model day of the last record read. thbase is subtracted from
// every density.
void getdtm(std::string_view flnm, double& time, bool initl, float thbase);
// The reader checks the records of the layers below the first as it reads
// them (and echoes them) but holds them back: getdtm_layer(k) reads layer
// k's velocities, temperature and salinity again into their fields and
// sets its density, once; getdtm_held(k) says whether that is still to do.
// The thickness is held apart: getdtm_thickness(k) reads it into dp(k)
// (the hold then ends), getdtm_thickness(k, plane) into a plane of the
// sub-domain's size (the hold stays). A record read again is checked again.
bool getdtm_held(int k);
void getdtm_layer(int k);
bool getdtm_thickness_held(int k);
void getdtm_thickness(int k, float* target = nullptr);

// The reader's mixed-layer rule at one point: boundary- and mixed-layer
// thickness from layer 1's thickness, the mixed-layer fields from layer 1.
void mixed_layer_from_first_layer(int i, int j);
