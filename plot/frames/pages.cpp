// The page handling of the frames drawn side by side (pages.h).
#include "pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace frames {

namespace {

constexpr std::uintptr_t huge_page = std::uintptr_t(2) << 20;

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

}  // namespace frames
