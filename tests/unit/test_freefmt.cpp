// Free-format reads of deck lines and free-format writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "rt/freefmt.h"
#include "rt/units.h"

namespace {

using rt::FreeStatus;

struct Line {
    FreeStatus st;
    int i = -1;
    std::string name = "??????";
};

// A deck line read as an integer value and a six-character name.
Line int_name(std::string_view text) {
    Line r;
    r.st = rt::free_parse(text, {&r.i, {&r.name, 6}});
    return r;
}

TEST(FreeParse, DeckLineForms) {
    struct Case {
        const char* line;
        FreeStatus st;
        int i;
        const char* name;
    } cases[] = {
        {"2 kpalet comment", FreeStatus::ok, 2, "kpalet"},
        {"  2   'kpalet'  any comment", FreeStatus::ok, 2, "kpalet"},
        {"2,'kpalet'", FreeStatus::ok, 2, "kpalet"},
        {"2 , kpalet", FreeStatus::ok, 2, "kpalet"},
        {"-7\t\"botqq\"", FreeStatus::ok, -7, "botqq "},
        {"+7 sshqq", FreeStatus::ok, 7, "sshqq "},
        {"2 toolongname", FreeStatus::ok, 2, "toolon"},
        {"2 'kp''alet'", FreeStatus::ok, 2, "kp'ale"},
        {"2 kpal/et", FreeStatus::ok, 2, "kpal  "},
        {"2 kpal,et", FreeStatus::ok, 2, "kpal  "},
        {"2 ab\"cd", FreeStatus::ok, 2, "ab\"cd "},
        {"2 3*ab", FreeStatus::ok, 2, "ab    "},
        {"2 ab*cd", FreeStatus::ok, 2, "ab*cd "},
        {"2 \"ab\"cd", FreeStatus::bad, 2, "??????"},
        {"2.5 kpalet", FreeStatus::bad, -1, "??????"},
        {"3000000000 kpalet", FreeStatus::bad, -1, "??????"},
        {"-2147483648 kpalet", FreeStatus::ok, -2147483648, "kpalet"},
        {"x kpalet", FreeStatus::bad, -1, "??????"},
        {"2", FreeStatus::eof, 2, "??????"},
        {"", FreeStatus::eof, -1, "??????"},
        {"2 / kpalet", FreeStatus::ok, 2, "??????"},
        {",kpalet", FreeStatus::ok, -1, "kpalet"},
        {"2,,", FreeStatus::ok, 2, "??????"},
        {"0*2 x", FreeStatus::bad, -1, "??????"},
    };
    for (const Case& c : cases) {
        const Line r = int_name(c.line);
        EXPECT_EQ(r.st, c.st) << c.line;
        EXPECT_EQ(r.i, c.i) << c.line;
        EXPECT_EQ(r.name, c.name) << c.line;
    }
}

}  // namespace
