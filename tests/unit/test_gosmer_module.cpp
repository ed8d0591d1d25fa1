// The stream-function solver as the stand-alone object module: its run
// lists must stay inside the interior of the field.
#define GOSMER_OBJECT_MODULE
#include "../../plot/draw/gosmer.cpp"

#include <gtest/gtest.h>

#include "sea_lists.h"

namespace {

TEST(GosmerObjectModule, RejectsRunsOutsideTheInterior) {
    const int m = 8, n = 7;
    sea_lists::size(m, n);
    rt::Array2<float> rhs(m, n), soln(m, n), w(m, n), res(m, n);
    w.fill(1.0f);
    // Interior runs only: solved as usual.
    sea_lists::diagonals([](int i, int j) { return i > 1 && j > 1; });
    testing::internal::CaptureStdout();
    gosmer(m, n, rhs.data(), soln.data(), w.data(), w.data(), res.data());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("s.o.r. converged"), std::string::npos);
    // A run reaching column 1: the module stops.
    sea_lists::diagonals([](int, int) { return true; });
    EXPECT_EXIT(gosmer(m, n, rhs.data(), soln.data(), w.data(), w.data(), res.data()), testing::ExitedWithCode(1),
                "");
}

}  // namespace
