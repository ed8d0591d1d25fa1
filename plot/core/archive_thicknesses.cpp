// The layer thicknesses of an archive plot run in metres and the interfaces
// summed down through them: the bottom's with the bathymetry check, the
// others when a reader first needs them.
#include "archive_maps.h"

#include <algorithm>
#include <cstddef>

#include "archive_core.h"
#include "mod_plot.h"
#include "rt/array.h"
#include "rt/fortran.h"

namespace core {

using namespace mod_plot;
using rt::flag;

namespace {

// A plane of thicknesses (ii by jj) in metres in place, the flag on land
// (in_metres); with bottom, the bottom interface summed down through them
// (interface_below). Row by row, as selects, so that the rows run
// as vectors.
void plane_in_metres(float* plane, float* bottom_plane) {
    for (int j = 1; j <= jj; ++j) {
        float* __restrict d = plane + std::size_t(j - 1) * std::size_t(ii);
        const float* __restrict depth = depths.ptr(1, j);
        for (int i = 0; i < ii; ++i) d[i] = depth[i] > 0.0f ? in_metres(d[i]) : flag;
        if (!bottom_plane) continue;
        float* __restrict bottom = bottom_plane + std::size_t(j - 1) * std::size_t(ii);
        for (int i = 0; i < ii; ++i) {
            const float below = interface_below(bottom[i], d[i]);
            bottom[i] = depth[i] > 0.0f ? below : flag;
        }
    }
}

bool thickness_held(const Run& run, int k) { return run.reader.thickness_held && run.reader.thickness_held(k); }

}  // namespace

void check_and_sum_thicknesses(Run& run, int& ibads, int& ibadl) {
    const int kb = run.kkin + 1;
    prefault_field(p.ptr(1, 1, kb));
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) p(i, j, kb) = p(i, j, 1);
    Array2<float> scratch;
    Mismatches count;
    for (int k = 1; k <= run.kkin; ++k) {
        float* plane = dp.ptr(1, 1, k);
        if (thickness_held(run, k)) {
            if (!scratch.allocated()) scratch.alloc(ii, jj);
            plane = scratch.data();
            run.reader.read_thickness(k, plane);
        }
        mismatch_layer(run, count, k, plane);
        plane_in_metres(plane, p.ptr(1, 1, kb));
    }
    count_mismatches(run, ibads, ibadl, count);
}

void thicknesses_down_to(Run& run, int k) {
    for (int m = 1; m <= k; ++m)
        if (thickness_held(run, m)) {
            run.reader.read_thickness(m, nullptr);
            plane_in_metres(dp.ptr(1, 1, m), nullptr);
        }
    for (int m = run.interfaces_done + 1; m <= std::min(k, run.kkin - 1); ++m) {
        prefault_field(p.ptr(1, 1, m + 1));
        for (int j = 1; j <= jj; ++j) {
            const float* __restrict above = p.ptr(1, j, m);
            const float* __restrict d = dp.ptr(1, j, m);
            const float* __restrict depth = depths.ptr(1, j);
            float* __restrict below = p.ptr(1, j, m + 1);
            for (int i = 0; i < ii; ++i) {
                const float sum = interface_below(above[i], d[i]);
                below[i] = depth[i] > 0.0f ? sum : flag;
            }
        }
    }
    run.interfaces_done = std::max(run.interfaces_done, std::min(k, run.kkin - 1));
}

}  // namespace core
