// Digit maps: a 2-D field printed on the log as 75-column lines of digits
// and blanks, digits in alternate contour bands.
#pragma once

// array(idim, *): the map shows points 1..ii by 1..jj. zebra chooses the band
// width, prints the heading and the map (or one line for a constant field).
void zebra(const float* array, int idim, int ii, int jj);
// Prints the map lines for band width dec.
void digplt(const float* array, int idim, int ii, int jj, float dec);
