// The pellune object module hands the turned field to the extraction
// routine of its kind, whichever the program links: here stand-ins that
// record the call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot/input/pellune.h"

namespace {
std::string called;
const float* got_work = nullptr;
std::vector<int> got_args;
void record(const char* name, const float* work, int n, int m, int io, int jo, float* array, int no, int mo) {
    called = name;
    got_work = work;
    got_args = {n, m, io, jo, no, mo};
    array[0] = 99.0f;
}
}  // namespace

void extrct_p(const float* w, int n, int m, int io, int jo, float* a, int no, int mo) { record("p", w, n, m, io, jo, a, no, mo); }
void extrct_q(const float* w, int n, int m, int io, int jo, float* a, int no, int mo) { record("q", w, n, m, io, jo, a, no, mo); }
void extrct_u(const float* w, int n, int m, int io, int jo, float* a, int no, int mo) { record("u", w, n, m, io, jo, a, no, mo); }
void extrct_v(const float* w, int n, int m, int io, int jo, float* a, int no, int mo) { record("v", w, n, m, io, jo, a, no, mo); }

TEST(PelluneModule, CallsTheLinkedExtractionOfItsKind) {
    using P = void (*)(const float*, int, int, int, int, float*, int, int, float, float*);
    const struct {
        P f;
        const char* kind;
    } cases[] = {{pellune_p, "p"}, {pellune_q, "q"}, {pellune_u, "u"}, {pellune_v, "v"}};
    const int n = 4, m = 3;
    std::vector<float> work(m * n, 1.0f), wrot(n * m), array(2 * 2);
    for (const auto& c : cases) {
        c.f(work.data(), n, m, 2, 1, array.data(), 2, 2, -2.0f, wrot.data());
        EXPECT_EQ(called, c.kind);
        EXPECT_EQ(got_work, wrot.data());
        EXPECT_EQ(got_args, (std::vector<int>{n, m, 2, 1, 2, 2}));
        EXPECT_EQ(array[0], 99.0f);
        EXPECT_EQ(wrot[0], -2.0f);          // scaled
        // The last plot column and the top plot row have no source: the
        // data void, 2^100, unscaled.
        EXPECT_EQ(wrot[n - 1], 0x1p100f);
        EXPECT_EQ(wrot[(m - 1) * n], 0x1p100f);
    }
}
