// PLOTCHAR: text, and the geometry of PCLOQU's text that layouts plan with.
#pragma once

#include <string_view>
#include <utility>

namespace ncar {

void pcloqu(float x, float y, std::string_view text, float size, float angle, float centre);

// Text geometry of PCLOQU for a negative size (a multiple of the default):
// every character, blanks included, takes |size| x 16/1024 of the frame
// width along the text, and capitals and digits about as much across it.
float pcloqu_cell(float size);
// The distance between the centres of two lines of text of this size at
// which they read apart: a cell of glyph, the strokes' own width (about
// 0.001 of the frame, whatever the size) and a fifth of a cell between
// (the pitch of size 0 is the strokes' width alone).
float pcloqu_pitch(float size);
// The room between two such lines: the pitch less a cell of glyph.
float pcloqu_gap(float size);
// The size to draw a text at so that all its characters fit in width
// (a fraction of the frame): size itself when they do, else the largest
// size that fits.
float pcloqu_fit(std::string_view text, float size, float width);
// The frame x extent (first, last) of the characters of a text drawn at
// frame x fx with PCLOQU's centring (-1 left end, 0 middle, 1 right end),
// blanks at either end left out (fx, fx for an all-blank text). A glyph
// leaves about a tenth of its cell free on either side.
std::pair<float, float> pcloqu_extent(float fx, std::string_view text, float size, float centre);
// The width a centred text at frame x may take: twice the distance to the
// nearer frame edge, or to the nearer edge of its column of half-width
// half when that is smaller, less a small margin on each side.
float centred_room(float x, float half = 0.5f);

}  // namespace ncar
