// A field printed as text, eight columns to a section.
#include "prtmsk.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "rt/fmt.h"

// Goes section by section, printing a heading and then one line per row, with each value stored in
// work just before it is printed.
void prtmsk(const int* mask, const float* array, float* work, int idm, int ii, int jj, float offset,
            float scale, std::string_view title) {
    const int nsec = jj / 8 + 1;
    std::vector<rt::FmtArg> items;
    for (int n = 1; n <= nsec; ++n) {
        const int j1 = 8 * (n - 1) + 1;
        const int j2 = std::min(jj, 8 * n);
        // When jj is a multiple of 8, nsec is one too many: jj = 16 gives nsec = 3, where j1 = 17
        // exceeds j2 = 16.
        if (j2 < j1) break;
        rt::fmt_write(6, "(/' Sec.',i2,' (cols',i4,' -',i4,') -- ',a)", {n, j1, j2, title});
        for (int i = 1; i <= ii; ++i) {
            items.clear();
            items.emplace_back(i);
            for (int j = j1; j <= j2; ++j) {
                // Zero-based offset; columns are idm apart, not ii.
                const std::size_t p = (i - 1) + std::size_t(j - 1) * idm;
                work[p] = mask[p] > 0 ? (array[p] - offset) * scale : 0.0f;
                items.emplace_back(work[p]);
            }
            rt::fmt_write(6, "(i4,1p,8e9.2)", items);
        }
    }
}
