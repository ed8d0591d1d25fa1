// Texts as fixed-length character variables: cut and padding, trimming.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "rt/chars.h"

namespace {

// Checks that fixed_length brings a text to an exact length, and that the trim functions drop
// blanks at the right, the left or both ends but keep inner ones. Each table row gives all three
// trimmed forms of one input.
TEST(Chars, FixedLengthCutsAndPads) {
    EXPECT_EQ(rt::fixed_length("abc", 6), "abc   ");
    EXPECT_EQ(rt::fixed_length("abcdefgh", 6), "abcdef");
    EXPECT_EQ(rt::fixed_length("", 3), "   ");
    EXPECT_EQ(rt::fixed_length("abc", 0), "");
}

TEST(Chars, TrimsOnlyBlanks) {
    struct Case {
        std::string_view in, right, left, both;
    };
    // An all-blank text must come out empty whichever end is trimmed.
    const Case cases[] = {
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"a", "a", "a", "a"},
        {"  a b  ", "  a b", "a b  ", "a b"},
        {"\ta\t", "\ta\t", "\ta\t", "\ta\t"},  // a tab is no blank
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rt::trim_right(c.in), c.right) << '"' << c.in << '"';
        EXPECT_EQ(rt::trim_left(c.in), c.left) << '"' << c.in << '"';
        EXPECT_EQ(rt::trim_blanks(c.in), c.both) << '"' << c.in << '"';
    }
}

}  // namespace
