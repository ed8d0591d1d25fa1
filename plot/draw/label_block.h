// The place and size of a map's label block (region name, interval and
// range lines, or a region name alone), found from the frame's boxes alone:
// no drawing, no mapping. The map panel draws the block where this says.
#pragma once

#include <string_view>
#include <vector>

#include "frame_layout.h"

// One line of the block: its centre in fractional frame coordinates at the
// block's own place, its text and its PCLOQU size.
struct BlockLine {
    float fx, fy;
    std::string_view text;
    float size;
};

// Where the block goes: moved by (dx, dy) in the frame, every line drawn at
// its size times scale.
struct BlockPlace {
    float dx, dy, scale;
};

// The frame box of a line of text centred at (fx, fy) (blanks at either
// end left out).
FrameBox line_box(float fx, float fy, std::string_view text, float size);

// The block's place among the boxes of the frame: inside the frame and
// its panel's part of it, clear of the panel's texts (title, row and
// column labels, texts written before) and of its bar with the bar's
// labels; drawn smaller only where no place is clear.
BlockPlace label_block_place(const std::vector<BlockLine>& lines, const FrameRecord& boxes);

// The frame box that holds the block's lines at that place.
FrameBox label_block_box(const std::vector<BlockLine>& lines, const BlockPlace& at);
