// One velocity arrow in the current mapping: shaft, barbs for every further
// reference length, open head.
#pragma once

#include <algorithm>
#include <cstdint>

void arrow1(float xaa, float yaa, float xbb, float ybb, float fullgth);

// The staggered lattice of a velocity-arrow map: i from 2 to ii1 in steps of
// max(1, i_th/2), for each i, j from mod(i, i_th) + 2 to jj1 in steps of
// i_th, so that neighbouring columns are staggered. Counted in 64 bits, so
// that every i_th from 1 up to 2^31 - 1 steps past the edge without overflow.
template <class F>
void arrow_lattice(int ii1, int jj1, int i_th, F at) {
    const std::int64_t di = std::max(1, i_th / 2);
    for (std::int64_t i = 2; i <= ii1; i += di)
        for (std::int64_t j = i % i_th + 2; j <= jj1; j += i_th) at(static_cast<int>(i), static_cast<int>(j));
}
