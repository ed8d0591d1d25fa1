// One horizontal map panel: placed by the frame layout and the panel
// counter, the field contoured or colour-filled in grid coordinates, an
// optional light-gray mask, title, latitude/longitude or grid-index labels,
// land, coastline and grid lines, perimeter and, for colour palettes, the
// colour bar. The panel's mapping stays in force after the call.
#pragma once

#include <string_view>

#include "records.h"

// array, plon, plat, amask: (idm, jdm); points 1..ii1+1 by 1..jj1+1 of the
// grid are mapped, 1..ii1 by 1..jj1 contoured.
void horplt_mask(const float* array, const float* plon, const float* plat, int idm, int jdm, int ii1, int jj1,
                 float qlo, float qhi, float qq, int ldash, std::string_view label, float offset, int& nquad,
                 bool outln, int lalolb, int lalogr, const float* amask, bool lmskplt);
void horplt(const float* array, const float* plon, const float* plat, int idm, int jdm, int ii1, int jj1,
            float qlo, float qhi, float qq, int ldash, std::string_view label, float offset, int& nquad,
            bool outln, int lalolb, int lalogr);
