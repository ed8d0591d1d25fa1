/*
 * Packs a 2-D real field into printable text and restores it, to within the rounding of 4096
 * levels. Packing scans the field for its minimum, then for its largest excess over that minimum,
 * and writes each point as a rounded level. Unpacking checks the item count and parses both header
 * numbers before it touches the array. Both directions walk the points in the same order, which
 * alone ties an item to its point.
 */
#include "pakk.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "rt/fmt.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace {

// Base-64 digit d (0..63) as its character.
char digit_char(int d) {
    if (d < 12) return static_cast<char>(d + 46);
    if (d < 38) return static_cast<char>(d + 53);
    return static_cast<char>(d + 59);
}

// Character code back to its digit; any code goes through the same rule.
int char_digit(char ch) {
    // Undoes the two gaps in digit_char, lower case first: 'b' is 98, then 92, then 85, giving
    // digit 39.
    int c = static_cast<unsigned char>(ch);
    if (c > 96) c -= 6;
    if (c > 64) c -= 7;
    return c - 46;
}

// An empty field still has its 14 header items; the 64-bit product keeps a large grid from
// overflowing before the comparison with length.
std::int64_t item_count(int ii, int jj) {
    if (ii < 1 || jj < 1) return 14;
    return 14 + std::int64_t(ii) * jj;
}

float read_e14(const char* p) {
    float x = 0.0f;
    std::string why;
    // A value beyond the 32-bit range (1e40) is as unreadable as text.
    if (!rt::fmt_read("(1p,e14.7)", std::string_view(p, 14), {&x}, &why) || !std::isfinite(x)) {
        if (why.empty()) why = "not a finite 32-bit real";
        rt::io_error("unreadable base or scale of a packed field: '" + std::string(p, 14) + "' (" + why + ")");
    }
    return x;
}

}  // namespace

void pakk(const float* array, int idim, int ii, int jj, char* compac, int& length) {
    const std::int64_t ld = idim;
    float base = 1e22f;
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            const float a = array[(i - 1) + (j - 1) * ld];
            if (a < base) base = a;
        }
    float range = 0.0f;
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            const float d = array[(i - 1) + (j - 1) * ld] - base;
            if (d > range) range = d;
        }
    const float scale = range / 4095.0f;

    char* q = compac + 28;
    for (int i = 1; i <= ii; ++i)
        for (int j = 1; j <= jj; ++j) {
            if (scale == 0.0f) {
                // A constant or empty field has scale 0, so blanks avoid a division by zero; on
                // decoding, their level is multiplied by 0 and yields base.
                q[0] = q[1] = ' ';
            } else {
                // Adding 0.5 before truncation rounds to the nearest level; level 2500 splits into
                // 39 and 4, written "b2".
                const int n = static_cast<int>((array[(i - 1) + (j - 1) * ld] - base) / scale + 0.5f);
                const int hi = n / 64;
                q[0] = digit_char(hi);
                q[1] = digit_char(n - 64 * hi);
            }
            q += 2;
        }
    length = static_cast<int>(item_count(ii, jj));

    const std::string b = rt::fmt_string("(1p,e14.7)", {base});
    const std::string s = rt::fmt_string("(1p,e14.7)", {scale});
    for (int c = 0; c < 14; ++c) {
        compac[c] = b[c];
        compac[14 + c] = s[c];
    }
}

void unpakk(float* array, int idim, int ii, int jj, const char* compac, int length) {
    if (item_count(ii, jj) != length) rt::stop("unpack");
    const float base = read_e14(compac);
    const float scale = read_e14(compac + 14);
    if (!array) return;
    const std::int64_t ld = idim;
    const char* q = compac + 28;
    for (int i = 1; i <= ii; ++i)
        for (int j = 1; j <= jj; ++j) {
            const int n = 64 * char_digit(q[0]) + char_digit(q[1]);
            array[(i - 1) + (j - 1) * ld] = static_cast<float>(n) * scale + base;
            q += 2;
        }
}
