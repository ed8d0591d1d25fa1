#include <gtest/gtest.h>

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

#ifdef RT_BOUNDS_CHECK
TEST(ArrayDeathTest, OutOfBoundsStops) {
    rt::Array2<float> a(3, 3);
    EXPECT_EXIT(a(4, 1) = 1.0f, testing::ExitedWithCode(1), "");
}
#endif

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
