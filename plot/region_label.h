// The three-line label block of a map: region name, contour interval with
// its units, and the field's range.
#pragma once

#include <string_view>

void region_label(std::string_view region, float xlab0, float ylab0, float csb, float qq, float xlab1, float ylab1,
                  std::string_view cf1, std::string_view cu, float amn, float amx, float xlab2, float ylab2,
                  std::string_view cf2, float csn);
