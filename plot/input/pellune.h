// Rotated extraction: turns a field of the older model's grid (turned by a
// quarter turn against the plot grid) onto the plot grid, scales it, and
// cuts the sub-domain out of it with the extraction routine of its kind.
#pragma once

// The extraction routines it calls (extrct_p, extrct_q, extrct_u, extrct_v)
// come from the program that links it.
#include "extrct.h"

// work(m, n-1 or more): the older-grid field; wrot(n, m): scratch, left
// holding the turned and scaled full-grid field; the other arguments as for
// the extraction routines.
void pellune_p(const float* work, int n, int m, int io, int jo, float* array, int no, int mo, float scale,
               float* wrot);
void pellune_q(const float* work, int n, int m, int io, int jo, float* array, int no, int mo, float scale,
               float* wrot);
void pellune_u(const float* work, int n, int m, int io, int jo, float* array, int no, int mo, float scale,
               float* wrot);
void pellune_v(const float* work, int n, int m, int io, int jo, float* array, int no, int mo, float scale,
               float* wrot);
