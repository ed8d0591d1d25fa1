/*
 * Seawater formulas without shared state: theta integrates atg over a pressure change in four
 * calls, and p80 solves a quadratic on its own.
 */
#include "saltery.h"

#include <cmath>

namespace saltery {

float theta(float s, float t0, float p0, float pr) {
    // One fourth-order Runge-Kutta step of atg from p0 to pr.
    const float h = pr - p0;
    float xk = h * atg(s, t0, p0);
    float t = t0 + 0.5f * xk;
    float q = xk;
    float p = p0 + 0.5f * h;
    xk = h * atg(s, t, p);
    // Gill's coefficients, here 1 - 1/sqrt(2). The line reads the q of the stage before, so t must
    // be updated ahead of q.
    t = t + 0.29289322f * (xk - q);
    q = 0.58578644f * xk + 0.121320344f * q;
    xk = h * atg(s, t, p);
    t = t + 1.707106781f * (xk - q);
    q = 3.414213562f * xk - 4.121320344f * q;
    p = p + 0.5f * h;
    xk = h * atg(s, t, p);
    return t + (xk - 2.0f * q) / 6.0f;
}

float atg(float s, float t, float p) {
    const float ds = s - 35.0f;
    const float pterm = ((((-2.1687e-16f * t + 1.8676e-14f) * t - 4.6206e-13f) * p +
                          ((2.7759e-12f * t - 1.1351e-10f) * ds +
                           ((-5.4481e-14f * t + 8.733e-12f) * t - 6.7795e-10f) * t + 1.8741e-8f)) *
                         p);
    return pterm + (-4.2393e-8f * t + 1.8932e-6f) * ds + ((6.6228e-10f * t - 6.836e-8f) * t + 8.5258e-6f) * t +
           3.5803e-5f;
}

float p80(float dpth, float xlat) {
    const float plat = std::fabs(xlat * 3.1415927f / 180.0f);
    const float d = std::sin(plat);
    const float c1 = 5.92e-3f + d * d * 5.25e-3f;
    // The smaller root of 2.21e-6*p*p - (1 - c1)*p + dpth = 0, the one that gives zero pressure at
    // zero depth.
    return ((1.0f - c1) - std::sqrt((1.0f - c1) * (1.0f - c1) - 8.84e-6f * dpth)) / 4.42e-6f;
}

}  // namespace saltery
