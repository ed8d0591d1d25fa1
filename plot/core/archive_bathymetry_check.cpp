// The bathymetry check of an archive plot run: sea points where the archive
// is land and land points with data, the data-void warnings, the report.
#include "archive_maps.h"

#include <cstddef>
#include <cstdint>

#include "archive_core.h"
#include "mod_plot.h"
#include "rt/array.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/freefmt.h"
#include "rt/units.h"

namespace core {

using namespace mod_plot;

constexpr float void_half = rt::spval_half;  // values above 2^99 are void

namespace {

// The data-void warning of a record (layer k, 0 for none): the number of
// sea points where it holds the void, which the maps take as no value.
// Nothing is written for a count of 0.
void void_warning(const char* record, int k, int count) {
    if (count == 0) return;
    if (k == 0)
        rt::fmt_write(6, "(3a,i6,a)",
                      {"warning - record ", record, " holds the data void at", count, " of its sea points: no value there"});
    else
        rt::fmt_write(6, "(3a,i3,a,i6,a)", {"warning - record ", record, " of layer", k, " holds the data void at", count,
                                            " of its sea points: no value there"});
    log_flush();
}

void start_count(const Run& run, Mismatches& c) {
    if (c.water.allocated()) return;
    c.water.alloc(ii, jj);
    c.voids.assign(std::size_t(run.kkin) + 1, 0);
    c.under_void_height.assign(std::size_t(run.kkin) + 1, {});
}

}  // namespace

void mismatch_layer(const Run& run, Mismatches& c, int k, const float* thickness) {
    start_count(run, c);
    const rt::View2<const float> d(thickness, ii, jj);
    Array2<std::uint8_t>& water = c.water;
    for (int j = 1; j <= jj; ++j) {
        // Row pointers: a byte store could alias the arrays' own bounds.
        std::uint8_t* __restrict wrow = &water(1, j);
        const float* __restrict drow = &d(1, j);
        const int n_i = ii;
        std::uint8_t any_void = 0;  // of the type of the water flags, so that the loop runs as vectors
        for (int n = 0; n < n_i; ++n) {
            wrow[n] |= (drow[n] > 0.0f) & (drow[n] < void_half);
            any_void |= drow[n] > void_half;
        }
        if (!any_void) continue;
        for (int i = 1; i <= ii; ++i)
            if (d(i, j) > void_half && ip(i, j) == 1) {  // rare
                if (srfht(i, j) > void_half) c.under_void_height[k].push_back({i, j});
                else ++c.voids[k];
            }
    }
}

void count_mismatches(const Run& run, int& ibads, int& ibadl, Mismatches& c) {
    start_count(run, c);
    Array2<std::uint8_t>& water = c.water;
    ibads = ibadl = 0;
    int nvoid = 0;
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            if (ip(i, j) == 1) {
                // Land in the archive (no height, no water) is a mismatch;
                // a height missing over water, or where the archive holds
                // nothing, is a data void.
                const bool unheld = run.unheld.allocated() && run.unheld(i, j);
                if (srfht(i, j) > void_half) ++(water(i, j) || unheld ? nvoid : ibads);
            } else if (srfht(i, j) < void_half) {
                ++ibadl;
            }
        }
    void_warning("srfhgt", 0, nvoid);
    for (int k = 1; k <= run.kkin; ++k) {
        for (const auto& [i, j] : c.under_void_height[k]) c.voids[k] += water(i, j);
        void_warning("thknss", k, c.voids[k]);
    }
}

std::string mismatch_lines(const char* head, int ibads, int ibadl) {
    rt::text_write(6, "");
    std::string message = rt::free_message(6, {head});
    rt::free_write(6, {"number of topo sea  mismatches = ", ibads});
    rt::free_write(6, {"number of topo land mismatches = ", ibadl});
    rt::text_write(6, "");
    log_flush();
    return message;
}

}  // namespace core
