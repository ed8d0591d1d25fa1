// The printed masked array against fixed text.
#include <gtest/gtest.h>

#include <string>

#include "prtmsk.h"
#include "rt/array.h"
#include "rt/units.h"

namespace {

// Returns what prtmsk writes for a known field. jj may not exceed 10, the arrays' second extent,
// nor ii exceed idm.
std::string print(int idm, int ii, int jj, float offset, float scale) {
    rt::Array2<int> mask(idm, 10);
    rt::Array2<float> a(idm, 10), w(idm, 10);
    for (int j = 1; j <= 10; ++j)
        for (int i = 1; i <= idm; ++i) {
            // The value spells its own indices, so a misplaced element shows: (2, 9) holds 29.
            a(i, j) = float(10 * i + j);
            // Zero where i + j is a multiple of 4, so each row has masked points at shifted
            // columns.
            mask(i, j) = (i + j) % 4 != 0;
        }
    testing::internal::CaptureStdout();
    prtmsk(mask.data(), a.data(), w.data(), idm, ii, jj, offset, scale, "test field");
    // Must come before the capture ends, or text still buffered in rt would be missing from the
    // result.
    rt::text_flush_all();
    return testing::internal::GetCapturedStdout();
}

TEST(Prtmsk, FixedText) {
    // Printed values are (a - offset) * scale: (1, 1) gives (11 - 10) * 0.5 = 0.5. Masked (1, 3)
    // prints 0, not 1.5. With idm 4 but ii 2, a mix-up of extent and row count would show.
    EXPECT_EQ(print(4, 2, 9, 10.0f, 0.5f),
              "\n"
              " Sec. 1 (cols   1 -   8) -- test field\n"
              "   1 5.00E-01 1.00E+00 0.00E+00 2.00E+00 2.50E+00 3.00E+00 0.00E+00 4.00E+00\n"
              "   2 5.50E+00 0.00E+00 6.50E+00 7.00E+00 7.50E+00 0.00E+00 8.50E+00 9.00E+00\n"
              "\n"
              " Sec. 2 (cols   9 -   9) -- test field\n"
              "   1 4.50E+00\n"
              "   2 9.50E+00\n");
    // Eight columns: one section; no rows: headers only; no columns: nothing.
    EXPECT_EQ(print(3, 1, 8, 0.0f, 1.0f),
              "\n"
              " Sec. 1 (cols   1 -   8) -- test field\n"
              "   1 1.10E+01 1.20E+01 0.00E+00 1.40E+01 1.50E+01 1.60E+01 0.00E+00 1.80E+01\n");
    EXPECT_EQ(print(3, 0, 3, 0.0f, 1.0f), "\n Sec. 1 (cols   1 -   3) -- test field\n");
    EXPECT_EQ(print(3, 2, 0, 0.0f, 1.0f), "");
}

}  // namespace
