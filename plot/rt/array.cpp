#include "rt/array.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "rt/stop.h"
#include "rt/units.h"

namespace rt {

void array_bounds_fault(int dim, long index, int lo, int hi) {
    const std::string message = "error - array index " + std::to_string(index) + " of dimension " +
                                std::to_string(dim) + " outside " + std::to_string(lo) + ":" + std::to_string(hi);
    text_write(6, message);
    stop(message);
}

void array_size_fault(std::int64_t n, std::int64_t ext) {
    // n <= 2^40 and ext <= 2^32: the count fits in 128 bits (GCC's and
    // clang's own type, marked as the extension it is).
    __extension__ typedef unsigned __int128 u128;
    u128 count = static_cast<u128>(n) * static_cast<u128>(ext);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(count % 10)));
        count /= 10;
    } while (count > 0);
    const std::string message = "error - array of " + digits + " elements is too large";
    text_write(6, message);
    stop(message);
}

namespace {

constexpr std::uintptr_t huge_page = std::uintptr_t(2) << 20;

// Small pages (a hint) for the huge-page stretch that holds byte `at` of the
// memory from p of `bytes` bytes, within that memory.
void small_pages_at(void* p, std::size_t bytes, std::size_t at) {
#ifdef MADV_NOHUGEPAGE
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(p), end = start + bytes;
    const std::uintptr_t lo = std::max(start, (start + at) & ~(huge_page - 1));
    const std::uintptr_t hi = std::min(end, lo + huge_page);
    if (lo < hi) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_NOHUGEPAGE);
#else
    (void)p, (void)bytes, (void)at;
#endif
}

}  // namespace

// The memory starts on a huge page, so that all of it but its last part can
// lie in huge pages (a copy of it is then made in few of them).
void* big_alloc(std::size_t bytes) {
    if (bytes > SIZE_MAX - huge_page) return nullptr;
    const std::size_t span = bytes + huge_page;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    constexpr std::uintptr_t page = 4096;
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t at = (base + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t end = (at + bytes + page - 1) & ~(page - 1);
    if (at > base) munmap(raw, at - base);
    if (base + span > end) munmap(reinterpret_cast<void*>(end), base + span - end);
    void* p = reinterpret_cast<void*>(at);
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);  // a hint: without huge pages the memory is the same
#endif
    return p;
}

void big_slices(void* p, std::size_t bytes, std::size_t slice_bytes) {
    if (!p || slice_bytes == 0) return;
    for (std::size_t b = slice_bytes; b < bytes; b += slice_bytes)
        if ((reinterpret_cast<std::uintptr_t>(p) + b) % huge_page != 0) small_pages_at(p, bytes, b);
}

void prefault(void* p, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    constexpr std::uintptr_t page = 4096;
    const std::uintptr_t lo = reinterpret_cast<std::uintptr_t>(p) & ~(page - 1);
    const std::uintptr_t hi = (reinterpret_cast<std::uintptr_t>(p) + bytes + page - 1) & ~(page - 1);
    if (bytes > 0) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_POPULATE_WRITE);
#else
    (void)p, (void)bytes;
#endif
}

MemoryLimit memory_limit() {
    MemoryLimit lowest;
    for (int which : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit r{};
        if (::getrlimit(which, &r) == 0 && r.rlim_cur != RLIM_INFINITY &&
            (lowest.bytes == 0 || r.rlim_cur < lowest.bytes))
            lowest = {std::uint64_t(r.rlim_cur), which};
    }
    return lowest;
}

void big_free(void* p, std::size_t bytes) {
    if (p) munmap(p, bytes);
}

}  // namespace rt
