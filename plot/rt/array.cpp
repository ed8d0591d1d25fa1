#include "rt/array.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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
    // n <= 2^40 and ext <= 2^32: the count fits in 128 bits (GCC's and
    // clang's own type, marked as the extension it is).
    __extension__ typedef unsigned __int128 u128;
    u128 count = static_cast<u128>(n) * static_cast<u128>(ext);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(count % 10)));
        count /= 10;
    } while (count > 0);
    text_write(6, "error - array of " + digits + " elements is too large");
    stop();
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
// lie in huge pages (a process forked gets its own copy in few of them).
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

namespace {

// The stretches of `align` bytes that lie whole inside the memory from p of
// `bytes` bytes: from lo up to hi (none where hi <= lo).
struct Whole {
    std::uintptr_t lo, hi;
};
Whole whole(const void* p, std::size_t bytes, std::uintptr_t align) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
    return {(at + align - 1) & ~(align - 1), (at + bytes) & ~(align - 1)};
}

constexpr std::uintptr_t small_page = 4096;

// madvise over the whole stretches of `align` bytes inside the memory.
void advise(void* p, std::size_t bytes, std::uintptr_t align, int advice) {
    const Whole w = whole(p, bytes, align);
    if (w.lo < w.hi) madvise(reinterpret_cast<void*>(w.lo), w.hi - w.lo, advice);
}

}  // namespace

void huge_pages(void* p, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    advise(p, bytes, huge_page, MADV_HUGEPAGE);
#else
    (void)p, (void)bytes;
#endif
}

void drop_pages(void* p, std::size_t bytes) { advise(p, bytes, small_page, MADV_DONTNEED); }

void fresh_in_forks(void* p, std::size_t bytes) {
#ifdef MADV_WIPEONFORK
    advise(p, bytes, small_page, MADV_WIPEONFORK);
#else
    (void)p, (void)bytes;
#endif
}

void shared_in_forks(void* p, std::size_t bytes) {
#ifdef MADV_KEEPONFORK
    advise(p, bytes, small_page, MADV_KEEPONFORK);
#else
    (void)p, (void)bytes;
#endif
}

void own_pages(void* p, std::size_t bytes) {
    const Whole w = whole(p, bytes, small_page);
    if (w.hi <= w.lo) return;
    const std::size_t n = w.hi - w.lo;
    void* fresh = mmap(nullptr, n + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fresh == MAP_FAILED) return;
    // The copy stands where the memory stands within a huge page, so that
    // its huge pages move whole.
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(fresh);
    const std::uintptr_t at = base + ((w.lo - base) & (huge_page - 1));
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(at), n, MADV_HUGEPAGE);
#endif
    std::memcpy(reinterpret_cast<void*>(at), reinterpret_cast<const void*>(w.lo), n);
    if (mremap(reinterpret_cast<void*>(at), n, n, MREMAP_MAYMOVE | MREMAP_FIXED, reinterpret_cast<void*>(w.lo)) ==
        MAP_FAILED) {
        munmap(fresh, n + huge_page);
        return;
    }
    if (at > base) munmap(fresh, at - base);
    munmap(reinterpret_cast<void*>(at + n), base + huge_page - at);
}

void big_free(void* p, std::size_t bytes) {
    if (p) munmap(p, bytes);
}

}  // namespace rt
