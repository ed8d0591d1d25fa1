// Stand-in for the float-tracking tools' module mod_floats, which is not
// part of this system: what the row-segment object module uses of it
// (declared in ranvex.h), so that the module can be tested here.
#include "ranvex.h"

namespace mod_floats {

int ii = 0, jj = 0;
int i = 0, j = 0, k = 0;

}  // namespace mod_floats
