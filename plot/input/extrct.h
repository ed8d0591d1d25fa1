// Sub-domain extraction: copies the no by mo window whose point (1, 1) is
// full-grid point (io, jo) out of a full-grid field work(n, m) into
// array(no, mo), both column by column (i fastest). Columns beyond the last
// full-grid column continue from the first (the grid is periodic in i);
// rows beyond the top row come from the fold across the top edge, mirrored
// with i reversed, by the rule of the field's grid-point kind (velocity
// components negated there, the data void kept). Grids of at most 6 rows
// take the 2-D form: every window row is full-grid row 1.
//
// A window the periodic edge and the fold cannot supply (an origin below 1,
// a fold reaching below row 1) stops the run with "error in extrct_<kind> - ...".
#pragma once

// Callers hand arrays as pointers to their first element, e.g.
//   extrct_p(work.data(), idm, jdm, iorign, jorign, mod_plot::u.ptr(1, 1, 2 * k), ii, jj);
// array must hold no*mo values laid out with leading dimension no.

// Pressure-point scalars.
void extrct_p(const float* work, int n, int m, int io, int jo, float* array, int no, int mo);
// Pressure-point fields whose sign reverses across the fold.
void extrct_pv(const float* work, int n, int m, int io, int jo, float* array, int no, int mo);
// Vorticity (corner) point fields.
void extrct_q(const float* work, int n, int m, int io, int jo, float* array, int no, int mo);
// u velocity components.
void extrct_u(const float* work, int n, int m, int io, int jo, float* array, int no, int mo);
// Scalars on u points.
void extrct_us(const float* work, int n, int m, int io, int jo, float* array, int no, int mo);
// v velocity components.
void extrct_v(const float* work, int n, int m, int io, int jo, float* array, int no, int mo);
// Scalars on v points.
void extrct_vs(const float* work, int n, int m, int io, int jo, float* array, int no, int mo);
// Grids of at most 6 rows, every kind: each window row copies full-grid row
// 1 from column io onwards (periodic); jo plays no part.
void extrct_2d(const float* work, int n, int m, int io, int jo, float* array, int no, int mo);
