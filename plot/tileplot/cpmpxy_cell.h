// The cell plot program's own routines: the contour overlay's mapping
// cpmpxy (called by CONPACK with 'MAP - MAPPING FUNCTION' 4), the field
// magnifier, the land fill of the outline data set, the bit packer of the
// grid's dash pattern, and the binning of magnified values into screen
// cells with their colours.
#pragma once

#include <cstdint>

// The CONPACK user mapping: imap 4 maps the grid position (xinp, yinp) of
// a sub-domain field to the map through mod_plot's xtrn, ytrn (bilinear in
// the cell clamped to 1..ii-1, 1..jj-1, extrapolating beyond the edges);
// a point of a cell with a corner the projection cannot show, or one that
// falls outside the map, is out_of_range (CONPACK's 'ORV' while the
// overlay is drawn). Any other imap returns the input.
extern "C" void cpmpxy_(int* imap, float* xinp, float* yinp, float* xotp, float* yotp);
constexpr float out_of_range = 1.0e12f;

// The AREAS fill routine of the land: an area of group 1 with a positive
// identifier that is not part of "Water" is filled in colour 3.
extern "C" int color_land(float* xcra, float* ycra, int* ncra, int* iaai, int* iagi, int* ngps);

// Refines a(ii, jj) by the factor magnfy >= 1 into a_m(iimag, jjmag),
// iimag = (ii-1)*magnfy+1, jjmag = (jj-1)*magnfy+1, both column by column:
// point (i, j) goes to ((i-1)*magnfy+1, (j-1)*magnfy+1), the sub-points
// between are bilinear in their grid cell, or, where a corner is missing
// (2^99 and above), the value of the nearest corner. lon: a is longitude;
// each cell's corners are brought within 180 degrees of its first corner
// before interpolating, so that a 360-degree jump interpolates in place.
void field_magnify(const float* a, int ii, int jj, float* a_m, int iimag, int jjmag, int magnfy,
                   bool lon = false);

// The first nbts values' lowest bits, the first as the most significant.
int ipkbts(const int* ibts, int nbts);

// Screen cells: iicell by jjcell cells over 0.05 to 0.95 of the frame.
// The cell (0-based, column by column) of the point at fractional frame
// coordinates (fx, fy), or -1 when it falls outside every cell (at most
// 10000 by 10000 cells, so that the index fits): the cell that contains
// the point, cells 0.9/iicell wide from 0.05 on (0.9/jjcell high).
int cell_of(float fx, float fy, int iicell, int jjcell);

// The palette the cells are coloured with: bands of width qq from qqmn on,
// band k in the colour k of the ncolours colours that follow GKS colour
// index ibase1.
struct CellPalette {
    float qqmn = 0, qq = 1;
    float ncolours = 0;
    int ibase1 = 0;
};

// Colour indices of the cells. For the n magnified points: a_m the value
// (exactly 2^100: none), ip_m the sea mask (exactly 2^100: land), cell the
// cell of the point (-1: none). Each cell's colour: the palette colour of
// the band that holds the mean of its values (the end colours beyond the
// range); with no value,
// 4 (gray) when a sea point fell into it, else 2 when a land point did,
// else 0. acell and lcell are work arrays of the cells; amn, amx the range
// of the cell means (the largest float and its negative when no cell has a
// value).
void cell_colours(const float* a_m, const float* ip_m, const int* cell, std::int64_t n, int iicell,
                  int jjcell, const CellPalette& pal, float* acell, int* icell, int* lcell, float& amn,
                  float& amx);
