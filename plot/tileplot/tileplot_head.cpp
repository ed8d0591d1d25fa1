// The cell plot's start-up, environment and deck head.
#include "tileplot_units.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "blkin.h"
#include "colors.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "mod_za.h"
#include "records.h"
#include "rt/array.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace tileplot {

using namespace mod_plot;

void start_up(Settings& st) {
    cellplot_build = true;
    mod_xc::xcspmd();
    mod_za::zaiost();
    linepr.lp = 6;
    st.cntrs.alloc(rt::Bounds(-2, 99));
    colors_no(st.cntrs, st.maxpal);
}

// ------------------------------------------------------------ deck head

void read_environment(Settings& st) {
    st.flnm2 = fixed_length(rt::env_value("OVERLAY"), 240);
    const std::string over = trim(st.flnm2);
    if (over == "CONTOUR") {
        st.kover = 1;
        st.lpalet = 0;
    } else if (over == "CONTOUR_NL") {
        st.kover = 1;
        st.lpalet = -9;
    } else {
        st.flnm2 = fixed_length("NONE", 240);
        st.kover = 0;
    }
    rt::fmt_write(6, "(2a)", {"overlay  type: ", trim(st.flnm2)});
    log_flush();
    // The track file is read once, now, and drawn on every frame from what
    // it holds: one that cannot be read stops the run before the first page.
    st.tracks = program_io::read_track_settings();
    if (st.tracks.ltrack) program_io::track_file(st.tracks);
}

namespace {

// Bytes per magnified point held at once: its longitude, latitude, sea
// mask, field value and screen cell.
constexpr std::int64_t magnified_point_bytes = 4 * sizeof(float) + sizeof(int);

// The memory the magnified field may take: half of the machine's memory,
// and no more than the process's address-space and data limits; what sets
// it, for the message.
struct MemoryBound {
    std::int64_t bytes = INT64_MAX;
    const char* what = "";
};

MemoryBound magnified_memory_bound() {
    MemoryBound bound;
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && page > 0) bound = {std::int64_t(pages) / 2 * page, "half of the memory"};
    const rt::MemoryLimit limit = rt::memory_limit();
    const std::int64_t bytes = std::int64_t(std::min<std::uint64_t>(limit.bytes, INT64_MAX));
    if (limit.bytes > 0 && bytes < bound.bytes)
        bound = {bytes, limit.resource == RLIMIT_AS ? "the process's address-space limit, ulimit -v"
                                                    : "the process's data-size limit, ulimit -d"};
    return bound;
}

// A magnified field the memory cannot hold stops the run before anything
// is allocated, naming the bound that applies.
void magnified_memory_check(std::int64_t points, int magnfy) {
    const std::int64_t mib = 1 << 20;
    const std::int64_t need = points * magnified_point_bytes;
    const MemoryBound bound = magnified_memory_bound();
    if (need <= bound.bytes) return;
    rt::text_write(6, "");
    const std::string message =
        rt::fmt_message(6, "(a,i0,a,i0,a,i0,a,a,a,i0)",
                        {"error - the magnified sub-domain of ", points, " points needs ", (need + mib - 1) / mib,
                         " MiB, more than the ", bound.bytes / mib, " MiB it may take (", bound.what, "); magnfy = ",
                         magnfy});
    rt::text_write(6, "");
    log_flush();
    rt::stop(message);
}

constexpr std::string_view fmt_lon = "(\"blkinr: \",a6,\" =\",f12.3,\" degE\")";
constexpr std::string_view fmt_lat = "(\"blkinr: \",a6,\" =\",f12.3,\" degN\")";
constexpr std::string_view fmt_deg = "(\"blkinr: \",a6,\" =\",f12.3,\" deg\")";
constexpr std::string_view fmt_plain = "(\"blkinr: \",a6,\" =\",f12.3)";

}  // namespace

void deck_head(Settings& st) {
    st.flnm = fixed_length(read_plain_line("input file name"), 240);
    rt::fmt_write(6, "(2a)", {"input    file: ", trim(st.flnm)});
    log_flush();
    if (st.kover == 1) {
        st.flnm2 = fixed_length(read_plain_line("overlay file name"), 240);
        rt::fmt_write(6, "(2a)", {"overlay  file: ", trim(st.flnm2)});
        log_flush();
        if (st.flnm == st.flnm2) fail({"error - flnm == flnm2 not allowed"});
    }
    st.region = fixed_length(read_plain_line("region name"), 8);
    rt::fmt_write(6, "(2a)", {"       region: ", st.region});
    log_flush();
    st.proj = fixed_length(read_plain_line("projection code"), 2);
    rt::fmt_write(6, "(2a)", {"         proj: ", st.proj});
    log_flush();
    blkinr(st.cenlon, "cenlon", fmt_lon);
    blkinr(st.cenlat, "cenlat", fmt_lat);
    blkinr(st.rotmap, "rotmap", fmt_deg);
    st.jlts = fixed_length(read_plain_line("limits code"), 2);
    rt::fmt_write(6, "(2a)", {"         jlts: ", st.jlts});
    log_flush();
    blkinr(st.plm1[0], "plm1  ", fmt_plain);
    blkinr(st.plm2[0], "plm2  ", fmt_plain);
    blkinr(st.plm3[0], "plm3  ", fmt_plain);
    blkinr(st.plm4[0], "plm4  ", fmt_plain);

    blkini(st.iicell, "iicell");
    blkini(st.jjcell, "jjcell");
    if (st.iicell < 1 || st.iicell > max_cells || st.jjcell < 1 || st.jjcell > max_cells)
        fail({"error - iicell and jjcell must be 1 to", max_cells, ", iicell,jjcell =", st.iicell, st.jjcell});

    // The three head shapes: lalogr at once (whole grid, no magnification),
    // magnfy then lalogr (whole grid), or magnfy and the sub-domain.
    int value = 0, which = 0, idmp = 0, jdmp = 0;
    bool whole = true;
    blkini2(value, which, "magnfy", "lalogr");
    if (which == 2) {
        st.lalogr = value;
        st.magnfy = 1;
    } else {
        st.magnfy = value;
        blkini2(value, which, "iorign", "lalogr");
        if (which == 2) {
            st.lalogr = value;
        } else {
            whole = false;
            iorign = value;
            blkini(jorign, "jorign");
            blkini(idmp, "idmp  ");
            blkini(jdmp, "jdmp  ");
            blkini(st.lalogr, "lalogr");
        }
    }
    if (whole) {
        iorign = jorign = 1;
        ii = mod_xc::idm;
        jj = mod_xc::jdm;
    } else {
        if (idmp < 0 || jdmp < 0) fail({"error - idmp and jdmp must not be negative, idmp,jdmp =", idmp, jdmp});
        ii = idmp == 0 ? mod_xc::idm : idmp;
        jj = jdmp == 0 ? mod_xc::jdm : jdmp;
    }
    if (st.magnfy < 1) fail({"error - magnfy must be at least 1, magnfy =", st.magnfy});
    if (iorign < 1 || jorign < 1) fail({"error - [ij]orign must be positive"});
    // One extra column and row: the periodic wrap and the top-edge fold
    // supply them for the whole grid.
    const std::int64_t ni = std::int64_t(ii) + 1, nj = std::int64_t(jj) + 1;
    if (mod_xc::jdm > 6 && jorign + nj - 1 > 2 * std::int64_t(mod_xc::jdm) - 2)
        fail({"error - the sub-domain reaches beyond the top-edge fold, jorign+jj-1 =", jorign + nj - 1});
    // The magnified grid is indexed with 32-bit integers: each factor is
    // checked before the product is formed.
    const std::int64_t nim = (ni - 1) * st.magnfy + 1, njm = (nj - 1) * st.magnfy + 1;
    if (ni > INT32_MAX || nj > INT32_MAX || nim > INT32_MAX || njm > INT32_MAX || nim * njm > INT32_MAX)
        fail({"error - the magnified sub-domain is too large, (ii-1)*magnfy+1,(jj-1)*magnfy+1 =", nim, njm});
    magnified_memory_check(nim * njm, st.magnfy);
    ii = static_cast<int>(ni);
    jj = static_cast<int>(nj);
    st.iimag = static_cast<int>(nim);
    st.jjmag = static_cast<int>(njm);

    blkinr(st.lablon, "lablon", fmt_lon);
    blkinr(st.lablat, "lablat", fmt_lat);
    blkini(st.locbar, "locbar");
    if (st.locbar != 0 && st.locbar != 10 && st.locbar != 20)
        fail({"error - unknown locbar =", st.locbar, " (0 none, 10 right, 20 below)"});
    blkini(st.kpalet, "kpalet");
    perframe.nperfr = 1;
    perframe.locbar = st.locbar;
    if (st.kpalet < 2 || st.kpalet > st.maxpal) fail({"error - illegal kpalet"});
    if (st.kpalet == 20) palette_file_check();
    if (st.cntrs(st.kpalet) < 1.0f)
        fail({"error - palette", st.kpalet, " has no colours (PALETTE unset, blank or an empty file)"});
}

}  // namespace tileplot
