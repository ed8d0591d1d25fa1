#include "zebra.h"

#include <cmath>
#include <string>

#include "mod_xc.h"
#include "rt/array.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/units.h"

void zebra(const float* array, int idim, int ii, int jj) {
    const rt::View2<const float> at(array, idim, jj);
    const int lp = linepr.lp;
    float amx = -1.0e25f, amn = 1.0e25f;
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            const float a = at(i, j);
            if (a > rt::spval_half) continue;  // a data void is no value
            amx = std::max(amx, a);
            amn = std::min(amn, a);
        }
    if (!(amx > amn)) {
        // array(1,1) is only there when the field has a point.
        const float a11 = (ii >= 1 && jj >= 1) ? at(1, 1) : 0.0f;
        rt::fmt_write(lp, "(//' field to be contoured is constant ...',1p,e15.5/)", {a11});
        return;
    }
    // The map samples pairs of neighbours in i and j: a field of fewer than
    // 2 by 2 points has no map.
    if (ii < 2 || jj < 2) return;

    const float q = (amx - amn) / 6.0f;
    if (!std::isfinite(q)) return;  // an infinite value in the field: no band width
    float c = std::pow(10.0f, static_cast<float>(rt::fint(std::log10(q))));
    if (q < 1.0f) c = c / 10.0f;
    const float r = q / c;
    float dec = c;
    if (r > 7.07f)
        dec = 10.0f * c;
    else if (r > 2.828f)
        dec = 5.0f * c;
    else if (r > 1.414f)
        dec = 2.0f * c;
    rt::fmt_write(lp, "(' contour interval in plot below is',1p,e9.1,6x,'min/max =',2e11.3,/)", {dec, amn, amx});
    digplt(array, idim, ii, jj, dec);
}

void digplt(const float* array, int idim, int ii, int jj, float dec) {
    static constexpr char digits[] = "0 1 2 3 4 5 6 7 8 9 ";
    if (ii < 2 || jj < 2 || !(dec > 0.0f)) return;
    const rt::View2<const float> at(array, idim, jj);
    const int lp = linepr.lp;
    const int nl = rt::fint(42.92f * static_cast<float>(ii - 1) / static_cast<float>(jj - 1) + 1.00001f);
    for (int l = 1; l <= nl; ++l) {
        const float x = static_cast<float>(l - 1) * static_cast<float>(jj - 1) / 42.92f + 1.0f;
        const int ia = std::min(rt::fint(x), ii - 1);
        const float dx = x - static_cast<float>(ia);
        std::string line = " i ";
        for (int col = 1; col <= 75; ++col) {
            const float y = static_cast<float>(col - 1) * static_cast<float>(jj - 1) / 74.0f + 1.0f;
            const int ja = std::min(rt::fint(y), jj - 1);
            const float dy = y - static_cast<float>(ja);
            const float s = (1.0f - dx - dy + dx * dy) * at(ia, ja) +
                            (dx - dx * dy) * at(ia + 1, ja) +
                            (dy - dx * dy) * at(ia, ja + 1) + dx * dy * at(ia + 1, ja + 1);
            const float b = s >= 0.0f ? 2.0f * s / dec + 0.5f : 2.0f * s / dec - 0.5f;
            // A band index beyond the integer range (a void nearby) shows blank.
            char ch = ' ';
            if (rt::int_convertible(b)) {
                const int n = rt::fint(b);
                ch = digits[((n % 20) + 20) % 20];
            }
            line += ch;
        }
        line += " i";
        rt::fmt_write(lp, "(1x,a)", {line.substr(1)});
    }
}
