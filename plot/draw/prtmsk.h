// Prints a field as text for inspection: (array - offset)*scale where
// mask > 0, zero elsewhere, in sections of eight columns j, one line per
// row i. Arrays (idm, *) column-major; work receives the printed values.
#pragma once

#include <string_view>

void prtmsk(const int* mask, const float* array, float* work, int idm, int ii, int jj, float offset,
            float scale, std::string_view title);
