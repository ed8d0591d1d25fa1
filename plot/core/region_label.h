// The three-line label block of a map: region name, contour interval with
// its units, and the field's range.
#pragma once

#include <string>
#include <string_view>

#include "frame_layout.h"

void region_label(std::string_view region, float xlab0, float ylab0, float csb, float qq, float xlab1, float ylab1,
                  std::string_view cf1, std::string_view cu, float amn, float amx, float xlab2, float ylab2,
                  std::string_view cf2, float csn, FrameRecord& frame, bool constant = false);

// The interval line and the range line of the block as the log echoes
// them, 24 characters each: "ci " with the interval and its units, and
// the minimum " to " the maximum with superfluous trailing zeros removed.
struct RegionLabelTexts {
    std::string textc, textm;
};
RegionLabelTexts region_label_texts(float qq, std::string_view cf1, std::string_view cu, float amn, float amx,
                                    std::string_view cf2);
// The two lines as the block draws them: where a number's format writes
// it as asterisks, or a line's non-zero numbers all as zero, the number
// written with the fewest digits that show it (and the line not cut inside
// it); where the two range numbers then read alike though they differ,
// both at the fewest decimals that tell them apart, unless the field is
// drawn as a constant one (constant); the range of a field without a value
// as the lines above. The interval line is never cut: it keeps its units
// whole, and an interval written again whose decimals would make it longer
// than 24 characters takes the exponent form ("ci 1.16e-10 psu").
RegionLabelTexts region_label_drawn_texts(float qq, std::string_view cf1, std::string_view cu, float amn, float amx,
                                          std::string_view cf2, bool constant = false);
