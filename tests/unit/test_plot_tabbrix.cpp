// Island removal against a breadth-first flood fill from the edge land on
// random masks, and the edge cases of the window.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "mod_plot.h"
#include "rt/units.h"
#include "tabbrix.h"

namespace {

void size(int ii, int jj) {
    mod_plot::ii = ii;
    mod_plot::jj = jj;
    mod_plot::ii1 = ii - 1;
    mod_plot::jj1 = jj - 1;
}

// Expected result: land of the window not 8-connected to edge land
// becomes film.
std::vector<float> flood(std::vector<float> d, int ii, int jj, float film) {
    const int ii1 = ii - 1, jj1 = jj - 1;
    auto at = [&](int i, int j) -> float& { return d[(i - 1) + (j - 1) * ii]; };
    std::vector<char> seen(d.size(), 0);
    std::deque<std::pair<int, int>> q;
    for (int j = 1; j <= jj1; ++j)
        for (int i = 1; i <= ii1; ++i)
            if ((i == 1 || i == ii1 || j == 1 || j == jj1) && at(i, j) == 0.0f) {
                seen[(i - 1) + (j - 1) * ii] = 1;
                q.push_back({i, j});
            }
    while (!q.empty()) {
        auto [i, j] = q.front();
        q.pop_front();
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
                const int a = i + di, b = j + dj;
                if (a < 1 || a > ii1 || b < 1 || b > jj1) continue;
                if (at(a, b) != 0.0f || seen[(a - 1) + (b - 1) * ii]) continue;
                seen[(a - 1) + (b - 1) * ii] = 1;
                q.push_back({a, b});
            }
    }
    for (int j = 1; j <= jj1; ++j)
        for (int i = 1; i <= ii1; ++i)
            if (at(i, j) == 0.0f && !seen[(i - 1) + (j - 1) * ii]) at(i, j) = film;
    return d;
}

std::string run(std::vector<float>& d, float film) {
    rt::text_flush_all();
    testing::internal::CaptureStdout();
    tabbrix(d.data(), film);
    rt::text_flush_all();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(Tabbrix, MatchesFloodFillOnRandomMasks) {
    std::mt19937 gen(12345);
    for (int trial = 0; trial < 60; ++trial) {
        const int ii = 3 + int(gen() % 40), jj = 3 + int(gen() % 40);
        const double pland = 0.2 + 0.5 * double(gen() % 100) / 100.0;
        size(ii, jj);
        std::vector<float> d(std::size_t(ii) * jj);
        for (auto& x : d) {
            const double u = double(gen() % 10000) / 10000.0;
            x = u < pland ? 0.0f : (u < pland + 0.05 ? -3.0f : 100.0f);
        }
        const std::vector<float> want = flood(d, ii, jj, 0.001f);
        int changed = 0;
        for (std::size_t k = 0; k < d.size(); ++k) changed += d[k] != want[k];
        const std::string line = run(d, 0.001f);
        EXPECT_EQ(d, want) << "trial " << trial << " " << ii << "x" << jj;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%7d island points submerged\n", changed);
        EXPECT_EQ(line, buf);
    }
}

TEST(Tabbrix, EdgeCases) {
    // 7 by 6 array: window 1..6 by 1..5; column 7 and row 6 are outside.
    size(7, 6);
    auto make = [](std::initializer_list<const char*> rows) {
        // rows from j = 1 up; '#' land, '.' sea, '-' negative depth
        std::vector<float> d(42, 10.0f);
        int j = 1;
        for (const char* r : rows) {
            for (int i = 1; i <= 7; ++i) d[(i - 1) + (j - 1) * 7] = r[i - 1] == '#' ? 0.0f : r[i - 1] == '-' ? -1.0f : 10.0f;
            ++j;
        }
        return d;
    };
    auto d = make({".......", ".......", ".......", ".......", ".......", "......."});
    EXPECT_EQ(run(d, 0.001f), "      0 island points submerged\n");

    // A single island point, a point touching edge land at a corner only,
    // a lake inside land, land in column 7 and row 6.
    d = make({"#......", ".#.....", ".......", "...#..#", ".......", "..#.###"});
    const auto before = d;
    EXPECT_EQ(run(d, 0.5f), "      1 island points submerged\n");
    EXPECT_EQ(d[(4 - 1) + 3 * 7], 0.5f);       // (4,4) isolated
    EXPECT_EQ(d[(2 - 1) + 1 * 7], 0.0f);       // (2,2) joined diagonally to (1,1)
    EXPECT_EQ(d[(7 - 1) + 3 * 7], 0.0f);       // column 7 untouched
    EXPECT_EQ(d[(3 - 1) + 5 * 7], 0.0f);       // row 6 untouched
    for (std::size_t k = 0; k < d.size(); ++k) {
        if (k != std::size_t((4 - 1) + 3 * 7)) {
            EXPECT_EQ(d[k], before[k]) << k;
        }
    }

    // Negative depths are sea: a ring of land around a negative point.
    d = make({".......", ".###...", ".#-#...", ".###...", ".......", "......."});
    EXPECT_EQ(run(d, 0.001f), "      8 island points submerged\n");
    EXPECT_EQ(d[(3 - 1) + 2 * 7], -1.0f);
}

}  // namespace
