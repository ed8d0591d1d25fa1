// The contour levels CONPACK picks at a given interval, and texts for
// their labels. CONPACK takes a field whose range lies within about a
// millionth of its magnitude for constant and picks no level, also where
// the interval asked for tells its values apart; conrec contours such a
// field less its minimum at these levels, so that it is drawn as CONPACK
// would draw it if it did not take it for constant.
#pragma once

#include <span>
#include <string>
#include <vector>

struct IntervalLevel {
    float value;
    bool labelled;
};

// The levels at the interval finc (> 0) over a field from lo to hi, as
// CONPACK forms them (a positive level-selection flag and interval): with
// limits (flo and fhi not both 0) flo + finc*i for i = 0, 1, ... up to fhi,
// labelled where i is a multiple of lis, levels that fall together kept;
// without them the multiples finc*k strictly between lo and hi, labelled
// where k is a multiple of lis. At most 256 levels (CONPACK's); without
// limits none where k passes the integers 32-bit reals hold or the levels
// fall together.
std::vector<IntervalLevel> interval_levels(float lo, float hi, float flo, float fhi, float finc, int lis);

// Label texts of the values: each with the fewest decimals that show every
// value and tell them apart, in the exponent form where the fixed one
// would pass CONPACK's 20 characters.
std::vector<std::string> level_texts(std::span<const float> values);
