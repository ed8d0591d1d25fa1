// The other-byte-order test of array files without a .b line.
#include "byte_order.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "rt/fortran.h"

namespace byte_order {

float bytes_reversed(float x) { return std::bit_cast<float>(__builtin_bswap32(std::bit_cast<std::uint32_t>(x))); }

bool plain_depth(float x) {
    const float a = std::fabs(x);
    // Zero needs its own test, being below the smallest normal float. A NaN fails both
    // comparisons.
    return a == 0.0f || (a >= std::numeric_limits<float>::min() && a <= rt::spval_half);
}

// The sign counts here: a large negative number is not a void.
bool plain_value(float x) { return plain_depth(x) || (x >= rt::spval_half && std::isfinite(x)); }

bool in_other_byte_order(const rt::Array2<float>& field, const rt::Array2<int>& ip, int ii, int jj,
                         bool (*plain)(float)) {
    bool as_read = true, reversed = true;
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i)
            if (ip(i, j) == 1) {
                as_read = as_read && plain(field(i, j));
                reversed = reversed && plain(bytes_reversed(field(i, j)));
            }
    // Without sea points as_read stays true and the answer is false. A reversed 1.0 reads as a
    // subnormal, so it fails as read and passes once turned back.
    return !as_read && reversed;
}

}  // namespace byte_order
