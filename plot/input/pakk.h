// Packed fields: a 2-D field of 32-bit reals as printable text. 14
// two-character items hold the base and the scale (1p,e14.7 each), then one
// item per point holds its level 0..4095 as two base-64 digits (".", "/",
// "0"-"9", "A"-"Z", "a"-"z"), point (i,j) in item 14 + (i-1)*jj + j (j fastest).
// A value decodes as level*scale + base.
#pragma once

// `compac` is a run of two-character items: item n is compac[2n-2], compac[2n-1].

// Encodes array(1:ii, 1:jj) (leading dimension idim) into compac, which must
// hold 14 + ii*jj items; length = the number of items written.
void pakk(const float* array, int idim, int ii, int jj, char* compac, int& length);

// Decodes compac into array(1:ii, 1:jj) (leading dimension idim). `length`
// is the item count the caller read for the field; unless it equals
// 14 + ii*jj the run stops with "unpack" before anything is decoded. A
// null array: the checks alone (the count, a readable base and scale), so
// that a field passed over stops the run as a decoded one would.
void unpakk(float* array, int idim, int ii, int jj, const char* compac, int length);
