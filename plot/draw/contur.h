// Range of a field and a contour interval of 1, 2 or 5 times a power of
// ten: fewer than 22 intervals (contur) or fewer than 1.5 times a palette's
// colours (contur_colors). Points without a value are skipped: flag, and
// the data void (above 2^99) an archive may hold at a sea point. The range
// goes to conrng and the log; a constant field gives 0, and so does a field
// constant but for rounding: one whose automatic interval would lie within
// the rounding of its values (a constant field after smoothing or
// averaging), where no interval is given in its place.
#pragma once

#include "records.h"

// array(idim, *), points 1..ii by 1..jj. given: the interval the caller
// draws with in place of the automatic one (the deck's), 0 for none. The
// rule of a field constant but for rounding is the automatic interval's:
// with an interval given, only a field without range is constant, and the
// range line shows the automatic interval as the search found it.
float contur(const float* array, int idim, int ii, int jj, float given = 0.0f);
float contur_colors(const float* array, int idim, int ii, int jj, int maxnum);

// An interval c over values from amn to amx that lies within the rounding
// of the values: below the spacing of 32-bit reals at their largest
// magnitude (or below the smallest normal real). Levels that close fall
// together.
bool interval_within_rounding(float amn, float amx, float c);
// The constant-field line of the range scan, with the field's maximum: for
// a field whose levels fall together only beyond its own range (a palette
// range reaching past a power of two).
void constant_field_line(float amx);

// 10.0 raised to the integer power n in single precision, as Fortran's
// 10.0**n computes it (repeated squaring, reciprocal for negative n).
float ten_pow(int n);
// Fortran int() of a real, saturated for values beyond the 32-bit range and
// 0 for NaN (so that loops on it always end).
int int_sat(float x);
