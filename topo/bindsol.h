// The older decoder of packed fields. Its digits are the character codes
// minus 32 (" " is 0, "_" is 63), unlike the current codec's alphabet.
// Kept in namespace older, apart from the current unpakk.
#pragma once

// The module's encoder is the current pakk (pakk.h); the current unpakk
// declared there is not in this module.
#include "pakk.h"

namespace older {

// Decodes the packed field compac (length two-character items, header
// included: 2*length characters) into array(1..ii, 1..jj), leading
// dimension idim, column-major. An item count other than 14 + ii*jj (14
// when ii or jj is below 1) stops the run with "unpack" before anything is
// decoded.
void unpakk(float* array, int idim, int ii, int jj, const char* compac, int length);

}  // namespace older
