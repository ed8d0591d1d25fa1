#include "mod_floats.h"

namespace mod_floats {

int ii = 0, jj = 0;
int i = 0, j = 0, k = 0;

}  // namespace mod_floats
