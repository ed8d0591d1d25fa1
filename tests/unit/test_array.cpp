#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "rt/array.h"

TEST(Array, BoundsLayoutAndInit) {
    rt::Array2<float> depths;
    depths.alloc(rt::Bounds(0, 3), rt::Bounds(0, 2));  // (0:3, 0:2)
    EXPECT_EQ(depths.size(), 12);
    EXPECT_EQ(depths.lbound(1), 0);
    EXPECT_EQ(depths.ubound(2), 2);
    for (float x : depths) EXPECT_EQ(x, 0.0f);
    depths(1, 0) = 5.0f;
    depths(0, 1) = 7.0f;
    EXPECT_EQ(depths.data()[1], 5.0f);  // i fastest
    EXPECT_EQ(depths.data()[4], 7.0f);

    rt::Array3<int> a(2, 3, 4);  // (1:2, 1:3, 1:4)
    a(2, 3, 4) = 9;
    EXPECT_EQ(a.data()[a.size() - 1], 9);
    EXPECT_EQ(a.ptr(1, 1, 2) - a.data(), 6);
}

TEST(Array, EmptyExtents) {
    rt::Array3<float> p(5, 5, rt::Bounds(1, 0));
    EXPECT_TRUE(p.allocated());
    EXPECT_EQ(p.size(), 0);
    rt::Array1<float> q(-3);
    EXPECT_EQ(q.size(), 0);
}

// A view over a plain buffer (a routine handed a pointer and its leading
// dimension) indexes it as an array with the same bounds would.
TEST(Array, ViewsIndexPlainStorageAsArrays) {
    rt::Array2<float> a(rt::Bounds(0, 4), rt::Bounds(-1, 2));
    for (int j = -1; j <= 2; ++j)
        for (int i = 0; i <= 4; ++i) a(i, j) = float(10 * i + j);
    const rt::View2<const float> v(a.data(), rt::Bounds(0, 4), rt::Bounds(-1, 2));
    for (int j = -1; j <= 2; ++j)
        for (int i = 0; i <= 4; ++i) EXPECT_EQ(&v(i, j), &a(i, j));
    EXPECT_EQ(v.lbound(2), -1);
    EXPECT_EQ(v.ubound(1), 4);

    // A leading dimension wider than the part a routine works on.
    float buf[3 * 4] = {};
    const rt::View2<float> w(buf, 3, 4);
    w(2, 4) = 1.5f;
    EXPECT_EQ(buf[1 + 3 * 3], 1.5f);
    EXPECT_EQ(w.ptr(1, 2) - buf, 3);
    const rt::View3<float> s(buf, 2, 3, 2);
    s(2, 3, 2) = 4.0f;
    EXPECT_EQ(buf[11], 4.0f);
}

#ifdef RT_BOUNDS_CHECK
TEST(ArrayDeathTest, OutOfBoundsStops) {
    rt::Array2<float> a(3, 3);
    EXPECT_EXIT(a(4, 1) = 1.0f, testing::ExitedWithCode(1), "");
    float buf[9] = {};
    const rt::View2<float> v(buf, 3, 3);
    EXPECT_EXIT(v(1, 4) = 1.0f, testing::ExitedWithCode(1), "");
    EXPECT_EXIT(v(0, 1) = 1.0f, testing::ExitedWithCode(1), "");
}
#endif

// Sizes from files and decks: a count whose product would pass 64 bits
// (2^32 by 2^32 elements, which wraps to 0) is refused like any other
// count above the limit, never allocated as a wrapped-around size.
TEST(ArrayDeathTest, OverflowingSizesStop) {
    const rt::Bounds all(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    EXPECT_EXIT((rt::Array2<float>(all, all)), testing::ExitedWithCode(1), "");
    EXPECT_EXIT((rt::Array3<float>(1 << 20, 1 << 20, all)), testing::ExitedWithCode(1), "");
    EXPECT_EXIT((rt::Array2<float>(1 << 21, 1 << 20)), testing::ExitedWithCode(1), "");
}

TEST(Array, CopiesAreIndependentAndMovesTakeTheStorage) {
    rt::Array2<float> a(3, 2);
    a(2, 2) = 4.5f;
    rt::Array2<float> b = a;
    b(2, 2) = 1.0f;
    EXPECT_EQ(a(2, 2), 4.5f);
    EXPECT_EQ(b(1, 1), 0.0f);
    rt::Array2<float> c = std::move(b);
    EXPECT_EQ(c(2, 2), 1.0f);
    EXPECT_EQ(c.size(), 6);
    a.dealloc();
    EXPECT_FALSE(a.allocated());
    EXPECT_EQ(a.size(), 0);
    a.alloc(2, 2);
    for (float x : a) EXPECT_EQ(x, 0.0f);
}

// Arrays above the size that takes memory straight from the system: zero
// on allocation and again after a reallocation that reuses the storage,
// deep copies, moves and swaps of the two kinds of storage.
TEST(Array, LargeArraysBehaveAsSmallOnes) {
    const int n = int(rt::big_bytes / sizeof(float) / 1000) + 7;  // just above the threshold
    rt::Array2<float> a(1000, n);
    for (float x : a) ASSERT_EQ(x, 0.0f);
    a(1000, n) = 3.0f;
    a(1, 1) = -2.0f;
    rt::Array2<float> b = a;
    b(1, 1) = 5.0f;
    EXPECT_EQ(a(1, 1), -2.0f);
    EXPECT_EQ(b(1000, n), 3.0f);
    rt::Array2<float> small(2, 2);
    small(2, 2) = 7.0f;
    std::swap(small, b);  // storage of both kinds changes hands
    EXPECT_EQ(small(1, 1), 5.0f);
    EXPECT_EQ(b(2, 2), 7.0f);
    b = small;
    EXPECT_EQ(b(1000, n), 3.0f);
    a.alloc(1000, n);
    for (float x : a) ASSERT_EQ(x, 0.0f);
    rt::Array2<float> c = std::move(a);
    EXPECT_EQ(c.size(), 1000LL * n);
    c.dealloc();
    EXPECT_FALSE(c.allocated());
}

// Resident pages of [p, p + bytes), whole pages inside it.
static long resident_pages(const float* p, std::size_t bytes) {
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t lo = (reinterpret_cast<std::uintptr_t>(p) + page - 1) / page * page;
    const std::uintptr_t hi = (reinterpret_cast<std::uintptr_t>(p) + bytes) / page * page;
    if (hi <= lo) return 0;
    std::vector<unsigned char> in((hi - lo) / page);
    if (mincore(reinterpret_cast<void*>(lo), hi - lo, in.data()) != 0) return -1;
    long n = 0;
    for (unsigned char c : in) n += c & 1;
    return n;
}

TEST(Array, FillingOnePlaneOfALayeredFieldBringsInNoOther) {
    // Planes of 4.4 MB, not a whole number of huge pages: planes 2 and 4
    // filled, planes 1, 3 and 5 left empty take no memory.
    rt::Array3<float> a(1000, 1100, 5);
    const std::size_t plane = std::size_t(1000) * 1100 * sizeof(float);
    for (int k : {2, 4})
        for (int j = 1; j <= 1100; ++j)
            for (int i = 1; i <= 1000; ++i) a(i, j, k) = float(k);
    for (int k : {1, 3, 5}) EXPECT_EQ(resident_pages(a.ptr(1, 1, k), plane), 0) << "plane " << k;
    EXPECT_GT(resident_pages(a.ptr(1, 1, 2), plane), 0);
    EXPECT_EQ(a(1000, 1100, 4), 4.0f);
    EXPECT_EQ(a(1, 1, 3), 0.0f);
}

TEST(Array, BringingInAPlaneKeepsItsValuesAndLeavesTheOthersOut) {
    // A plane about to be written whole is brought in at once: every one
    // of its pages, none of its neighbours', and what it held stays.
    rt::Array3<float> a(1000, 1100, 3);
    const std::size_t plane = std::size_t(1000) * 1100 * sizeof(float);
    const long pages = long(plane / std::size_t(sysconf(_SC_PAGESIZE)));
    a(17, 33, 2) = 5.0f;
    rt::prefault(a.ptr(1, 1, 2), plane);
    EXPECT_GE(resident_pages(a.ptr(1, 1, 2), plane), pages - 1);
    for (int k : {1, 3}) EXPECT_EQ(resident_pages(a.ptr(1, 1, k), plane), 0) << "plane " << k;
    EXPECT_EQ(a(17, 33, 2), 5.0f);
    EXPECT_EQ(a(1000, 1100, 2), 0.0f);
    EXPECT_EQ(a(1, 1, 2), 0.0f);
}
