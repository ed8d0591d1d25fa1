#include "rt/array.h"

#include <string>

#include "rt/stop.h"
#include "rt/units.h"

namespace rt {

void array_bounds_fault(int dim, long index, int lo, int hi) {
    text_write(6, "error - array index " + std::to_string(index) + " of dimension " + std::to_string(dim) +
                      " outside " + std::to_string(lo) + ":" + std::to_string(hi));
    stop();
}

void array_size_fault(std::int64_t n) {
    text_write(6, "error - array of " + std::to_string(n) + " elements is too large");
    stop();
}

}  // namespace rt
