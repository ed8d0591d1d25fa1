// Singleton's quicksort, in its revised form, with xerror.
#include "ssort.h"

#include <cstdlib>
#include <string>

#include "rt/fmt.h"
#include "rt/stop.h"

void xerror(std::string_view messg, int nmessg, int nerr, int level) {
    (void)nerr;
    const std::size_t n = nmessg > 0 ? std::min<std::size_t>(std::size_t(nmessg), messg.size()) : 0;
    const std::string message = rt::fmt_message(6, "(a,a)", {"XERROR: ", messg.substr(0, n)});
    if (level == 1 || level == 2) rt::stop(message);
}

namespace {

// Sorts x(1..n) increasingly; with carry, y is permuted the same way.
// x and y are addressed from 1 as in the published routine.
template <bool carry>
void sort_up(float* x, float* y, int nn) {
    // Pending segments. Each push keeps the smaller part to be worked on,
    // so the depth never exceeds log2(n) + 1; 32 entries cover every int n.
    int il[32], iu[32];
    int m = 1, i = 1, j = nn, k, l, ij;
    float r = 0.375f, t, tt, ty = 0, tty;
    (void)ty;
    (void)tty;
    auto X = [x](int q) -> float& { return x[q - 1]; };
    auto Y = [y](int q) -> float& { return y[q - 1]; };

L20:
    if (i == j) goto L60;
    if (r <= 0.5898437f)
        r = r + 3.90625e-2f;
    else
        r = r - 0.21875f;
L30:
    k = i;
    // Dividing element in t.
    ij = i + static_cast<int>(static_cast<float>(j - i) * r);
    t = X(ij);
    if constexpr (carry) ty = Y(ij);
    if (X(i) > t) {
        X(ij) = X(i);
        X(i) = t;
        t = X(ij);
        if constexpr (carry) {
            Y(ij) = Y(i);
            Y(i) = ty;
            ty = Y(ij);
        }
    }
    l = j;
    if (X(j) < t) {
        X(ij) = X(j);
        X(j) = t;
        t = X(ij);
        if constexpr (carry) {
            Y(ij) = Y(j);
            Y(j) = ty;
            ty = Y(ij);
        }
        if (X(i) > t) {
            X(ij) = X(i);
            X(i) = t;
            t = X(ij);
            if constexpr (carry) {
                Y(ij) = Y(i);
                Y(i) = ty;
                ty = Y(ij);
            }
        }
    }
L40:
    l = l - 1;
    if (X(l) > t) goto L40;
L50:
    k = k + 1;
    if (X(k) < t) goto L50;
    if (k <= l) {
        tt = X(l);
        X(l) = X(k);
        X(k) = tt;
        if constexpr (carry) {
            tty = Y(l);
            Y(l) = Y(k);
            Y(k) = tty;
        }
        goto L40;
    }
    // Keep the segment yet to be sorted.
    if (l - i > j - k) {
        il[m - 1] = i;
        iu[m - 1] = l;
        i = k;
        m = m + 1;
    } else {
        il[m - 1] = k;
        iu[m - 1] = j;
        j = l;
        m = m + 1;
    }
    goto L70;
L60:
    m = m - 1;
    if (m == 0) return;
    i = il[m - 1];
    j = iu[m - 1];
L70:
    if (j - i >= 1) goto L30;
    if (i == 1) goto L20;
    i = i - 1;
L80:
    i = i + 1;
    if (i == j) goto L60;
    t = X(i + 1);
    if constexpr (carry) ty = Y(i + 1);
    if (X(i) <= t) goto L80;
    k = i;
L90:
    X(k + 1) = X(k);
    if constexpr (carry) Y(k + 1) = Y(k);
    k = k - 1;
    if (t < X(k)) goto L90;
    X(k + 1) = t;
    if constexpr (carry) Y(k + 1) = ty;
    goto L80;
}

}  // namespace

void ssort(float* x, float* y, int n, int kflag) {
    const int nn = n;
    if (nn < 1) {
        xerror("SSORT- THE NUMBER OF VALUES TO BE SORTED WAS NOT POSITIVE.", 58, 1, 1);
        return;
    }
    const int kk = std::abs(kflag);
    if (kk != 1 && kk != 2) {
        xerror("SSORT- THE SORT CONTROL PARAMETER, K, WAS NOT 2, 1, -1, OR -2.", 62, 2, 1);
        return;
    }
    // Decreasing order: sort the negated values increasingly.
    if (kflag <= -1)
        for (int i = 0; i < nn; ++i) x[i] = -x[i];
    if (kk == 2)
        sort_up<true>(x, y, nn);
    else
        sort_up<false>(x, y, nn);
    if (kflag <= -1)
        for (int i = 0; i < nn; ++i) x[i] = -x[i];
}
