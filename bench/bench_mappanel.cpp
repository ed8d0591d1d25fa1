// One full map panel of a 1500 by 1100 field into a metafile: colour fill
// with palette 2, land, coastline and grid (border), colour bar. Prints the
// wall time and its split between NCAR Graphics' own calls and the
// system's code.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bord.h"
#include "colors.h"
#include "contur.h"
#include "fram.h"
#include "horplt.h"
#include "mod_plot.h"
#include "ncar.h"
#include "rt/fortran.h"
#include "rt/stop.h"

int main() {
    const int ii = 1500, jj = 1100;
    using namespace mod_plot;
    mod_plot::ii = ii;
    mod_plot::jj = jj;
    ii1 = ii - 1;
    jj1 = jj - 1;
    plon.alloc(ii, jj);
    plat.alloc(ii, jj);
    coast.alloc(ii, jj);
    // Unlike the other fields, depths starts at index 0 in both directions, so the loops that fill
    // it do too.
    depths.alloc(rt::Bounds(0, ii), rt::Bounds(0, jj));
    std::vector<float> a(std::size_t(ii) * jj);
    for (int j = 0; j <= jj; ++j)
        for (int i = 0; i <= ii; ++i) {
            const float x = float(i) / ii, y = float(j) / jj;
            // Continents and islands from a smooth pattern.
            const float h = std::sin(9 * x) * std::cos(7 * y) + 0.4f * std::sin(31 * x + 17 * y);
            // Land is depth 0, where h reaches 0.8; h = 0.3 gives 4000 * 0.5 = 2000.
            depths(i, j) = h > 0.8f ? 0.0f : 4000.0f * (0.8f - h);
        }
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            plon(i, j) = -100.0f + 0.08f * float(i - 1);
            plat(i, j) = -10.0f + 0.06f * float(j - 1);
            coast(i, j) = depths(i, j) > 0 ? 1.0f : 0.0f;
            // The vector counts from 0 with i running fastest: point (1, 2) lands at index 1500.
            // Land points get rt::flag in place of a value.
            a[(i - 1) + std::size_t(j - 1) * ii] =
                depths(i, j) > 0 ? 20.0f + 8.0f * std::sin(float(i) / 70) * std::cos(float(j) / 50) : rt::flag;
        }

    // Set before the workstation is opened, so that the metafile goes to the path removed at the
    // end.
    setenv("NCARG_GKS_OUTPUT", "/tmp/bench_mappanel.cgm", 1);
    ncar::gopks(6, 0);
    ncar::gopwk(1, 2, 1);
    ncar::gacwk(1);
    rt::set_graphics_closer(ncar::close_graphics_guarded);
    colors(0, 2);
    perframe = Perframe{1, 20};

    // Both clocks start after the workstation and colours are set up, which keeps that cost out of
    // the figures.
    ncar::timing_start();
    const auto t0 = std::chrono::steady_clock::now();
    const float qq = contur_colors(a.data(), ii, ii1, jj1, 64);
    // The middle of the range, rounded to a multiple of qq: 12 to 28 with qq = 0.25 gives nint(80)
    // * 0.25 = 20, and the plot then spans 20 - 8 to 20 + 8.
    const float c = float(rt::nint((conrng.amn + conrng.amx) * 0.5f / qq)) * qq;
    int nquad = 0, ncount = 0;
    FrameRecord frame;
    horplt(a.data(), plon.data(), plat.data(), ii, jj, ii1, jj1, c - 32 * qq, c + 32 * qq, qq, 0, "bench", 0.0f,
           nquad, true, 10, 10, 2, frame);
    // The frame advance is part of the timed work.
    fram(ncount);
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double ncar = ncar::timing_ncar_seconds();
    std::printf("map panel %dx%d: total %.3f s, NCAR Graphics %.3f s, system %.3f s (%.1f%%)\n", ii, jj, total,
                ncar, total - ncar, 100.0 * (total - ncar) / total);
    std::fflush(stdout);
    // Graphics must be closed before the metafile is removed, since closing may still write to it.
    rt::close_graphics();
    std::remove("/tmp/bench_mappanel.cgm");
    return 0;
}
