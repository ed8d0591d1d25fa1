// One horizontal map panel: placed by the frame layout and the panel
// counter, the field contoured or colour-filled in grid coordinates, an
// optional light-gray mask, title, latitude/longitude or grid-index labels,
// land, coastline and grid lines, perimeter and, for colour palettes, the
// colour bar. The panel's mapping stays in force after the call.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "frame_layout.h"
#include "label_block.h"
#include "records.h"

// What one map panel draws: the field and its grid, the contour limits,
// interval and dash code, the title and the grid offset, whether it is a
// normal panel (outln: title, labels, land, counter advanced), the label
// and grid-line codes, the mask and the palette. array, plon, plat, amask:
// (idm, jdm); points 1..ii1+1 by 1..jj1+1 of the grid are mapped, 1..ii1 by
// 1..jj1 contoured; ipalet: the palette (conrec.h; above 1 with its colour
// bar). horplt is the same panel without a mask.
struct MapRequest {
    const float* array;
    const float* plon;
    const float* plat;
    int idm, jdm, ii1, jj1;
    float qlo, qhi, qq;
    int ldash;
    std::string_view label;
    float offset;
    bool outln;
    int lalolb, lalogr;
    const float* amask;
    bool lmskplt;
    int ipalet;
};
// frame: the frame's boxes (frame_layout.h), which the panel starts (a
// normal panel) and adds its place, texts and bar to.
void horplt_mask(const MapRequest& m, int& nquad, FrameRecord& frame);
void horplt(const float* array, const float* plon, const float* plat, int idm, int jdm, int ii1, int jj1,
            float qlo, float qhi, float qq, int ldash, std::string_view label, float offset, int& nquad,
            bool outln, int lalolb, int lalogr, int ipalet, FrameRecord& frame);

// A text that the caller writes on the panel drawn last (the label block of
// a map, the region name of an arrow map), centred at (x, y) in the
// panel's grid coordinates.
// value: the text carries a value (an interval or a range), kept before
// the others where there is little room.
struct PanelText {
    float x, y;
    std::string_view text;
    float size;
    bool value = false;
};
// Writes the texts of one block where the block's placement puts them
// (label_block.h) among the frame's boxes, on a box of the background
// colour, and adds them to the frame's texts; texts it cannot place
// legibly are left out.
void horplt_texts(std::initializer_list<PanelText> texts, FrameRecord& frame);
// The same in steps, for an arrow map whose legend is placed among the
// block's texts and whose legend's box is drawn before them:
// horplt_texts_place places the block and adds its texts to the frame's
// (first: the index of its first text in frame_texts' order);
// horplt_texts_cover draws its box of the background colour and
// horplt_texts_write its texts. The texts the block views must last until
// they are written.
struct PanelBlock {
    std::vector<PanelText> texts;
    std::vector<PlacedLine> at;
    FrameBox box;
    std::size_t first;
};
PanelBlock horplt_texts_place(std::initializer_list<PanelText> texts, FrameRecord& frame);
void horplt_texts_cover(const PanelBlock& block);
void horplt_texts_write(const PanelBlock& block);

// Longitude b of a neighbouring point moved by one or two whole turns to lie
// within a turn of a, as the labels compare neighbouring columns.
float longitude_beside(float a, float b);

// The user x of a text drawn at user x with PCLOQU's size and centring in
// the mapping in force, moved in by as much as the text would cross the
// frame edge.
float x_in_frame(float x, std::string_view text, float size, float centre);

// A box of the frame (left, right, bottom, top).
using TextBox = FrameBox;
// Fills the frame box b (and a stroke's width around it) in the background
// colour, in the current mapping, so that the texts drawn on it next are
// not crossed by the fills, lines and arrows of the map under them.
void clear_behind(const TextBox& b);
