#include "pellune.h"

#include "extrct.h"
#include "rt/array.h"
#include "rt/fortran.h"

namespace {

using Extract = void (*)(const float*, int, int, int, int, float*, int, int);

// Older row r lands on plot row m-r, older column c on plot column c; the
// last plot column and the top plot row have no source: they hold the data
// void (no value there, whatever the scale).
void turn(const float* work, int n, int m, float scale, float* wrot) {
    const rt::View2<const float> w(work, m, n - 1);
    const rt::View2<float> r(wrot, n, m);
    for (int j = 1; j <= m - 1; ++j) {
        for (int i = 1; i <= n - 1; ++i) r(i, j) = scale * w(m - j, i);
        r(n, j) = rt::spval;
    }
    if (m >= 1)
        for (int i = 1; i <= n; ++i) r(i, m) = rt::spval;
}

void pellune(Extract extract, const float* work, int n, int m, int io, int jo, float* array, int no, int mo,
             float scale, float* wrot) {
    turn(work, n, m, scale, wrot);
    extract(wrot, n, m, io, jo, array, no, mo);
}

}  // namespace

void pellune_p(const float* work, int n, int m, int io, int jo, float* array, int no, int mo, float scale,
               float* wrot) {
    pellune(extrct_p, work, n, m, io, jo, array, no, mo, scale, wrot);
}
void pellune_q(const float* work, int n, int m, int io, int jo, float* array, int no, int mo, float scale,
               float* wrot) {
    pellune(extrct_q, work, n, m, io, jo, array, no, mo, scale, wrot);
}
void pellune_u(const float* work, int n, int m, int io, int jo, float* array, int no, int mo, float scale,
               float* wrot) {
    pellune(extrct_u, work, n, m, io, jo, array, no, mo, scale, wrot);
}
void pellune_v(const float* work, int n, int m, int io, int jo, float* array, int no, int mo, float scale,
               float* wrot) {
    pellune(extrct_v, work, n, m, io, jo, array, no, mo, scale, wrot);
}
