// Test fixtures for the routines that read the sea-segment lists of
// mod_plot: the lists are built here from masks, independently of the
// library's own list builders.
#pragma once

#include <functional>
#include <random>

#include "mod_plot.h"
#include "rt/array.h"

namespace sea_lists {

using Mask = std::function<bool(int, int)>;

// Sets the sub-domain size and allocates the lists of every grid.
inline void size(int ii, int jj) {
    using namespace mod_plot;
    mod_plot::ii = ii, mod_plot::jj = jj;
    ii1 = ii - 1, jj1 = jj - 1, ii2 = ii - 2, jj2 = jj - 2;
    for (auto* a : {&isp, &isu, &isv, &isq}) a->alloc(jj);
    for (auto* a : {&jsp, &jsu, &jsv, &jsq}) a->alloc(ii);
    for (auto* a : {&ifp, &ilp, &ifu, &ilu, &ifv, &ilv, &ifq, &ilq}) a->alloc(jj, 99);
    for (auto* a : {&jfp, &jlp, &jfu, &jlu, &jfv, &jlv, &jfq, &jlq}) a->alloc(ii, 99);
    nsec.alloc(ii + jj);
    for (auto* a : {&ifd, &jfd, &ild, &jld}) a->alloc(ii + jj, 99);
}

// Row runs (is, if, il) and column runs (js, jf, jl) of one grid.
inline void runs(const Mask& sea, rt::Array1<int>& is, rt::Array2<int>& ifr, rt::Array2<int>& ilr,
                 rt::Array1<int>& js, rt::Array2<int>& jfr, rt::Array2<int>& jlr) {
    const int ii = mod_plot::ii, jj = mod_plot::jj;
    for (int j = 1; j <= jj; ++j) {
        is(j) = 0;
        for (int i = 1; i <= ii; ++i)
            if (sea(i, j) && (i == 1 || !sea(i - 1, j))) {
                int e = i;
                while (e < ii && sea(e + 1, j)) ++e;
                ++is(j);
                ifr(j, is(j)) = i;
                ilr(j, is(j)) = e;
            }
    }
    for (int i = 1; i <= ii; ++i) {
        js(i) = 0;
        for (int j = 1; j <= jj; ++j)
            if (sea(i, j) && (j == 1 || !sea(i, j - 1))) {
                int e = j;
                while (e < jj && sea(i, e + 1)) ++e;
                ++js(i);
                jfr(i, js(i)) = j;
                jlr(i, js(i)) = e;
            }
    }
}

// p grid from psea; u and v points are sea where both p neighbours are;
// q grid from qsea.
inline void build(const Mask& psea, const Mask& qsea) {
    using namespace mod_plot;
    Mask usea = [psea](int i, int j) { return i > 1 && psea(i - 1, j) && psea(i, j); };
    Mask vsea = [psea](int i, int j) { return j > 1 && psea(i, j - 1) && psea(i, j); };
    runs(psea, isp, ifp, ilp, jsp, jfp, jlp);
    runs(usea, isu, ifu, ilu, jsu, jfu, jlu);
    runs(vsea, isv, ifv, ilv, jsv, jfv, jlv);
    runs(qsea, isq, ifq, ilq, jsq, jfq, jlq);
}

// Diagonal runs: diagonal nd holds i + j = nd + 1, j rising along a run;
// points with sea(i, j) over i = 1..ii1, j = 1..jj1.
inline void diagonals(const Mask& sea) {
    using namespace mod_plot;
    for (int nd = 1; nd <= ii + jj; ++nd) {
        nsec(nd) = 0;
        bool in = false;
        for (int j = 1; j <= jj1; ++j) {
            const int i = nd + 1 - j;
            const bool s = i >= 1 && i <= ii1 && sea(i, j);
            if (s && !in) {
                ++nsec(nd);
                ifd(nd, nsec(nd)) = i;
                jfd(nd, nsec(nd)) = j;
            }
            if (s) {
                ild(nd, nsec(nd)) = i;
                jld(nd, nsec(nd)) = j;
            }
            in = s;
        }
    }
}

// A random sea pattern with a land border of width `border`.
inline rt::Array2<int> random_mask(int ii, int jj, double psea, unsigned seed, int border = 0) {
    rt::Array2<int> m(ii, jj);
    std::mt19937 gen(seed);
    std::bernoulli_distribution b(psea);
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i)
            m(i, j) = (i > border && i <= ii - border && j > border && j <= jj - border && b(gen)) ? 1 : 0;
    return m;
}

}  // namespace sea_lists
