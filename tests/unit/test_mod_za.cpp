// Array files in process: records written and read back through the unit
// table for several grid sizes (zaio_reset between them), scratch units.
#include <gtest/gtest.h>

#include <cstdint>

#include "mod_xc.h"
#include "mod_za.h"
#include "rt/array.h"
#include "rt/fortran.h"

namespace {

class ModZaTest : public ::testing::Test {
protected:
    void TearDown() override { mod_za::zaio_reset(); }
};

}  // namespace

TEST_F(ModZaTest, ScratchRoundTripForSeveralSizes) {
    // (idm, jdm): padding, no padding, a tail shorter than a vector step
    const int sizes[][2] = {{37, 23}, {64, 64}, {4097, 1}, {3, 1}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1]);
        mod_za::zaio_reset();
        mod_xc::idm = s[0];
        mod_xc::jdm = s[1];
        mod_za::zaiost();
        EXPECT_EQ(mod_za::n2drec % 4096, 0);
        EXPECT_GE(mod_za::n2drec, s[0] * s[1]);
        EXPECT_LT(mod_za::n2drec - s[0] * s[1], 4096);

        rt::Array2<float> h(s[0], s[1]), back(s[0], s[1]);
        rt::Array2<int> mask;
        for (int j = 1; j <= s[1]; ++j)
            for (int i = 1; i <= s[0]; ++i) h(i, j) = static_cast<float>(i) - 0.5f * static_cast<float>(j);
        h(s[0], s[1]) = rt::spval;
        float wmin, wmax, rmin, rmax;
        mod_za::zaiopn("scratch", 40);
        mod_za::zaiowr(h, mask, false, wmin, wmax, 40, true);
        h(1, 1) = 1.0e6f;
        mod_za::zaiowr(h, mask, false, wmin, wmax, 40, true);
        mod_za::zaiorw(40);
        mod_za::zaiosk(40);
        mod_za::zaiord(back, mask, false, rmin, rmax, 40);
        EXPECT_EQ(mod_za::iarec(40), 2);
        EXPECT_EQ(rmin, wmin);
        EXPECT_EQ(rmax, wmax);
        EXPECT_EQ(rmax, s[0] * s[1] > 1 ? 1.0e6f : -rt::spval);
        for (int j = 1; j <= s[1]; ++j)
            for (int i = 1; i <= s[0]; ++i) ASSERT_EQ(back(i, j), h(i, j)) << i << "," << j;
        // the padding of the record is the void
        for (std::int64_t k = std::int64_t(s[0]) * s[1]; k < mod_za::n2drec; ++k)
            ASSERT_EQ(mod_za::w.data()[k], rt::spval);
        mod_za::zaiocl(40);
        bool lopen = true;
        mod_za::zaiopi(lopen, 40);
        EXPECT_FALSE(lopen);
    }
}
