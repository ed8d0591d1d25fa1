#include "getdepth.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <string>

#include "extrct.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "mod_za.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/freefmt.h"
#include "rt/fortran.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace {

constexpr int iunit = 9;  // text unit and array I/O unit of this reader

using Extract = void (*)(const float*, int, int, int, int, float*, int, int);

std::string read_line(const std::string& file, int unit = iunit) {
    std::string line;
    if (!rt::text_read(unit, line)) rt::io_error("end of file in " + file);
    return line;
}

// Minimum and maximum from a header line: read free-format after its first
// "=", or from the start of the line when it has none.
void header_range(const std::string& cline, const std::string& file, float& hminb, float& hmaxb) {
    const auto eq = cline.find('=');
    const std::string_view rest = eq == std::string::npos ? std::string_view(cline)
                                                          : std::string_view(cline).substr(eq + 1);
    std::string why;
    if (rt::free_parse(rest, {&hminb, &hmaxb}, &why) != rt::FreeStatus::ok)
        rt::io_error("bad minimum/maximum in " + file + ": " + why);
}

// The record against its header line, within 1e-4 relative to the header's
// values. A NaN on either side (a NaN in the record makes its range NaN)
// fails like any other mismatch.
void check_range(const rt::Array2<float>& work, float hmina, float hmaxa, float hminb, float hmaxb) {
    for (const float x : work)
        if (std::isnan(x)) {
            hmina = hmaxa = std::nanf("");
            break;
        }
    const bool ok = std::fabs(hmina - hminb) <= 1.0e-4f * std::fabs(hminb) &&
                    std::fabs(hmaxa - hmaxb) <= 1.0e-4f * std::fabs(hmaxb);
    if (ok) return;
    const int lp = linepr.lp;
    rt::fmt_stop(lp, "(/ a / a,1p,3e14.6 / a,1p,3e14.6 /)",
                 {"error - .a and .b files not consistent:", ".a,.b min = ", hmina, hminb, hmina - hminb,
                  ".a,.b max = ", hmaxa, hmaxb, hmaxa - hmaxb});
}

// Cuts the window at (io, jo) of size w by h out of work into
// target(i0.., j0..), whatever the target's leading dimension.
void cut(Extract extract, const rt::Array2<float>& work, int io, int jo, rt::Array2<float>& target, int i0,
         int j0, int w, int h) {
    if (w <= 0 || h <= 0) return;
    rt::Array2<float> win(w, h);
    extract(work.data(), mod_xc::idm, mod_xc::jdm, io, jo, win.data(), w, h);
    for (int j = 1; j <= h; ++j)
        for (int i = 1; i <= w; ++i) target(i0 + i - 1, j0 + j - 1) = win(i, j);
}

// Each row continues from its left neighbour, the first point of a row
// from the first point of the row below.
void continuous_longitudes(rt::Array2<float>& plon) {
    for (int j = 1; j <= mod_plot::jj; ++j)
        for (int i = 1; i <= mod_plot::ii; ++i) {
            if (i == 1 && j == 1) continue;
            const float ref = i > 1 ? plon(i - 1, j) : plon(1, j - 1);
            float x = plon(i, j);
            for (int pass = 0; pass < 2; ++pass) {
                if (x - ref > 180.0f)
                    x -= 360.0f;
                else if (x - ref < -180.0f)
                    x += 360.0f;
            }
            plon(i, j) = x;
        }
}

void depth_halo(const rt::Array2<float>& work) {
    using namespace mod_plot;
    const int io = iorign, jo = jorign;
    rt::Array2<float>& d = depths;
    if (io > 1 && jo > 1) {
        cut(extrct_p, work, io - 1, jo - 1, d, 0, 0, ii + 1, jj + 1);
    } else if (io > 1) {
        cut(extrct_p, work, io - 1, 1, d, 0, 1, ii + 1, jj);
        for (int i = 0; i <= ii; ++i) d(i, 0) = 0.0f;
    } else if (jo > 1) {
        cut(extrct_p, work, 1, jo, d, 1, 1, ii, jj);
        cut(extrct_p, work, 1, jo - 1, d, 1, 0, ii, 1);
        for (int j = 0; j <= jj; ++j) d(0, j) = ii == mod_xc::idm ? d(ii, j) : 0.0f;
    } else {
        cut(extrct_p, work, io, jo, d, 1, 1, ii, jj);
        for (int j = 1; j <= jj; ++j) d(0, j) = ii == mod_xc::idm ? d(ii, j) : 0.0f;
        for (int i = 0; i <= ii; ++i) d(i, 0) = 0.0f;
    }
}

}  // namespace

void getdepth(rt::Array2<float>& work) {
    using namespace mod_plot;
    const int lp = linepr.lp;

    if (iorign < 1 || jorign < 1) {
        rt::free_stop(lp, {"error in getdepth - sub-domain origin below 1: iorign,jorign =", iorign, jorign});
    }

    // Bathymetry header: five preamble lines, then the min/max line.
    const std::string base(rt::trim_right(dpthfil));
    const std::string fileb = base + ".b";
    if (!rt::text_open(iunit, fileb, rt::TextMode::read)) rt::open_error(fileb);
    std::string preambl[5];
    for (auto& line : preambl) line = rt::fixed_length(read_line(fileb), 79);
    for (const auto& line : preambl) rt::fmt_write(lp, "(a79)", {line});
    std::string cline = rt::fixed_length(read_line(fileb), 80);
    rt::fmt_write(lp, "(a)", {rt::trim_right(cline)});
    rt::text_flush(lp);
    float hminb = 0.0f, hmaxb = 0.0f, hmina = 0.0f, hmaxa = 0.0f;
    header_range(cline, fileb, hminb, hmaxb);
    rt::text_close(iunit);

    // Bathymetry record; a void there is land.
    mod_za::zaiopf(base + ".a", "old", iunit);
    mod_za::zaiord(work, ip, false, hmina, hmaxa, iunit);
    mod_za::zaiocl(iunit);
    check_range(work, hmina, hmaxa, hminb, hmaxb);
    for (float& x : work)
        if (x > rt::spval_half) x = 0.0f;

    depth_halo(work);
    const std::string name8 = preambl[0].substr(0, 8);
    rt::fmt_write(lp, "('read ',a,' into ',a)", {name8, "depths  "});
    rt::text_flush(lp);

    // Land mask: the file's values, or, where there is no such file (nor a
    // file a link names), the bathymetry's sea/land pattern. A mask that is
    // there but cannot be opened (a link into a loop, a folder) goes to the
    // open, which stops naming it and why.
    struct stat mask_stat;
    if (::stat("regional.mask.a", &mask_stat) != 0 && errno == ENOENT) {
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i) coast(i, j) = depths(i, j) > 0.0f ? 1.0f : 0.0f;
        rt::fmt_write(lp, "('mask ',a,' into ',a)", {name8, "coast   "});
    } else {
        mod_za::zaiopf("regional.mask.a", "old", iunit);
        mod_za::zaiord(work, ip, false, hmina, hmaxa, iunit);
        mod_za::zaiocl(iunit);
        extrct_p(work.data(), mod_xc::idm, mod_xc::jdm, iorign, jorign, coast.data(), ii, jj);
        for (int j = 1; j <= jj; ++j)
            for (int i = 1; i <= ii; ++i)
                if (depths(i, j) > 0.0f) coast(i, j) = 1.0f;
        rt::fmt_write(lp, "('read ',a,' into ',a)", {"land/sea", "coast   "});
    }
    rt::text_flush(lp);

    // Grid records, as far as the caller allocated their arrays: the header
    // lines from where xcspmd left regional.grid.b (after idm and jdm; the
    // file is opened anew only where it is not open there).
    const std::string gridb = "regional.grid.b";
    constexpr int gunit = mod_xc::grid_b_unit;
    int head = 2;
    if (!rt::text_is_open(gunit)) {
        if (!rt::text_open(gunit, gridb, rt::TextMode::read)) rt::open_error(gridb);
        head = 0;
    }
    mod_za::zaiopf("regional.grid.a", "old", iunit);
    for (int l = head; l < 3; ++l) read_line(gridb, gunit);

    auto read_record = [&](Extract extract, rt::Array2<float>& target, bool spacing = false) {
        cline = rt::fixed_length(read_line(gridb, gunit), 80);
        rt::fmt_write(lp, "(a)", {rt::trim_right(cline)});
        rt::text_flush(lp);
        header_range(cline, gridb, hminb, hmaxb);
        mod_za::zaiord(work, ip, false, hmina, hmaxa, iunit);
        check_range(work, hmina, hmaxa, hminb, hmaxb);
        // A zero or negative grid spacing makes every derived field that
        // divides by it infinite.
        if (spacing && !(hmina > 0.0f)) {
            const std::string what(rt::trim_right(cline.substr(0, cline.find(':'))));
            rt::fmt_stop(lp, "(/ a,a,a,1pe14.6 /)",
                         {"error in getdepth - grid spacing ", what, " not positive in " + gridb + ": min =", hmina});
        }
        extract(work.data(), mod_xc::idm, mod_xc::jdm, iorign, jorign, target.data(), ii, jj);
    };
    auto skip_record = [&]() {
        cline = rt::fixed_length(read_line(gridb, gunit), 80);
        mod_za::zaiosk(iunit);
    };

    const bool full = qlon.allocated();
    const bool shortset = !full && scpx.allocated();
    read_record(extrct_p, plon);
    continuous_longitudes(plon);
    read_record(extrct_p, plat);
    if (full) {
        read_record(extrct_q, qlon);
        read_record(extrct_q, qlat);
        read_record(extrct_us, ulon);
        read_record(extrct_us, ulat);
        read_record(extrct_vs, vlon);
        read_record(extrct_vs, vlat);
        skip_record();  // pang
        read_record(extrct_p, scpx, true);
        read_record(extrct_p, scpy, true);
        skip_record();
        skip_record();
        read_record(extrct_us, scux, true);
        read_record(extrct_us, scuy, true);
        read_record(extrct_vs, scvx, true);
        read_record(extrct_vs, scvy, true);
    } else if (shortset) {
        for (int l = 3; l <= 8; ++l) skip_record();
        if (pang.allocated())
            read_record(extrct_p, pang);
        else
            skip_record();
        read_record(extrct_p, scpx, true);
        read_record(extrct_p, scpy, true);
    }
    rt::text_close(gunit);
    mod_za::zaiocl(iunit);
}
