// Sea masks, row/column sea-segment lists and diagonal lists, checked
// against an independent computation on random seeded depths, plus the
// overflow stops with their exact messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bigrd1.h"
#include "bigrid.h"
#include "mod_plot.h"
#include "ranvex.h"
#include "ranvey.h"

namespace {

using rt::Array1;
using rt::Array2;
using rt::Bounds;

void set_size(int ii, int jj) {
    using namespace mod_plot;
    mod_plot::ii = ii;
    mod_plot::jj = jj;
    ii1 = ii - 1;
    jj1 = jj - 1;
    ii2 = ii - 2;
    jj2 = jj - 2;
    for (auto* a : {&ip, &iq, &iu, &iv}) a->alloc(ii, jj);
    for (auto* a : {&ifp, &ilp, &ifq, &ilq, &ifu, &ilu, &ifv, &ilv}) a->alloc(jj, 99);
    for (auto* a : {&jfp, &jlp, &jfq, &jlq, &jfu, &jlu, &jfv, &jlv}) a->alloc(ii, 99);
    for (auto* a : {&isp, &isq, &isu, &isv}) a->alloc(jj);
    for (auto* a : {&jsp, &jsq, &jsu, &jsv}) a->alloc(ii);
    for (auto* a : {&ifd, &ild, &jfd, &jld}) a->alloc(ii + jj, 99);
    nsec.alloc(ii + jj);
    // Garbage everywhere, so that an element the routines leave alone shows.
    for (auto* a : {&ifp, &ilp, &ifq, &ilq, &ifu, &ilu, &ifv, &ilv, &jfp, &jlp, &jfq, &jlq, &jfu, &jlu, &jfv, &jlv,
                    &ifd, &ild, &jfd, &jld})
        a->fill(-7);
    for (auto* a : {&isp, &isq, &isu, &isv, &jsp, &jsq, &jsu, &jsv, &nsec}) a->fill(-7);
}

// Depths in -1..1 with exact zeros and land patches.
Array2<float> random_depths(std::mt19937& gen, int ii, int jj, int lo) {
    Array2<float> d(Bounds(lo, ii), Bounds(lo, jj));
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_real_distribution<float> val(0.0f, 100.0f);
    for (int j = lo; j <= jj; ++j)
        for (int i = lo; i <= ii; ++i) {
            const int p = pick(gen);
            d(i, j) = p < 3 ? 0.0f : p < 4 ? -val(gen) : val(gen) + 1.0e-3f;
        }
    return d;
}

// The runs of one line as (first, last) pairs: a run begins at a sea point
// whose predecessor is land or outside, and ends at one whose successor is.
template <class Sea>
std::vector<std::pair<int, int>> runs_of(int npt, Sea sea) {
    std::vector<std::pair<int, int>> r;
    for (int p = 1; p <= npt; ++p) {
        if (!sea(p)) continue;
        if (p == 1 || !sea(p - 1)) r.push_back({p, 0});
        if (p == npt || !sea(p + 1)) r.back().second = p;
    }
    return r;
}

// The lists of one direction against runs_of: nline lines of npt points,
// value(pt, line) the mask there; every sea point in exactly one run.
template <class Value>
void check_direction(int nline, int npt, Value value, const Array2<int>& first, const Array2<int>& last,
                     const Array1<int>& count) {
    Array2<int> cover(npt, nline);
    for (int line = 1; line <= nline; ++line) {
        const auto r = runs_of(npt, [&](int p) { return value(p, line) != 0; });
        ASSERT_EQ(count(line), static_cast<int>(r.size())) << "line " << line;
        for (int n = 1; n <= 99; ++n) {
            const bool in = n <= count(line);
            EXPECT_EQ(first(line, n), in ? r[n - 1].first : 0);
            EXPECT_EQ(last(line, n), in ? r[n - 1].second : 0);
            if (in)
                for (int p = first(line, n); p <= last(line, n); ++p) ++cover(p, line);
        }
    }
    for (int line = 1; line <= nline; ++line)
        for (int p = 1; p <= npt; ++p) EXPECT_EQ(cover(p, line), value(p, line) != 0 ? 1 : 0);
}

// Row and column lists of a mask.
void check_lists(const char* what, const Array2<int>& mask, const Array2<int>& fr, const Array2<int>& lr,
                 const Array1<int>& sr, const Array2<int>& fc, const Array2<int>& lc, const Array1<int>& sc) {
    SCOPED_TRACE(what);
    const int ii = mod_plot::ii, jj = mod_plot::jj;
    {
        SCOPED_TRACE("rows");
        check_direction(jj, ii, [&](int i, int j) { return mask(i, j); }, fr, lr, sr);
    }
    {
        SCOPED_TRACE("columns");
        check_direction(ii, jj, [&](int j, int i) { return mask(i, j); }, fc, lc, sc);
    }
}

TEST(Bigrid, MasksAndListsMatchAnIndependentComputation) {
    using namespace mod_plot;
    std::mt19937 gen(20240611);
    const int sizes[][2] = {{17, 11}, {1, 9}, {9, 1}, {40, 33}};
    for (const auto& sz : sizes) {
        set_size(sz[0], sz[1]);
        const auto d = random_depths(gen, ii, jj, 0);
        testing::internal::CaptureStdout();
        bigrid(d);
        const std::string log = testing::internal::GetCapturedStdout();
        auto sea = [&](int i, int j) { return d(i, j) > 0.0f; };
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) {
                EXPECT_EQ(ip(i, j), sea(i, j) ? 1 : 0);
                EXPECT_EQ(iu(i, j), sea(i - 1, j) && sea(i, j) ? 1 : 0);
                EXPECT_EQ(iv(i, j), sea(i, j - 1) && sea(i, j) ? 1 : 0);
                const bool corner = (sea(i - 1, j - 1) && sea(i, j)) || (sea(i - 1, j) && sea(i, j - 1));
                EXPECT_EQ(iq(i, j), corner ? 1 : 0);
            }
        check_lists("p", ip, ifp, ilp, isp, jfp, jlp, jsp);
        check_lists("q", iq, ifq, ilq, isq, jfq, jlq, jsq);
        check_lists("u", iu, ifu, ilu, isu, jfu, jlu, jsu);
        check_lists("v", iv, ifv, ilv, isv, jfv, jlv, jsv);

        char sizes6[64];
        std::snprintf(sizes6, sizeof sizes6, "%6d%6d%6d%6d\n", ii, jj, ii1, jj1);
        std::string want = std::string("bigrid called with ii,jj,ii1,jj1 =") + sizes6;
        for (int c = 0; c < 4; ++c)
            want += std::string("ranvex called with ii,jj,ii1,jj1 =") + sizes6 + "ranvey called with ii,jj,ii1,jj1 =" +
                    sizes6;
        EXPECT_EQ(log, want);
    }
}

TEST(Bigrid, HaloAndDiagonalTouchingPoints) {
    using namespace mod_plot;
    set_size(4, 3);
    Array2<float> d(Bounds(0, 4), Bounds(0, 3));
    d(0, 1) = 5.0f;  // halo column next to a sea point
    d(1, 1) = 5.0f;
    d(2, 0) = 1.0f;  // halo row under a sea point
    d(2, 1) = 1.0f;
    d(3, 2) = 2.0f;  // touches (2, 1) only diagonally
    d(4, 3) = 0.0f;  // exactly 0 is land
    testing::internal::CaptureStdout();
    bigrid(d);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(iu(1, 1), 1);
    EXPECT_EQ(iv(2, 1), 1);
    EXPECT_EQ(iv(1, 1), 0);
    EXPECT_EQ(iq(3, 2), 1);  // between (2, 1) and (3, 2)
    EXPECT_EQ(iu(3, 2), 0);
    EXPECT_EQ(iv(3, 2), 0);
    EXPECT_EQ(iq(2, 1), 1);  // (1, 0) land, (2, 0) and (1, 1) sea: the anti-diagonal pair
    EXPECT_EQ(ip(4, 3), 0);
    // Without sea anywhere every mask, count and list element is 0.
    d.fill(0.0f);
    testing::internal::CaptureStdout();
    bigrid(d);
    testing::internal::GetCapturedStdout();
    for (auto* a : {&ip, &iq, &iu, &iv, &ifp, &ilp, &jfq, &jlv})
        for (int x : *a) EXPECT_EQ(x, 0);
    for (auto* a : {&isp, &isq, &jsu, &jsv})
        for (int x : *a) EXPECT_EQ(x, 0);
}

// Runs a stop in a death-test child with the log (standard output) written
// to a file, and returns the file's text.
class LogFile {
public:
    LogFile() {
        char tmpl[] = "/tmp/test_bigrid_XXXXXX";
        const int fd = mkstemp(tmpl);
        close(fd);
        path_ = tmpl;
    }
    ~LogFile() { std::remove(path_.c_str()); }
    void redirect() const {
        const int fd = open(path_.c_str(), O_WRONLY | O_TRUNC);
        dup2(fd, 1);
    }
    std::string text() const {
        std::ifstream f(path_);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

private:
    std::string path_;
};

// The mask line as it is printed: 70 digits to a line in groups of ten.
std::string digit_lines(const std::vector<int>& v) {
    std::string out;
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (k % 10 == 0) out += ' ';
        out += char('0' + v[k]);
        if (k % 70 == 69 || k + 1 == v.size()) out += '\n';
    }
    return out;
}

TEST(BigridDeathTest, ARowOrColumnOfMoreThan99RunsStops) {
    using namespace mod_plot;
    set_size(201, 3);
    Array2<int> mask(201, 3);
    std::vector<int> row;
    for (int i = 1; i <= 201; ++i) {
        mask(i, 2) = i % 2;  // sea at odd i: the 100th run begins at i = 199
        row.push_back(i % 2);
    }
    // 99 runs are accepted.
    Array2<int> m99 = mask;
    m99(199, 2) = m99(201, 2) = 0;
    testing::internal::CaptureStdout();
    ranvex(m99, ifp, ilp, isp);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(isp(2), 99);
    EXPECT_EQ(ifp(2, 99), 197);
    EXPECT_EQ(ilp(2, 99), 197);

    LogFile log;
    EXPECT_EXIT(
        {
            log.redirect();
            ranvex(mask, ifp, ilp, isp);
        },
        testing::ExitedWithCode(1), "\\(ranvex\\)");
    EXPECT_EQ(log.text(), "ranvex called with ii,jj,ii1,jj1 =   201     3   200     2\n"
                          " error in ranvex - ms too small at i,j =  199    2\n"
                          " j-th line of ipt array:\n" +
                              digit_lines(row));

    // The same along a column (with other non-zero values counting as sea).
    set_size(3, 201);
    Array2<int> cmask(3, 201);
    std::vector<int> col;
    for (int j = 1; j <= 201; ++j) {
        cmask(3, j) = (j % 2) * 3;
        col.push_back((j % 2) * 3);
    }
    EXPECT_EXIT(
        {
            log.redirect();
            ranvey(cmask, jfp, jlp, jsp);
        },
        testing::ExitedWithCode(1), "\\(ranvey\\)");
    EXPECT_EQ(log.text(), "ranvey called with ii,jj,ii1,jj1 =     3   201     2   200\n"
                          " error in ranvey - ms too small at i,j =    3  199\n"
                          " i-th line of jpt array:\n" +
                              digit_lines(col));
}

// ---- diagonal lists ----

TEST(Bigrd1, AllSeaGivesOneRunPerInnerDiagonal) {
    using namespace mod_plot;
    set_size(9, 7);
    Array2<float> d(9, 7);
    d.fill(3.0f);
    bigrd1(d);
    for (int nd = 1; nd <= ii + jj; ++nd) {
        SCOPED_TRACE(nd);
        if (nd >= 3 && nd <= ii + jj - 3) {
            ASSERT_EQ(nsec(nd), 1);
            EXPECT_EQ(ifd(nd, 1), std::min(ii1, nd - 1));
            EXPECT_EQ(jld(nd, 1), std::min(jj1, nd - 1));
            EXPECT_EQ(ifd(nd, 1) + jfd(nd, 1), nd + 1);
            EXPECT_EQ(ild(nd, 1) + jld(nd, 1), nd + 1);
        } else {
            EXPECT_EQ(nsec(nd), 0);
        }
        for (int k = nsec(nd) + 1; k <= 99; ++k)
            EXPECT_TRUE(ifd(nd, k) == 0 && jfd(nd, k) == 0 && ild(nd, k) == 0 && jld(nd, k) == 0);
    }
}

TEST(Bigrd1, DiagonalRunsMatchAnIndependentComputation) {
    using namespace mod_plot;
    std::mt19937 gen(7);
    const int sizes[][2] = {{23, 19}, {8, 30}, {2, 2}, {31, 5}};
    for (const auto& sz : sizes) {
        set_size(sz[0], sz[1]);
        // A plain (ii, jj) array, as the callers pass it; the last column and
        // row hold sea, which must not count.
        auto d = random_depths(gen, ii, jj, 1);
        for (int j = 1; j <= jj; ++j) d(ii, j) = 9.0f;
        for (int i = 1; i <= ii; ++i) d(i, jj) = 9.0f;
        bigrd1(d);
        auto p = [&](int i, int j) { return i >= 1 && i <= ii1 && j >= 1 && j <= jj1 && d(i, j) > 0.0f; };
        auto q = [&](int i, int j) {
            return i >= 2 && i <= ii1 && j >= 2 && j <= jj1 && p(i - 1, j - 1) && p(i, j - 1) && p(i - 1, j) &&
                   p(i, j);
        };
        for (int nd = 1; nd <= ii + jj; ++nd) {
            SCOPED_TRACE(nd);
            // Points of the diagonal by decreasing i.
            std::vector<std::pair<int, int>> pts;
            for (int i = ii; i >= 1; --i) {
                const int j = nd + 1 - i;
                if (j >= 1 && j <= jj) pts.push_back({i, j});
            }
            const auto r = runs_of(static_cast<int>(pts.size()),
                                   [&](int k) { return q(pts[k - 1].first, pts[k - 1].second); });
            ASSERT_EQ(nsec(nd), static_cast<int>(r.size()));
            for (int k = 1; k <= 99; ++k) {
                const bool in = k <= nsec(nd);
                EXPECT_EQ(ifd(nd, k), in ? pts[r[k - 1].first - 1].first : 0);
                EXPECT_EQ(jfd(nd, k), in ? pts[r[k - 1].first - 1].second : 0);
                EXPECT_EQ(ild(nd, k), in ? pts[r[k - 1].second - 1].first : 0);
                EXPECT_EQ(jld(nd, k), in ? pts[r[k - 1].second - 1].second : 0);
            }
        }
    }
}

// Sea p points only on the three anti-diagonals i+j = 249..251, so that
// diagonal 250 (i+j = 251) is the only one with sea q points; land p
// points on i+j = 251 at even i make its q points alternate.
Array2<float> alternating_diagonal(int lowest_sea_i) {
    Array2<float> d(250, 250);
    for (int j = 1; j <= 250; ++j)
        for (int i = 1; i <= 250; ++i) {
            const int s = i + j;
            if (s >= 249 && s <= 251) d(i, j) = 1.0f;
            if (s == 251 && (i % 2 == 0 || i < lowest_sea_i)) d(i, j) = 0.0f;
        }
    return d;
}

TEST(Bigrd1DeathTest, ADiagonalOfMoreThan99RunsStops) {
    using namespace mod_plot;
    set_size(250, 250);
    // Sea q points at i = 249, 247, ..., 53: 99 runs, accepted.
    bigrd1(alternating_diagonal(53));
    EXPECT_EQ(nsec(250), 99);
    EXPECT_EQ(ifd(250, 1), 249);
    EXPECT_EQ(jfd(250, 1), 2);
    EXPECT_EQ(ild(250, 99), 53);
    EXPECT_EQ(jld(250, 99), 198);
    for (int nd = 1; nd <= ii + jj; ++nd) {
        if (nd != 250) {
            EXPECT_EQ(nsec(nd), 0);
        }
    }

    // Down to i = 3: the 100th run would begin at (51, 200).
    const auto d = alternating_diagonal(3);
    LogFile log;
    EXPECT_EXIT(
        {
            log.redirect();
            bigrd1(d);
        },
        testing::ExitedWithCode(1), "\\(bigrid\\)");
    EXPECT_EQ(log.text(), "error in bigrid -- msd too small at i,j =   51  200  in diagnonal passing through i,j =  249    2\n");
}

}  // namespace
