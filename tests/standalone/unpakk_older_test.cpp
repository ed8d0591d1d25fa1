// The older packed-field decoder: its alphabet (code minus 32), fill order,
// header reading and the item-count stop, checked before decoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot/input/pakk.h"
#include "topo/bindsol.h"

namespace {

// The 28 header characters: base and scale as (1PE14.7) writes them.
const std::string kHeader = " 1.0000000E+00 5.0000000E-01";  // base 1, scale 0.5

std::string item(int n) { return {char(32 + n / 64), char(32 + n % 64)}; }

float value(int n, float scal, float base) { return float(n) * scal + base; }

}  // namespace

TEST(OlderUnpakk, AlphabetEnds) {
    std::vector<float> a(2, -7.0f);
    const std::string packed = kHeader + "  " + "__";
    older::unpakk(a.data(), 2, 2, 1, packed.data(), 16);
    EXPECT_EQ(a[0], 1.0f);                  // two blanks: level 0, the base
    EXPECT_EQ(a[1], 4095.0f * 0.5f + 1.0f);  // two "_": level 4095
}

TEST(OlderUnpakk, FillOrderJFastestAndRowsBeyondIiKept) {
    const int idim = 4, ii = 2, jj = 3;
    std::vector<float> a(idim * jj, -7.0f);
    const int levels[6] = {0, 1, 63, 64, 2000, 4095};
    std::string packed = kHeader;
    for (int n : levels) packed += item(n);
    older::unpakk(a.data(), idim, ii, jj, packed.data(), 14 + ii * jj);
    // Items 15..20 fill (1,1), (1,2), (1,3), (2,1), (2,2), (2,3).
    const int at[6][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}};
    for (int m = 0; m < 6; ++m) {
        const int i = at[m][0], j = at[m][1];
        EXPECT_EQ(a[(i - 1) + (j - 1) * idim], value(levels[m], 0.5f, 1.0f)) << i << "," << j;
    }
    for (int j = 1; j <= jj; ++j)
        for (int i = ii + 1; i <= idim; ++i) EXPECT_EQ(a[(i - 1) + (j - 1) * idim], -7.0f);
}

TEST(OlderUnpakk, HeaderExponentAndScaleFactor) {
    // With an exponent the number is read as written; without one the
    // scale factor 1 of the format applies, giving a tenth of the value.
    std::vector<float> a(1, 0.0f);
    std::string packed = std::string(" 1.0000000E+01") + "        1.0000" + item(2);
    older::unpakk(a.data(), 1, 1, 1, packed.data(), 15);
    EXPECT_EQ(a[0], value(2, 0.1f, 10.0f));
}

TEST(OlderUnpakk, CodesOutsideTheAlphabetAreTakenAsTheyCome) {
    std::vector<float> a(1, 0.0f);
    const std::string packed = kHeader + "a!";  // digits 65 and 1
    older::unpakk(a.data(), 1, 1, 1, packed.data(), 15);
    EXPECT_EQ(a[0], value(65 * 64 + 1, 0.5f, 1.0f));
}

TEST(OlderUnpakk, EmptyFieldNeedsHeaderOnly) {
    std::vector<float> a(4, -7.0f);
    for (int ii : {0, -3, 2}) {
        const int jj = ii == 2 ? 0 : 5;
        older::unpakk(a.data(), 4, ii, jj, kHeader.data(), 14);
        for (float x : a) EXPECT_EQ(x, -7.0f);
    }
}

TEST(OlderUnpakkDeathTest, ItemCountStopsBeforeDecoding) {
    // The buffer holds exactly the items the caller says; decoding before
    // the check would read past it (and the sanitizer build would report
    // that instead of the stop).
    for (int delta : {-1, 1, -5}) {
        const int ii = 3, jj = 4;
        const int length = 14 + ii * jj + delta;
        std::vector<char> packed(2 * std::max(length, 14), ' ');
        std::copy(kHeader.begin(), kHeader.end(), packed.begin());
        std::vector<float> a(ii * jj);
        EXPECT_EXIT(older::unpakk(a.data(), ii, ii, jj, packed.data(), length), testing::ExitedWithCode(1),
                    "^unpack\n$")
            << delta;
    }
    std::vector<float> a(1);
    EXPECT_EXIT(older::unpakk(a.data(), 1, 0, 1, kHeader.data(), 15), testing::ExitedWithCode(1), "^unpack\n$");
}

TEST(OlderUnpakkDeathTest, UnreadableHeaderIsAnIoError) {
    std::vector<float> a(1);
    const std::string packed = std::string(" 1.0000000E+00") + "   not a value" + "  ";
    EXPECT_EXIT(older::unpakk(a.data(), 1, 1, 1, packed.data(), 15), testing::ExitedWithCode(1), "");
}

TEST(Bindsol, PakkBesideTheOlderDecoder) {
    // The module's encoder writes the current alphabet: its header reads
    // back, its items do not ("." is digit 14 here, "z" digit 90).
    const float field[2] = {0.0f, 4095.0f};
    std::vector<char> packed(2 * 16);
    int length = 0;
    pakk(field, 2, 2, 1, packed.data(), length);
    ASSERT_EQ(length, 16);
    EXPECT_EQ(std::string(packed.data() + 28, 4), "..zz");
    std::vector<float> a(2);
    older::unpakk(a.data(), 2, 2, 1, packed.data(), length);
    EXPECT_EQ(a[0], 14.0f * 64.0f + 14.0f);
    EXPECT_EQ(a[1], 90.0f * 64.0f + 90.0f);
}
