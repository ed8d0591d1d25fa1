// The shared pieces of the cross-section phase: the transform at the
// points of a section against the transform of the whole sub-domain (bit
// for bit, velocities and kinetic energy included), the pressure-point
// velocities with thin and vanishing layers, the input levels of a layer,
// the depth levels, the diagonal rule, the column anomaly and the rounding
// a constant field leaves in it, the median position and the axis-label
// texts and places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "grdtrns.h"
#include "mod_plot.h"
#include "rt/fortran.h"
#include "sections.h"

namespace {

using namespace mod_plot;
using rt::flag;
using sections::Field;
using sections::Source;

// A sub-domain of ni by nj with nk layers: land on part of the border and
// an inner land point, random interfaces with thin and vanishing layers
// (also at the top), random fields in both slots of every layer.
void random_world(int ni, int nj, int nk, unsigned seed) {
    ii = ni, jj = nj, kk = nk, kkmax = nk, ntracr = 0;
    ii1 = ii - 1, jj1 = jj - 1, ii2 = ii - 2, jj2 = jj - 2;
    for (auto* a : {&u, &v, &temp}) a->alloc(ii, jj, 2 * kk);
    dp.alloc(ii, jj, kk);
    p.alloc(ii, jj, kk + 1);
    for (auto* a : {&dpbl, &dpmixl, &plon, &plat}) a->alloc(ii, jj);
    ip.alloc(ii, jj);
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> r01(0.0f, 1.0f), rv(-0.5f, 0.5f);
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            const bool land = (i == 1 && j % 3 == 0) || (i == 3 && j == 2);
            ip(i, j) = land ? 0 : 1;
            p(i, j, 1) = 0.0f;
            for (int k = 1; k <= kk; ++k) {
                const float u01 = r01(g);
                // A quarter of the layers vanish (at most 0.001 m), some at the top.
                const float d = u01 < 0.25f ? 0.0005f * r01(g) : 400.0f * u01;
                dp(i, j, k) = d;
                p(i, j, k + 1) = p(i, j, k) + d;
                for (auto* a : {&u, &v, &temp})
                    (*a)(i, j, 2 * k) = (*a)(i, j, 2 * k - 1) = land && a == &temp ? flag : rv(g);
            }
        }
}

// The whole-sub-domain transform as the program describes it: input
// positions on the window 1..ii1 by 1..jj1, or at every point.
std::vector<float> whole_transform(const float* field, float topsec, float depth, float vstep,
                                   bool everywhere = false) {
    const std::vector<float> pout = sections::depth_levels(topsec, depth);
    const float pedg = 0.01f * depth;
    rt::Array3<float> puv(ii, jj, 2 * kk), xyij(ii, jj, 2);
    const int ni = everywhere ? ii : ii1, nj = everywhere ? jj : jj1;
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            for (int k = 1; k <= kk; ++k)
                sections::layer_levels(p(i, j, k), p(i, j, k + 1), pedg, vstep, puv(i, j, 2 * k - 1), puv(i, j, 2 * k));
            puv(i, j, 1) = 0.0f;
            puv(i, j, 2 * kk) = p(i, j, kk + 1);
            xyij(i, j, 1) = static_cast<float>(i);
            xyij(i, j, 2) = static_cast<float>(j);
        }
    std::vector<float> coord(static_cast<std::size_t>(2 * kk));
    for (int k = 1; k <= 2 * kk; ++k) coord[std::size_t(k - 1)] = static_cast<float>(k);
    const int lrfi[6] = {ii1, jj1, 0, 0, 0, 0}, lrfo[6] = {0, 0, 0, 0, 0, 0};
    std::vector<float> out(std::size_t(ii) * jj * sections::nlev, flag);
    grdtrns(0, puv.data(), field, nullptr, ii, jj, 2 * kk, coord.data(), lrfi, out.data(), out.data(), ii, jj,
            sections::nlev, pout.data(), lrfo, xyij.data());
    return out;
}

// The pressure-point velocities over the whole sub-domain, layer after
// layer in place as the program describes them (vscale 1).
void whole_velocities(rt::Array3<float>& uu, rt::Array3<float>& vv) {
    uu = u;
    vv = v;
    for (int k = 1; k <= kk; ++k) {
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                if (ip(i, j) == 0) {
                    uu(i, j, 2 * k - 1) = vv(i, j, 2 * k - 1) = flag;
                    continue;
                }
                if (dp(i, j, k) <= 0.001f && k > 1) {
                    uu(i, j, 2 * k - 1) = uu(i, j, 2 * k - 3);
                    vv(i, j, 2 * k - 1) = vv(i, j, 2 * k - 3);
                    continue;
                }
                const int im1 = std::max(i - 1, 1), ip1 = std::min(i + 1, ii);
                const int jm1 = std::max(j - 1, 1), jp1 = std::min(j + 1, jj);
                auto th = [&](int a, int b) {
                    if (ip(a, b) == 0) return dp(i, j, k);
                    const float dep = std::min(p(i, j, kk + 1), p(a, b, kk + 1));
                    return std::max(0.0f, std::min(dep, 0.5f * (p(i, j, k + 1) + p(a, b, k + 1))) -
                                              std::min(dep, 0.5f * (p(i, j, k) + p(a, b, k))));
                };
                const float u0 = th(im1, j), u1 = th(ip1, j), v0 = th(i, jm1), v1 = th(i, jp1);
                const float du = std::max(u0 + u1, 2 * dp(i, j, k)), dv = std::max(v0 + v1, 2 * dp(i, j, k));
                uu(i, j, 2 * k - 1) = du > 0 ? (u0 * uu(i, j, 2 * k) + u1 * uu(ip1, j, 2 * k)) / du : 0.0f;
                vv(i, j, 2 * k - 1) = dv > 0 ? (v0 * vv(i, j, 2 * k) + v1 * vv(i, jp1, 2 * k)) / dv : 0.0f;
            }
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                uu(i, j, 2 * k) = uu(i, j, 2 * k - 1);
                vv(i, j, 2 * k) = vv(i, j, 2 * k - 1);
            }
    }
}

// tavikproc's pressure-point velocities over the whole sub-domain: the mean
// of the two faces, at every point of the window, land included.
void face_mean_velocities(rt::Array3<float>& uu, rt::Array3<float>& vv) {
    uu = u;
    vv = v;
    for (int k = 1; k <= kk; ++k)
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) {
                uu(i, j, 2 * k - 1) = 0.5f * (u(i, j, 2 * k) + u(i + 1, j, 2 * k));
                vv(i, j, 2 * k - 1) = 0.5f * (v(i, j, 2 * k) + v(i, j + 1, 2 * k));
            }
    for (int k = 1; k <= kk; ++k)
        for (int j = 1; j <= jj1; ++j)
            for (int i = 1; i <= ii1; ++i) {
                uu(i, j, 2 * k) = uu(i, j, 2 * k - 1);
                vv(i, j, 2 * k) = vv(i, j, 2 * k - 1);
            }
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every point of the window, one section per row of i.
void expect_same_as_whole(const std::vector<Field>& fields, const std::vector<const float*>& whole_fields,
                          float topsec, float depth, float vstep,
                          sections::Velocity rule = sections::Velocity::thickness_weighted) {
    sections::Setup s;
    s.topsec = topsec, s.depth = depth, s.vstep = vstep, s.velocity = rule;
    std::vector<std::vector<float>> whole;
    for (const float* f : whole_fields) whole.push_back(whole_transform(f, topsec, depth, vstep));
    const std::vector<bool> wanted(fields.size(), true);
    for (int j = 1; j <= jj1; ++j) {
        std::vector<int> pi, pj;
        for (int i = 1; i <= ii1; ++i) pi.push_back(i), pj.push_back(j);
        std::vector<std::vector<float>> tr;
        sections::transform_section(pi, pj, s, fields, wanted, tr);
        for (std::size_t f = 0; f < fields.size(); ++f)
            for (int i = 1; i <= ii1; ++i)
                for (int l = 1; l <= sections::nlev; ++l) {
                    const float a = tr[f][std::size_t(i - 1) * sections::nlev + std::size_t(l - 1)];
                    const float b = whole[f][std::size_t(i - 1) + std::size_t(j - 1) * ii +
                                             std::size_t(l - 1) * ii * jj];
                    ASSERT_TRUE(same_bits(a, b)) << "field " << f << " at " << i << "," << j << " level " << l
                                                 << ": " << a << " vs " << b;
                    ASSERT_FALSE(std::isnan(a));
                }
    }
}

TEST(SectionTransform, PointsGiveTheWholeSubDomainValues) {
    // Window sizes at the transform's minimum and beyond; stepped, smooth
    // and blended profiles; a top below the surface.
    const struct {
        int ni, nj, nk;
        float topsec, depth, vstep;
    } cases[] = {{5, 5, 3, 0, 1000, 1}, {6, 9, 4, 0, 700, 0}, {12, 10, 5, 100, 501, 0.5f}, {9, 6, 2, 20, 80, 1}};
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ni << "x" << c.nj << "x" << c.nk);
        random_world(c.ni, c.nj, c.nk, seed++);
        rt::Array3<float> uu, vv, kw(ii, jj, 2 * kk);
        whole_velocities(uu, vv);
        for (int k = 1; k <= 2 * kk; ++k)
            for (int j = 1; j <= jj; ++j)
                for (int i = 1; i <= ii; ++i)
                    kw(i, j, k) = ip(i, j) == 1 ? 5000.0f * (uu(i, j, k) * uu(i, j, k) + vv(i, j, k) * vv(i, j, k)) : flag;
        std::vector<Field> fields(4);
        fields[0].layers = temp.data();
        fields[1].source = Source::u_at_p;
        fields[2].source = Source::v_at_p;
        fields[3].source = Source::ke_at_p;
        expect_same_as_whole(fields, {temp.data(), uu.data(), vv.data(), kw.data()}, c.topsec, c.depth, c.vstep);
    }
}

TEST(SectionTransform, FaceMeanVelocitiesGiveTheWholeSubDomainValues) {
    // tavikproc's velocities at the pressure points, the transform of only
    // the points a section cuts against the whole sub-domain's.
    const struct {
        int ni, nj, nk;
        float topsec, depth, vstep;
    } cases[] = {{5, 5, 3, 0, 1000, 1}, {12, 10, 5, 100, 501, 0.5f}, {9, 6, 2, 20, 80, 0}};
    unsigned seed = 11;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ni << "x" << c.nj << "x" << c.nk);
        random_world(c.ni, c.nj, c.nk, seed++);
        rt::Array3<float> uu, vv;
        face_mean_velocities(uu, vv);
        std::vector<Field> fields(2);
        fields[0].source = Source::u_at_p;
        fields[1].source = Source::v_at_p;
        expect_same_as_whole(fields, {uu.data(), vv.data()}, c.topsec, c.depth, c.vstep,
                             sections::Velocity::face_mean);
    }
}

TEST(SectionTransform, PositionsSetEverywhereLeaveTheLastColumnAndRowAlone) {
    // With the input positions set on column ii and row jj too, the
    // transform passes over the points beyond ii1, jj1 itself: they keep
    // their flag, and the window's values are those of the window-only set-up.
    random_world(8, 12, 3, 21);
    const std::vector<float> window = whole_transform(temp.data(), 0, 1000, 1);
    const std::vector<float> all = whole_transform(temp.data(), 0, 1000, 1, true);
    for (int l = 1; l <= sections::nlev; ++l)
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                const std::size_t at = std::size_t(i - 1) + std::size_t(j - 1) * ii + std::size_t(l - 1) * ii * jj;
                if (i == ii || j == jj)
                    ASSERT_EQ(all[at], flag) << i << "," << j << " level " << l;
                else
                    ASSERT_TRUE(same_bits(all[at], window[at])) << i << "," << j << " level " << l;
            }
}

TEST(SectionVelocity, ThinLayersTakeTheLayerAboveAndTheTopItsOwnWeight) {
    random_world(6, 6, 3, 7);
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            ip(i, j) = 1;
            for (int k = 1; k <= kk; ++k) {
                dp(i, j, k) = 100.0f;
                p(i, j, k + 1) = p(i, j, k) + 100.0f;
                u(i, j, 2 * k) = 0.1f * k + 0.01f * i;
                v(i, j, 2 * k) = -0.2f * k + 0.01f * j;
            }
        }
    float uc[3], vc[3];
    // Layer 2 vanishes at (3,3): it carries layer 1's velocities.
    dp(3, 3, 2) = 0.001f;
    sections::velocity_column(3, 3, sections::Velocity::thickness_weighted, 1.0f, uc, vc);
    EXPECT_EQ(uc[1], uc[0]);
    EXPECT_EQ(vc[1], vc[0]);
    EXPECT_FLOAT_EQ(uc[2], 0.5f * (u(3, 3, 6) + u(4, 3, 6)));
    // A vanishing top layer between columns whose top layers vanish too:
    // no weight, velocity 0 (never a NaN).
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            dp(i, j, 1) = 0.0f;
            for (int k = 1; k <= kk + 1; ++k) p(i, j, k) = k == 1 ? 0.0f : 100.0f * (k - 1) - 100.0f;
        }
    sections::velocity_column(3, 3, sections::Velocity::thickness_weighted, 1.0f, uc, vc);
    EXPECT_EQ(uc[0], 0.0f);
    EXPECT_EQ(vc[0], 0.0f);
    EXPECT_EQ(uc[1], 0.0f);  // layer 2 now vanishes too (p2 = p3 = 0): carries layer 1
    // A thin top layer whose neighbours have water at that depth: its own
    // thickness-weighted velocity.
    p(2, 3, 2) = 4.0f;
    p(4, 3, 2) = 4.0f;
    sections::velocity_column(3, 3, sections::Velocity::thickness_weighted, 1.0f, uc, vc);
    EXPECT_FLOAT_EQ(uc[0], (2.0f * u(3, 3, 2) + 2.0f * u(4, 3, 2)) / 4.0f);
    // Land: flag.
    ip(3, 3) = 0;
    sections::velocity_column(3, 3, sections::Velocity::thickness_weighted, 1.0f, uc, vc);
    EXPECT_EQ(uc[0], flag);
    EXPECT_EQ(vc[2], flag);
    // The older model's rule: the mean of the two faces.
    sections::velocity_column(3, 3, sections::Velocity::face_mean, 1.0f, uc, vc);
    EXPECT_EQ(uc[2], 0.5f * (u(3, 3, 6) + u(4, 3, 6)));
    EXPECT_EQ(vc[2], 0.5f * (v(3, 3, 6) + v(3, 4, 6)));
}

TEST(SectionLevels, LayerInputLevelsAndDepthLevels) {
    float up = 0, lo = 0;
    // A 3 m layer with pedg 5 m, stepped: 1.47 and 1.53 m below its top.
    sections::layer_levels(100.0f, 103.0f, 5.0f, 1.0f, up, lo);
    EXPECT_NEAR(up - 100.0f, 1.47f, 1e-4f);
    EXPECT_NEAR(lo - 100.0f, 1.53f, 1e-4f);
    // A thick layer, stepped: pedg from its interfaces; smooth: 49 and 51 %.
    sections::layer_levels(0.0f, 100.0f, 10.0f, 1.0f, up, lo);
    EXPECT_FLOAT_EQ(up, 10.0f);
    EXPECT_FLOAT_EQ(lo, 90.0f);
    sections::layer_levels(0.0f, 100.0f, 10.0f, 0.0f, up, lo);
    EXPECT_FLOAT_EQ(up, 49.0f);
    EXPECT_FLOAT_EQ(lo, 51.0f);
    sections::layer_levels(0.0f, 100.0f, 10.0f, 0.5f, up, lo);
    EXPECT_FLOAT_EQ(up, 29.5f);
    EXPECT_FLOAT_EQ(lo, 70.5f);
    // A 5 m layer with pedg 10 m, stepped: it never passes its middle.
    sections::layer_levels(100.0f, 105.0f, 10.0f, 1.0f, up, lo);
    EXPECT_FLOAT_EQ(up, 102.45f);
    EXPECT_FLOAT_EQ(lo, 102.55f);
    // topsec 100, depth 501: levels 100 .. 601.
    const std::vector<float> l = sections::depth_levels(100.0f, 501.0f);
    ASSERT_EQ(l.size(), 80u);
    EXPECT_EQ(l[0], 100.0f);
    EXPECT_EQ(l[79], 601.0f);
    EXPECT_FLOAT_EQ(sections::depth_levels(0.0f, 500.0f)[1], 500.0f / 79.0f);
}

TEST(SectionGeometry, DiagonalRule) {
    // Row 1 gives the first column, the last row the last; halves round away from zero.
    EXPECT_EQ(sections::section_point(10, 40, 1, 30), 10);
    EXPECT_EQ(sections::section_point(10, 40, 30, 30), 40);
    EXPECT_EQ(sections::section_point(10, 40, 15, 30), 10 + rt::nint(30.0f * 14.0f / 29.0f));
    EXPECT_EQ(sections::section_point(1, 2, 2, 3), 2);   // 0.5 rounds up
    EXPECT_EQ(sections::section_point(2, 1, 2, 3), 1);   // -0.5 rounds down
    EXPECT_EQ(sections::section_point(7, 7, 5, 9), 7);
}

TEST(SectionGeometry, MedianPositionOfAStraightSection) {
    random_world(5, 7, 2, 3);
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) ip(i, j) = 1;
    // Longitudes across the date line at column 2: unwrapped around row jj/2.
    const float lons[] = {178.0f, 179.0f, 179.5f, -179.0f, -178.0f, -177.0f, 0.0f};
    for (int j = 1; j <= jj; ++j) plon(2, j) = lons[j - 1];
    float c = 0;
    ASSERT_TRUE(sections::straight_coordinate(sections::at_i, 2, c));
    EXPECT_FLOAT_EQ(c, 179.5f);  // rows 1..6 sorted: 178, 179, 179.5, 181, 182, 183; the lower middle
    ip(2, 1) = 0;  // 179, 179.5, 181, 182, 183: 181, reported as -179
    ASSERT_TRUE(sections::straight_coordinate(sections::at_i, 2, c));
    EXPECT_FLOAT_EQ(c, -179.0f);
    for (int j = 1; j <= jj1; ++j) ip(2, j) = 0;
    EXPECT_FALSE(sections::straight_coordinate(sections::at_i, 2, c));
    // Latitudes of a row, as they are.
    for (int i = 1; i <= ii; ++i) plat(i, 3) = 30.0f - 2.0f * i;
    ASSERT_TRUE(sections::straight_coordinate(sections::at_j, 3, c));
    EXPECT_FLOAT_EQ(c, 24.0f);  // 28, 26, 24, 22 sorted: 22, 24, 26, 28 -> second
}

TEST(SectionLabels, IndexLabels) {
    const struct {
        int lo, hi;
        long s, first, count;
    } cases[] = {{1, 95, 10, 10, 9}, {1, 100, 10, 10, 10}, {1, 12, 1, 2, 11}, {1, 9, 10, 10, 0}, {1, 39, 5, 5, 7}};
    for (const auto& c : cases) {
        long f = 0, n = 0;
        sections::index_labels(c.lo, c.hi, c.s, f, n);
        EXPECT_EQ(f, c.first) << c.hi << " every " << c.s;
        EXPECT_EQ(n, c.count) << c.hi << " every " << c.s;
    }
}

TEST(SectionLabels, LatitudeAndLongitudeTexts) {
    const struct {
        bool lat;
        float a, b, r;
        bool got;
        float f;
        const char* text;
    } cases[] = {
        {true, -1.5f, 1.5f, 5, true, 0.5f, " EQ"},          // the equator between two rows
        {true, 1.5f, -1.5f, 5, true, 0.5f, " EQ"},          // a section running south
        {true, 54.0f, 56.0f, 5, true, 0.5f, "55N"},
        {true, -12.0f, -9.0f, 10, true, 2.0f / 3.0f, "10S"},
        {true, -9.0f, -6.0f, 10, false, 0, ""},             // the nearest multiple lies behind
        {true, 44.0f, 46.0f, 10, false, 0, ""},            // 44 is nearest 40, behind it: no label
        {true, 20.0f, 20.00005f, 10, false, 0, ""},         // equal coordinates
        {false, 175.5f, 544.5f, 10, true, 0.5f, "180W"},    // the jump of 360 or more is taken off
        {false, 179.5f, -179.5f, 10, false, 0, ""},         // less than 360: no label
        {false, -61.0f, -59.0f, 10, true, 0.5f, "60W"},
        {false, -1.0f, 1.0f, 10, true, 0.5f, "0E"},
        {false, 9.0f, 11.0f, 10, true, 0.5f, "10E"},
    };
    for (const auto& c : cases) {
        float f = -1;
        std::string t;
        const bool got = c.lat ? sections::latitude_label(c.a, c.b, c.r, f, t)
                               : sections::longitude_label(c.a, c.b, c.r, f, t);
        EXPECT_EQ(got, c.got) << c.a << " " << c.b;
        if (!got || !c.got) continue;
        EXPECT_NEAR(f, c.f, 1e-6f) << c.a << " " << c.b;
        EXPECT_EQ(t, c.text) << c.a << " " << c.b;
    }
}

TEST(SectionLabels, LayerNumbers) {
    const std::vector<std::string> l = sections::number_labels(12);
    ASSERT_EQ(l.size(), 12u);
    EXPECT_EQ(l[0], "1   ");
    EXPECT_EQ(l[8], "9   ");
    EXPECT_EQ(l[9], "10  ");
    EXPECT_EQ(l[11], "12  ");
}

TEST(SectionArrays, FillScalesMirrorsAndRemovesColumnMeans) {
    random_world(5, 5, 2, 11);
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            ip(i, j) = 1;
            dpbl(i, j) = 30.0f;
            dpmixl(i, j) = 40.0f + i;
            p(i, j, 2) = 50.0f, p(i, j, 3) = 300.0f;
        }
    ip(2, 1) = 0;
    const std::vector<int> pi = {1, 2, 3}, pj = {1, 1, 1};
    sections::Setup s;
    s.topsec = 10.0f;
    s.lsecanom = true;
    std::vector<Field> f(4);
    f[0].scale = 100.0f;              // a velocity: cm/s, flag kept
    f[1].column_mean = true;          // an anomaly field (centre 0)
    f[2].column_mean = true, f[2].qc = 2.0f;  // summed, kept
    f[3].column_mean = true;          // a column without valid levels
    std::vector<std::vector<float>> tr(4, std::vector<float>(3 * 80, flag));
    for (int n = 0; n < 3; ++n)
        for (int l = 1; l <= 80; ++l) {
            const std::size_t at = std::size_t(n) * 80 + std::size_t(l - 1);
            tr[0][at] = l > 70 ? flag : 0.01f * l;
            tr[1][at] = l <= 40 ? static_cast<float>(l) : flag;  // mean of 1..40 = 20.5
            tr[2][at] = 5.0f;
        }
    sections::Cut cut;
    cut.p2d.alloc(5, 3);
    cut.dpbl2d.alloc(5);
    cut.dpml2d.alloc(5);
    cut.value.resize(4);
    for (auto& a : cut.value) a.alloc(5, 80);
    sections::fill_section(pi, pj, false, s, f, tr, cut);  // mirrored: point 1 drawn at 3
    // Level row k holds transformed level 81-k.
    EXPECT_FLOAT_EQ(cut.value[0](3, 80), 100.0f * 0.01f);
    EXPECT_EQ(cut.value[0](3, 1), flag);            // level 80 was flag
    EXPECT_FLOAT_EQ(cut.value[0](3, 20), 100.0f * 0.01f * 61);
    EXPECT_FLOAT_EQ(cut.value[1](3, 80), 1.0f - 20.5f);
    EXPECT_FLOAT_EQ(cut.value[1](3, 41), 40.0f - 20.5f);
    EXPECT_EQ(cut.value[1](3, 40), flag);
    EXPECT_EQ(cut.value[2](3, 10), 5.0f);
    EXPECT_EQ(cut.value[3](3, 10), flag);
    EXPECT_FLOAT_EQ(cut.p2d(3, 2), 40.0f);
    EXPECT_FLOAT_EQ(cut.dpml2d(3), 31.0f);
    // The land point (2,1) in the middle: flag everywhere.
    EXPECT_EQ(cut.value[2](2, 5), flag);
    EXPECT_EQ(cut.p2d(2, 1), flag);
    EXPECT_EQ(cut.dpbl2d(2), flag);
    EXPECT_FLOAT_EQ(cut.dpml2d(1), 33.0f);  // point 3 drawn at 1
}

}  // namespace

namespace {

// A field of one value in every layer comes onto the section levels within
// two steps of 32-bit reals of that value at its sea points (thin,
// vanishing, stepped and smooth layers alike), so that its anomaly, each
// column less its mean, spans at most eight steps at the values' largest
// magnitude: the rounding noise the section panel leaves undrawn. Columns
// of exactly one value leave an anomaly of exactly 0.
TEST(SectionArrays, AnomalyOfAConstantFieldIsItsRounding) {
    const struct {
        int ni, nj, nk;
        float topsec, depth, vstep;
    } worlds[] = {{5, 5, 3, 0, 1000, 1}, {12, 10, 5, 100, 501, 0.5f}, {9, 6, 2, 20, 80, 0}, {10, 8, 3, 0, 1000, 0}};
    const float values[] = {35.0f, 34.7f, 1000.3f, 63.99f, 64.0f, 0.37f, -2.5f};
    unsigned seed = 31;
    for (int round = 0; round < 5; ++round)
        for (const auto& w : worlds)
            for (const float value : values) {
                SCOPED_TRACE(testing::Message() << w.ni << "x" << w.nj << "x" << w.nk << " value " << value);
                random_world(w.ni, w.nj, w.nk, seed++);
                for (int k = 1; k <= 2 * kk; ++k)
                    for (int j = 1; j <= jj; ++j)
                        for (int i = 1; i <= ii; ++i) temp(i, j, k) = ip(i, j) == 1 ? value : flag;
                std::vector<Field> fields(1);
                fields[0].layers = temp.data();
                fields[0].column_mean = true;
                sections::Setup s;
                s.topsec = w.topsec, s.depth = w.depth, s.vstep = w.vstep, s.lsecanom = true;
                const float step = std::nextafter(std::fabs(value), INFINITY) - std::fabs(value);
                for (int j = 1; j <= jj1; ++j) {
                    std::vector<int> pi, pj;
                    for (int i = 1; i <= ii1; ++i) pi.push_back(i), pj.push_back(j);
                    std::vector<std::vector<float>> tr;
                    sections::transform_section(pi, pj, s, fields, {true}, tr);
                    for (int i = 1; i <= ii1; ++i)
                        for (int l = 1; l <= sections::nlev && ip(i, j) == 1; ++l) {
                            const float t = tr[0][std::size_t(i - 1) * sections::nlev + std::size_t(l - 1)];
                            if (t != flag) {
                                ASSERT_LE(std::fabs(t - value), 2.0f * step) << i << "," << j << " " << t;
                            }
                        }
                    for (const bool exact : {false, true}) {
                        if (exact) std::fill(tr[0].begin(), tr[0].end(), value);
                        sections::Cut cut;
                        cut.p2d.alloc(ii1, kk + 1);
                        cut.dpbl2d.alloc(ii1);
                        cut.dpml2d.alloc(ii1);
                        cut.value.resize(1);
                        cut.value[0].alloc(ii1, sections::nlev);
                        sections::fill_section(pi, pj, true, s, fields, tr, cut);
                        float lo = INFINITY, hi = -INFINITY;
                        for (int x = 1; x <= ii1; ++x)
                            for (int l = 1; l <= sections::nlev; ++l)
                                if (const float a = cut.value[0](x, l); a != flag) lo = std::min(lo, a), hi = std::max(hi, a);
                        if (lo > hi) continue;  // a row of land
                        const float reach_step = std::nextafter(cut.reach[0], INFINITY) - cut.reach[0];
                        if (exact) {
                            EXPECT_EQ(lo, 0.0f) << "row " << j;
                            EXPECT_EQ(hi, 0.0f) << "row " << j;
                        } else {
                            EXPECT_LE(hi - lo, 8.0f * reach_step) << "row " << j;
                        }
                    }
                }
            }
}

}  // namespace
