// The colour key of a colour-filled picture: a 35-value ramp from qlo to
// qhi contoured with palette ipalet and interval qinc, labelled at a
// step of 1, 2 or 5 times a power of ten, in the box (xa, ya)-(xb, yb) of
// fractional frame coordinates. The caller's mapping is kept.
#pragma once

#include "frame_layout.h"

struct ColbarSave {
    float xa_s = 0, xb_s = 0, ya_s = 0, yb_s = 0, qlo_s = 0, qhi_s = 0, qinc_s = 0;
};
inline ColbarSave colbar_save;

// bar: the room its labels may take (in), and the bar's box and the box
// that holds it with its labels (out).
void colbar(float xa, float xb, float ya, float yb, float qlo, float qhi, float qinc, int ipalet, BarRecord& bar);
// Draws the last bar again from colbar_save, with palette ipalet.
void colbar_redraw(int ipalet);
// The least side across (the width of an upright bar, the height of a flat
// one) of the box of a bar from qlo to qhi (interval qinc) that holds its
// ramp and its labels at their own size, and after the labels the room
// after before its far side; 0 where the bar has no labels.
float colbar_least_side(float qlo, float qhi, float qinc, bool flat, float after);
// The least side across of the box of a bar from qlo to qhi whose labels,
// short of room (at the least legible size, closer to the ramp and the
// outline), show two of its values; along: the box's length along the
// bar; 0 where no two values can be shown.
float colbar_two_values_side(float qlo, float qhi, float qinc, bool flat, float along);
// The least side across of the box of such a bar whose labels, short of
// room, read as its key must: two values or more at even steps, the first
// and the last at least half the ramp apart, each its level; 0 where no
// labels can.
float colbar_reading_side(float qlo, float qhi, float qinc, bool flat, float along);
