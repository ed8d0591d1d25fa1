// One 1-2-1 smoothing pass over a whole rectangular array.
#include "filtr1.h"

#include <algorithm>

#include "rt/array.h"
#include "rt/fortran.h"

void filtr1(float* a, float* b, int idm, int ii, int jj) {
    using rt::flag;
    const rt::View2<float> A(a, idm, jj), B(b, idm, jj);
    // Along j, from a into b; a flag point is copied.
    for (int j = 1; j <= jj; ++j) {
        const int ja = std::max(1, j - 1), jb = std::min(jj, j + 1);
        for (int i = 1; i <= ii; ++i) {
            const float c = A(i, j);
            if (c == flag) {
                B(i, j) = c;
                continue;
            }
            const float fa = A(i, ja) == flag ? c : A(i, ja);
            const float fb = A(i, jb) == flag ? c : A(i, jb);
            B(i, j) = 0.5f * c + 0.25f * (fa + fb);
        }
    }
    // Along i, from b back into a.
    for (int i = 1; i <= ii; ++i) {
        const int ia = std::max(1, i - 1), ib = std::min(ii, i + 1);
        for (int j = 1; j <= jj; ++j) {
            const float c = B(i, j);
            if (c == flag) {
                A(i, j) = c;
                continue;
            }
            const float fa = B(ia, j) == flag ? c : B(ia, j);
            const float fb = B(ib, j) == flag ? c : B(ib, j);
            A(i, j) = 0.5f * c + 0.25f * (fa + fb);
        }
    }
}
