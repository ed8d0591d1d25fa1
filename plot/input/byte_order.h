// Array files written on a machine of the other byte order. An array file
// has no byte-order mark: a file is taken to be in the other byte order
// when its values at the sea points of the sub-domain are not all values
// such a file holds as read, but all are with the bytes of each reversed.
// The readers of array files without a .b line to check them against
// (depth files beside an archive, the cell plot's field and overlay files)
// refuse such a file by name.
#pragma once

#include "rt/array.h"

namespace byte_order {

// The four bytes of x in the other order.
float bytes_reversed(float x);

// A depth in metres: a finite number, 0 or of a magnitude from the smallest
// normal float up to 2^99 (above it lies the data void).
bool plain_depth(float x);
// A field value: a depth's numbers, or the data void (2^99 and above) of a
// missing value.
bool plain_value(float x);

// field (ii by jj, the sub-domain) at its sea points (ip 1): not all plain
// as read, but all plain with the bytes of each reversed.
bool in_other_byte_order(const rt::Array2<float>& field, const rt::Array2<int>& ip, int ii, int jj,
                         bool (*plain)(float));

}  // namespace byte_order
