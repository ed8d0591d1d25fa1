// The place and size of a map's label block (region name, interval and
// range lines, or a region name alone), found from the frame's boxes alone:
// no drawing, no mapping. The map panel draws the block where this says.
#pragma once

#include <string_view>
#include <vector>

#include "frame_layout.h"

// One line of the block: its centre in fractional frame coordinates at the
// block's own place, its text, its PCLOQU size, and whether it carries a
// value (the interval and range lines; the region name does not).
struct BlockLine {
    float fx, fy;
    std::string_view text;
    float size;
    bool value;
};

// Where a line of the block goes: moved by (dx, dy) in the frame, drawn at
// size; or left out (kept false).
struct PlacedLine {
    bool kept;
    float dx, dy, size;
};

// The frame box of a line of text at (fx, fy), centred there (centre 0),
// or starting (-1) or ending (1) there (blanks at either end left out).
FrameBox line_box(float fx, float fy, std::string_view text, float size, float centre = 0.0f);

// The block's place among the boxes of the frame: inside the frame and
// its panel's part of it, clear of the panel's texts (title, row and
// column labels, texts written before) and of its bar with the bar's
// labels, and either inside the map's border or off the map. It stays at
// its own place, or moves as little as it can from there, and is drawn
// smaller only where no place is clear, never below legible_size
// (frame_layout.h). Where it finds no place on the map, its lines, stacked
// a line's pitch apart, go to the clear place of the panel's part of the frame nearest to its own;
// where there is none, the lines that carry values go there without the
// others; where there is none for them either, the block is left out.
std::vector<PlacedLine> label_block_place(const std::vector<BlockLine>& lines, const FrameRecord& boxes);

// The frame box that holds the lines kept at their places.
FrameBox label_block_box(const std::vector<BlockLine>& lines, const std::vector<PlacedLine>& at);
