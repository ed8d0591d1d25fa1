// Transform of a three-dimensional field from one grid to another:
// horizontally by bicubic Hermite interpolation at a given fractional
// position of every output point in the input grid, vertically by locating
// each output level in the (horizontally interpolated) input coordinate and
// interpolating linearly (modev 0) or by cubic Hermite (modev != 0).
//
// All arrays are column-major (i fastest): qi, fi, dfi (idin, jdin, kdin);
// pki (kdin); po, fo (idou, jdou, kdou); qko (kdou); xyij (iot, jot, 2).
// po and fo may be the same array (the field wins). dfi is read only when
// modev != 0 (may be null otherwise). lrfi and lrfo are the six-entry grid
// descriptions (an entry <= 0 takes its default). Output points and levels
// that cannot be reached keep the caller's values.
// Inconsistent descriptions stop the run with 99001, 99002, 99011, 99012.
#pragma once

void grdtrns(int modev, const float* qi, const float* fi, const float* dfi, int idin, int jdin,
             int kdin, const float* pki, const int* lrfi, float* po, float* fo, int idou,
             int jdou, int kdou, const float* qko, const int* lrfo, const float* xyij);

// The checks of the grid descriptions, in grdtrns's order: 0 when they
// hold, otherwise the number grdtrns stops with (the jdi check writes its
// line on the log first).
int grdtrns_window(int idin, int jdin, const int* lrfi, int idou, int jdou, const int* lrfo);

// Named shared record: the position of the current output point in the
// input window, from grdtrns to qsihmt.
struct Hmtcm1 {
    int nxi = 0;    // input column left of the point
    float dx = 0;   // fraction between nxi and nxi+1
    int ipth = 0;   // edge case in i: 0 interior, -1 lower edge, +1 upper edge
    int myj = 0;    // input row below the point
    float dy = 0;   // fraction in j
    int jpth = 0;   // edge case in j
    int ipl = 0;    // first column qsihmt reads
    int ipu = 0;    // last column qsihmt reads
};
inline Hmtcm1 hmtcm1;

// Value of one input slice fcn (leading dimension idf) at the position in
// hmtcm1.
float qsihmt(const float* fcn, int idf);
