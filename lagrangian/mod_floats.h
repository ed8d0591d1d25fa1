// Stand-in for the float-tracking tools' module mod_floats, which is not
// part of this system: only what the row-segment routine built for those
// tools uses of it.
#pragma once

namespace mod_floats {

extern int ii, jj;   // size of the sub-domain
extern int i, j, k;  // the module's loop counters

}  // namespace mod_floats
