#include "rt/array.h"

#include <sys/mman.h>

#include <string>

#include "rt/stop.h"
#include "rt/units.h"

namespace rt {

void array_bounds_fault(int dim, long index, int lo, int hi) {
    text_write(6, "error - array index " + std::to_string(index) + " of dimension " + std::to_string(dim) +
                      " outside " + std::to_string(lo) + ":" + std::to_string(hi));
    stop();
}

void array_size_fault(std::int64_t n, std::int64_t ext) {
    // n <= 2^40 and ext <= 2^32: the count fits in 128 bits.
    unsigned __int128 count = static_cast<unsigned __int128>(n) * static_cast<unsigned __int128>(ext);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(count % 10)));
        count /= 10;
    } while (count > 0);
    text_write(6, "error - array of " + digits + " elements is too large");
    stop();
}

void* big_alloc(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);  // a hint: without huge pages the memory is the same
#endif
    return p;
}

void big_free(void* p, std::size_t bytes) {
    if (p) munmap(p, bytes);
}

}  // namespace rt
