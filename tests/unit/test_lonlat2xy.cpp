// The track locator on rectilinear, rotated and periodic grids, and the
// minimiser it drives.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "rt/array.h"
#include "tracks.h"

namespace {

struct Grid {
    int idm, jdm;
    rt::Array2<float> lon, lat;
    bool periodic = false;
};

Grid make(int idm, int jdm, float (*lon)(int, int), float (*lat)(int, int), bool periodic = false) {
    Grid g{idm, jdm, rt::Array2<float>(idm, jdm), rt::Array2<float>(idm, jdm), periodic};
    for (int j = 1; j <= jdm; ++j)
        for (int i = 1; i <= idm; ++i) g.lon(i, j) = lon(i, j), g.lat(i, j) = lat(i, j);
    return g;
}

// The minimiser stops at a misfit of 0.001 degrees (single-precision
// slack on top).
constexpr float tol = 0.0012f;

float wrap180(float d) {
    d = std::fmod(d, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

// Misfit in degrees between the target and the bilinear position of the
// grid at (x, y), with the cell that holds it (periodic columns wrap).
float misfit(const Grid& g, float x, float y, float tlon, float tlat) {
    int i0 = static_cast<int>(std::floor(x)), j0 = static_cast<int>(std::floor(y));
    if (!g.periodic) i0 = std::clamp(i0, 1, g.idm - 1);
    j0 = std::clamp(j0, 1, g.jdm - 1);
    const float s = x - float(i0), t = y - float(j0);
    auto col = [&](int i) { return g.periodic ? (i - 1 + 2 * g.idm) % g.idm + 1 : i; };
    float lo = 0, la = 0;
    const int is[2] = {col(i0), col(i0 + 1)}, js[2] = {j0, j0 + 1};
    const float ws[2] = {1 - s, s}, wt[2] = {1 - t, t};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            lo += ws[a] * wt[b] * wrap180(g.lon(is[a], js[b]) - tlon);
            la += ws[a] * wt[b] * (g.lat(is[a], js[b]) - tlat);
        }
    return std::sqrt(lo * lo + la * la);
}

Grid rectilinear() {
    return make(20, 15, [](int i, int) { return -40.0f + 1.5f * float(i - 1); },
                [](int, int j) { return 5.0f + 1.0f * float(j - 1); });
}

Grid rotated() {
    return make(
        24, 18,
        [](int i, int j) {
            return 10.0f + 0.8f * (0.866f * float(i - 1) - 0.5f * float(j - 1)) + 0.004f * float((i - 1) * (j - 1));
        },
        [](int i, int j) { return 20.0f + 0.8f * (0.5f * float(i - 1) + 0.866f * float(j - 1)); });
}

Grid periodic() {
    return make(72, 12, [](int i, int) { return -177.5f + 5.0f * float(i - 1); },
                [](int, int j) { return -50.0f + 8.0f * float(j - 1); }, true);
}

// Targets spread over each grid: the returned position's bilinear
// longitude and latitude match the target within the minimiser's
// tolerance.
TEST(Lonlat2xy, MatchesTargetsOnThreeGrids) {
    Grid grids[] = {rectilinear(), rotated(), periodic()};
    int n = 0;
    for (Grid& g : grids) {
        std::mt19937 gen(11 + unsigned(n++));
        std::uniform_real_distribution<float> fx(1.3f, float(g.idm) - 0.3f), fy(1.3f, float(g.jdm) - 1.3f);
        for (int k = 0; k < 400; ++k) {
            // A position on the grid, and its longitude and latitude.
            const float px = fx(gen), py = fy(gen);
            float tlon = 0, tlat = 0;
            if (g.periodic) {
                tlon = -177.5f + 5.0f * (px - 1.0f);
                tlat = -50.0f + 8.0f * (py - 1.0f);
            } else {
                xy2lonlat(g.lon.data(), g.lat.data(), g.idm, g.jdm, std::min(px, float(g.idm)), py, tlon, tlat);
            }
            float x = 0, y = 0;
            lonlat2xy(g.lon.data(), g.lat.data(), g.idm, g.jdm, tlon, tlat, x, y);
            ASSERT_NE(x, 0.0f) << "grid " << n << " target " << tlon << "," << tlat;
            EXPECT_LE(misfit(g, x, y, tlon, tlat), tol) << "grid " << n << " " << tlon << "," << tlat << " -> " << x
                                                             << "," << y;
        }
    }
}

// Interior grid points give their own indices exactly; edge points are
// placed on themselves; targets off the grid give 0, 0.
TEST(Lonlat2xy, GridPointsAndOffGrid) {
    Grid g = rotated();
    for (int j = 2; j < g.jdm; j += 3)
        for (int i = 2; i < g.idm; i += 4) {
            float x = 0, y = 0;
            lonlat2xy(g.lon.data(), g.lat.data(), g.idm, g.jdm, g.lon(i, j), g.lat(i, j), x, y);
            EXPECT_EQ(x, float(i));
            EXPECT_EQ(y, float(j));
        }
    for (auto [i, j] : {std::pair{1, 1}, {1, 9}, {g.idm, 5}, {7, g.jdm}, {g.idm, g.jdm}}) {
        float x = 0, y = 0;
        lonlat2xy(g.lon.data(), g.lat.data(), g.idm, g.jdm, g.lon(i, j), g.lat(i, j), x, y);
        EXPECT_NEAR(x, float(i), 0.01f) << i << "," << j;
        EXPECT_NEAR(y, float(j), 0.01f) << i << "," << j;
    }
    Grid r = rectilinear();
    struct Off {
        float lon, lat;
    };
    for (Off o : {Off{-30.0f, 40.0f}, Off{-30.0f, 0.0f}, Off{-45.0f, 10.0f}, Off{-5.0f, 10.0f}, Off{100.0f, 12.0f}}) {
        float x = 1, y = 1;
        lonlat2xy(r.lon.data(), r.lat.data(), r.idm, r.jdm, o.lon, o.lat, x, y);
        EXPECT_EQ(x, 0.0f) << o.lon << "," << o.lat;
        EXPECT_EQ(y, 0.0f);
    }
    // Less than one spacing west of column 1: a position below 1.
    float x = 0, y = 0;
    lonlat2xy(r.lon.data(), r.lat.data(), r.idm, r.jdm, -40.6f, 10.5f, x, y);
    EXPECT_NEAR(x, 1.0f - 0.6f / 1.5f, 0.002f);
    EXPECT_NEAR(y, 6.5f, 0.002f);
}

// Beside the last column of a grid that wraps in longitude, column 1 is
// the eastern neighbour and x exceeds idm.
TEST(Lonlat2xy, PeriodicSeam) {
    Grid g = periodic();
    float x = 0, y = 0;
    lonlat2xy(g.lon.data(), g.lat.data(), g.idm, g.jdm, 179.0f, 10.0f, x, y);
    EXPECT_NEAR(x, 72.0f + 1.5f / 5.0f, 0.002f);
    EXPECT_NEAR(y, 8.5f, 0.002f);
    lonlat2xy(g.lon.data(), g.lat.data(), g.idm, g.jdm, -179.0f, 10.0f, x, y);
    EXPECT_LE(misfit(g, x, y, -179.0f, 10.0f), tol);
}

// The minimiser on its own: a smooth bowl to the tolerance, the start
// point accepted when it is already good enough, and a gradient routine
// that points uphill makes it fail.
double bowl(const double* x) { return (x[0] - 3) * (x[0] - 3) + 10 * (x[1] + 1) * (x[1] + 1); }
void bowl_g(double* g, const double* x) { g[0] = 2 * (x[0] - 3), g[1] = 20 * (x[1] + 1); }
void bowl_b(double& f, double* g, const double* x) { f = bowl(x), bowl_g(g, x); }
void uphill_b(double& f, double* g, const double* x) { f = bowl(x), bowl_g(g, x), g[0] = -g[0], g[1] = -g[1]; }
void uphill_g(double* g, const double* x) { double f; uphill_b(f, g, x); }
void ident(double* y, const double* z) { y[0] = z[0], y[1] = z[1]; }

TEST(Cg, MinimisesStopsAndFails) {
    double x[2] = {0, 0}, w[6], ee = 0, step = 0;
    int it = 0;
    cg(x, ee, it, step, 1e-10, 50, 2, 2, bowl, bowl_g, bowl_b, ident, w);
    EXPECT_GT(it, 0);
    EXPECT_LE(ee, 1e-10);
    EXPECT_NEAR(x[0], 3.0, 1e-4);
    EXPECT_NEAR(x[1], -1.0, 1e-4);

    double y[2] = {3, -1};
    step = 0;
    cg(y, ee, it, step, 1e-3, 10, 2, 2, bowl, bowl_g, bowl_b, ident, w);
    EXPECT_EQ(it, 0);
    EXPECT_EQ(y[0], 3.0);

    double z[2] = {0, 0};
    step = 0;
    cg(z, ee, it, step, 1e-10, 10, 2, 2, bowl, uphill_g, uphill_b, ident, w);
    EXPECT_EQ(it, -1);
}

}  // namespace
