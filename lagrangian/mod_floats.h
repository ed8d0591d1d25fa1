// Stand-in for the float-tracking tools' module: the sub-domain size and
// the loop counters that the ranvex object module uses.
#pragma once

namespace mod_floats {

inline int ii = 0, jj = 0;  // sub-domain size
inline int i = 0, j = 0, k = 0;  // loop counters shared with the module's users

}  // namespace mod_floats
