/*
 * Sizes the shared plot arrays from the counts held in mod_plot, so ii, jj, and for the full set
 * kk and ntracr, must be set before a call. plot_alloc serves the archive programs,
 * plot_alloc_field a single-field program with far fewer arrays, and both refresh the derived
 * limits first. plot_init_celloverlay comes later, once plon and plat hold their values. Arrays
 * shared by both sets, such as depths, make a second allocation end the run.
 */
#include "mod_plot.h"

#include <algorithm>

#include "rt/stop.h"
#include "rt/units.h"

namespace mod_plot {

namespace {

// An allocation of an array that is already allocated ends the run.
template <class A, class... B>
void allocate(A& a, const char* name, B... b) {
    // Nothing is freed or resized here, so existing contents are never silently lost.
    if (a.allocated()) {
        const std::string message = std::string("error in plot_alloc - array already allocated: ") + name;
        rt::text_write(6, message);
        rt::stop(message);
    }
    a.alloc(b...);
}

// Turns a negative count into 0, so the bounds become 1..0.
int nonneg(int n) { return std::max(n, 0); }

void set_minus() {
    ii1 = ii - 1;
    ii2 = ii - 2;
    jj1 = jj - 1;
    jj2 = jj - 2;
}

}  // namespace

// #a passes the array's own name to the error message; the loops below pass a group label instead.
#define ALLOC(a, ...) allocate(a, #a, __VA_ARGS__)

void plot_alloc() {
    // A zero kk leaves kkmax as the caller set it.
    if (kk != 0) kkmax = kk;
    set_minus();
    // With kk = 10 the layer fields get 20 slots, dp 10 and p 11.
    const int ni = nonneg(ii), nj = nonneg(jj), k2 = nonneg(2 * kkmax), k1 = nonneg(kkmax);
    const rt::Bounds bi(1, ni), bj(1, nj);
    if (ntracr > 0) ALLOC(trcr, bi, bj, rt::Bounds(1, k2), rt::Bounds(1, ntracr));
    for (auto* a : {&u, &v, &ke, &temp, &saln, &th3d}) allocate(*a, "layer field", bi, bj, rt::Bounds(1, k2));
    for (auto* a : {&dp}) allocate(*a, "dp", bi, bj, rt::Bounds(1, k1));
    ALLOC(p, bi, bj, rt::Bounds(1, k1 + 1));
    for (auto* a : {&ubaro, &vbaro, &kebaro, &montg, &srfht, &steric, &dpbl, &dpmixl, &tmix,
                    &smix, &thmix, &umix, &vmix, &kemix})
        allocate(*a, "2-d field", bi, bj);
    ALLOC(depths, rt::Bounds(0, ni), rt::Bounds(0, nj));
    for (auto* a : {&coast, &plon, &plat, &qlon, &qlat, &ulon, &ulat, &vlon, &vlat, &surflx, &salflx, &ttrend,
                    &strend, &emnp, &covice, &thkice, &temice, &scux, &scvx, &scpx, &scuy, &scvy, &scpy})
        allocate(*a, "2-d field", bi, bj);
    for (auto* a : {&ip, &iq, &iu, &iv}) allocate(*a, "sea mask", bi, bj);
    for (auto* a : {&ifp, &ilp, &ifq, &ilq, &ifu, &ilu, &ifv, &ilv}) allocate(*a, "row list", bj, rt::Bounds(1, 99));
    for (auto* a : {&jfp, &jlp, &jfq, &jlq, &jfu, &jlu, &jfv, &jlv})
        allocate(*a, "column list", bi, rt::Bounds(1, 99));
    // A grid of ni by nj points has ni+nj-1 diagonals, so ni+nj entries hold them.
    for (auto* a : {&ifd, &ild, &jfd, &jld}) allocate(*a, "diagonal list", rt::Bounds(1, ni + nj), rt::Bounds(1, 99));
    ALLOC(theta, rt::Bounds(1, k1));
    for (auto* a : {&isp, &isq, &isu, &isv}) allocate(*a, "row count", bj);
    for (auto* a : {&jsp, &jsq, &jsu, &jsv}) allocate(*a, "column count", bi);
    ALLOC(nsec, rt::Bounds(1, ni + nj));
}

void plot_alloc_field() {
    set_minus();
    const int ni = nonneg(ii), nj = nonneg(jj);
    const rt::Bounds bi(1, ni), bj(1, nj);
    ALLOC(depths, rt::Bounds(0, ni), rt::Bounds(0, nj));
    for (auto* a : {&coast, &plon, &plat, &field}) allocate(*a, "2-d field", bi, bj);
    ALLOC(ip, bi, bj);
}

void plot_init_celloverlay(MapTransform maptrn) {
    ALLOC(xtrn, ii, jj);
    ALLOC(ytrn, ii, jj);
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) maptrn(plat(i, j), plon(i, j), &xtrn(i, j), &ytrn(i, j));
}

}  // namespace mod_plot
