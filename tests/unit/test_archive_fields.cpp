// The archive programs' shared derived fields at a data void: the
// bathymetry check and its void warnings, the thickness in metres and the
// interfaces below a void, the vertical velocity, the thin-layer window and
// the smoothing of the flow, on a small basin with a land border.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "archive_maps.h"
#include "conrec.h"
#include "mod_plot.h"
#include "plotfix.h"
#include "rt/fortran.h"
#include "sea_lists.h"

namespace {

using namespace mod_plot;
using rt::flag;

// The run the tests hand to the steps: its deck head set by each test.
core::Deck deck;
const core::MapStyle style;
core::Run run(deck, style);

constexpr int NI = 9, NJ = 8, NK = 3;
constexpr int VI = 4, VJ = 4;  // the sea point of the void

bool basin(int i, int j) { return i > 1 && i < NI && j > 1 && j < NJ; }

// The fields as the archive reader leaves them (archive units), once
// allocated; void_layer > 0 puts the data void into that layer's thickness
// at (VI, VJ).
void archive(int void_layer = 0) {
    static bool allocated = false;
    if (!allocated) {
        mod_plot::ii = NI;
        mod_plot::jj = NJ;
        kk = NK;
        ntracr = 0;
        plot_alloc();
        sea_lists::build(basin, [](int i, int j) { return basin(i, j) && basin(i - 1, j - 1); });
        allocated = true;
    }
    core::alloc_work(run);  // a fresh run: no layer of the vertical velocity built
    run.kkin = NK;
    deck.mthin = deck.mdens = deck.smooth = false;
    depths.fill(0.0f);
    for (int j = 1; j <= NJ; ++j)
        for (int i = 1; i <= NI; ++i) {
            const bool sea = basin(i, j);
            depths(i, j) = sea ? 500.0f : 0.0f;
            ip(i, j) = sea;
            iu(i, j) = i > 1 && sea && basin(i - 1, j);
            iv(i, j) = j > 1 && sea && basin(i, j - 1);
            iq(i, j) = i > 1 && j > 1 && sea && basin(i - 1, j - 1);
            for (auto* a : {&scpx, &scpy, &scux, &scuy, &scvx, &scvy}) (*a)(i, j) = 1.0e4f;
            srfht(i, j) = sea ? 0.05f * float(i - j) : rt::spval;
            dpbl(i, j) = dpmixl(i, j) = sea ? 30.0f : flag;
            umix(i, j) = vmix(i, j) = 0.0f;
            p(i, j, 1) = 0.0f;
            for (int k = 1; k <= NK; ++k) {
                u(i, j, 2 * k) = iu(i, j) ? 0.01f * float((i * j + k) % 5) : 0.0f;
                v(i, j, 2 * k) = iv(i, j) ? 0.01f * float((i + 2 * j + k) % 3) : 0.0f;
                dp(i, j, k) = sea ? (100.0f + 10.0f * float(k) + float(i)) * 9806.0f : rt::spval;
                temp(i, j, 2 * k) = 20.0f - float(k) + 0.1f * float(i);
                saln(i, j, 2 * k) = 35.0f;
                th3d(i, j, 2 * k) = 24.0f + float(k);
            }
        }
    if (void_layer > 0) dp(VI, VJ, void_layer) = rt::spval;
}

// The programs' unit step of the layers: metres, interfaces, land flagged.
void in_metres() {
    for (int k = 1; k <= NK; ++k)
        for (int j = 1; j <= NJ; ++j)
            for (int i = 1; i <= NI; ++i) {
                if (basin(i, j)) {
                    dp(i, j, k) = core::in_metres(dp(i, j, k));
                    p(i, j, k + 1) = core::interface_below(p(i, j, k), dp(i, j, k));
                } else {
                    dp(i, j, k) = flag;
                    p(i, j, k + 1) = flag;
                }
            }
}

bool finite_and_small(float x, float bound) { return std::isfinite(x) && std::fabs(x) < bound; }

// Thickness planes a reader holds back (by layer; empty: in dp).
std::vector<std::vector<float>> held_planes;

TEST(ArchiveFields, BathymetryCheckTellsLandFromAVoid) {
    // A height missing over water at (3, 3), a thickness missing at the
    // void point, and (6, 5) land in the archive: no height, no water.
    archive(2);
    srfht(3, 3) = rt::spval;
    srfht(6, 5) = rt::spval;
    for (int k = 1; k <= NK; ++k) dp(6, 5, k) = k == 2 ? rt::spval : 0.0f;  // the array-file reader's 0
    srfht(1, 1) = 0.5f;                                                      // land with a height
    // The water under the missing height at (3, 3) only in the deepest layer.
    for (int k = 1; k < NK; ++k) dp(3, 3, k) = 0.0f;
    std::vector<float> raw(dp.data(), dp.data() + dp.size());
    int ibads = -1, ibadl = -1;
    plotfix::Log log;
    core::check_and_sum_thicknesses(run, ibads, ibadl);
    EXPECT_EQ(ibads, 1);
    EXPECT_EQ(ibadl, 1);
    const std::vector<std::string> warnings = log.lines();
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "warning - record srfhgt holds the data void at     1 of its sea points: no value there",
                  "warning - record thknss of layer  2 holds the data void at     1 of its sea points: no value there"}));
    // The bottom interface, summed in its own slot, is the sum the layer
    // by layer interfaces give, to the bit.
    const std::vector<float> bottom(p.ptr(1, 1, NK + 1), p.ptr(1, 1, NK + 1) + NI * NJ);
    std::copy(raw.begin(), raw.end(), dp.data());
    in_metres();
    const std::vector<float> sums(p.ptr(1, 1, NK + 1), p.ptr(1, 1, NK + 1) + NI * NJ);
    EXPECT_EQ(0, std::memcmp(bottom.data(), sums.data(), bottom.size() * sizeof(float)));
    const std::vector<float> metres(dp.data(), dp.data() + dp.size());

    // The same with the thicknesses below the first held back by the
    // reader and handed in layer by layer, dp itself empty there: the
    // same lines, counts and bottom, the held thicknesses untouched.
    std::copy(raw.begin(), raw.end(), dp.data());
    held_planes.assign(NK + 1, {});
    for (int k = 2; k <= NK; ++k) {
        held_planes[k].assign(dp.ptr(1, 1, k), dp.ptr(1, 1, k) + NI * NJ);
        std::fill_n(dp.ptr(1, 1, k), NI * NJ, 0.0f);
    }
    run.reader.thickness_held = [](int k) { return !held_planes[k].empty(); };
    run.reader.read_thickness = [](int k, float* plane) {
        std::copy(held_planes[k].begin(), held_planes[k].end(), plane ? plane : dp.ptr(1, 1, k));
        if (!plane) held_planes[k].clear();
    };
    std::fill_n(p.ptr(1, 1, NK + 1), NI * NJ, -1.0f);
    plotfix::Log held;
    core::check_and_sum_thicknesses(run, ibads, ibadl);
    EXPECT_EQ(ibads, 1);
    EXPECT_EQ(ibadl, 1);
    EXPECT_EQ(held.lines(), warnings);
    EXPECT_EQ(0, std::memcmp(bottom.data(), p.ptr(1, 1, NK + 1), bottom.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(metres.data(), dp.data(), NI * NJ * sizeof(float)));  // layer 1 in metres
    for (int k = 2; k <= NK; ++k) EXPECT_EQ(dp(VI, VJ, k), 0.0f);
    run.reader = {};

    // Without voids: no line at all.
    archive();
    plotfix::Log quiet;
    core::check_and_sum_thicknesses(run, ibads, ibadl);
    EXPECT_EQ(ibads + ibadl, 0);
    EXPECT_TRUE(quiet.lines().empty());
}

TEST(ArchiveFields, VoidThicknessLeavesTheInterfacesBelowWithoutValue) {
    archive(2);
    in_metres();
    EXPECT_EQ(dp(VI, VJ, 2), flag);
    EXPECT_EQ(p(VI, VJ, 2), dp(VI, VJ, 1));
    EXPECT_EQ(p(VI, VJ, 3), flag);
    EXPECT_EQ(p(VI, VJ, 4), flag);
    EXPECT_FLOAT_EQ(dp(VI, VJ, 3), 100.0f + 30.0f + float(VI));  // its own value stays
    EXPECT_TRUE(core::interface_void(VI, VJ, 4));
    EXPECT_FALSE(core::interface_void(1, 1, 4));  // land is no void
    for (int j = 1; j <= NJ; ++j)
        for (int i = 1; i <= NI; ++i)
            if (basin(i, j) && (i != VI || j != VJ)) {
                for (int k = 1; k <= NK; ++k) EXPECT_EQ(p(i, j, k + 1), p(i, j, k) + dp(i, j, k));
            }
}

TEST(ArchiveFields, VerticalVelocityHasNoValueWhereItsThicknessesHaveNone) {
    archive();
    in_metres();
    core::vertical_velocity_down_to(run, NK);
    const rt::Array3<float> plain = run.w;

    archive(2);
    in_metres();
    core::vertical_velocity_down_to(run, NK);
    for (int j = 1; j <= NJ - 1; ++j)
        for (int i = 1; i <= NI - 1; ++i) {
            if (!basin(i, j)) continue;
            // The first layer takes no void: as without it.
            EXPECT_EQ(run.w(i, j, 2), plain(i, j, 2)) << i << "," << j;
            // The void layer, and every layer below it, at the point.
            const bool at = i == VI && j == VJ;
            // The third layer's interface slopes take the void column's
            // interface 3: its four neighbours too.
            const bool beside = std::abs(i - VI) + std::abs(j - VJ) == 1;
            for (int k = 2; k <= NK; ++k) {
                const float w = run.w(i, j, 2 * k);
                if (at || (k == 3 && beside))
                    EXPECT_EQ(w, flag) << i << "," << j << " layer " << k;
                else
                    EXPECT_TRUE(w != flag && finite_and_small(w, 1.0e-2f)) << i << "," << j << " layer " << k << ": " << w;
            }
        }

    // A void in the first layer: no value in any layer at the point.
    archive(1);
    in_metres();
    core::vertical_velocity_down_to(run, NK);
    for (int k = 1; k <= NK; ++k) EXPECT_EQ(run.w(VI, VJ, 2 * k), flag) << "layer " << k;
    EXPECT_NE(run.w(VI + 2, VJ, 2), flag);
}

// Built for all layers in one call or a layer at a time with maps drawn in
// between, each layer's vertical velocity is the same to the bit, whatever
// the work space between maps was left holding (3 once, NaN the other time).
TEST(ArchiveFields, VerticalVelocityIsTheSameBuiltAtOnceOrLayerByLayer) {
    auto spoil_work_space = [](float x) { std::fill_n(area_scratch(NI, NJ, 4), 4 * NI * NJ, x); };
    archive(2);
    in_metres();
    spoil_work_space(3.0f);
    core::vertical_velocity_down_to(run, NK);
    const rt::Array3<float> at_once = run.w;
    archive(2);
    in_metres();
    for (int k = 1; k <= NK; ++k) {
        spoil_work_space(std::nanf(""));
        core::vertical_velocity_down_to(run, k);
    }
    for (int k = 1; k <= NK; ++k)
        EXPECT_EQ(0, std::memcmp(at_once.ptr(1, 1, 2 * k), run.w.ptr(1, 1, 2 * k), NI * NJ * sizeof(float)))
            << "layer " << k;
}

TEST(ArchiveFields, ThinLayerWindowPassesOverAColumnWithoutInterfaces) {
    archive(2);
    in_metres();
    deck.mthin = true;
    const float t3 = temp(VI, VJ, 6);
    core::thin_layer_scalars(run);  // no "sea in the bathymetry but land in the archive" stop
    EXPECT_EQ(temp(VI, VJ, 6), t3);
    for (int j = 2; j < NJ - 1; ++j)
        for (int i = 2; i < NI - 1; ++i)
            for (int k = 2; k <= NK; ++k) EXPECT_TRUE(finite_and_small(temp(i, j, 2 * k), 30.0f));
}

TEST(ArchiveFields, SmoothingKeepsTheVoidAndTheVelocitiesBesideIt) {
    archive(2);
    in_metres();
    const float u0 = u(VI, VJ, 4), u1 = u(VI + 1, VJ, 4), v0 = v(VI, VJ, 4), v1 = v(VI, VJ + 1, 4);
    core::smooth_flow(run);
    EXPECT_EQ(dp(VI, VJ, 2), flag);
    EXPECT_EQ(p(VI, VJ, 3), flag);
    EXPECT_EQ(p(VI, VJ, 4), flag);
    EXPECT_EQ(u(VI, VJ, 4), u0);
    EXPECT_EQ(u(VI + 1, VJ, 4), u1);
    EXPECT_EQ(v(VI, VJ, 4), v0);
    EXPECT_EQ(v(VI, VJ + 1, 4), v1);
    for (int j = 1; j <= NJ - 1; ++j)
        for (int i = 1; i <= NI - 1; ++i)
            for (int k = 1; k <= NK; ++k) {
                EXPECT_TRUE(finite_and_small(u(i, j, 2 * k), 1.0f)) << i << "," << j;
                EXPECT_TRUE(finite_and_small(v(i, j, 2 * k), 1.0f)) << i << "," << j;
                if (basin(i, j)) {
                    EXPECT_TRUE(finite_and_small(p(i, j, k + 1), 1000.0f)) << i << "," << j;
                }
            }
}

}  // namespace
