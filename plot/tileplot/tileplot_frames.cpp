// The cell plot's frames: the record files, each frame's deck lines and
// records, the contour overlay and the end of the run.
#include "tileplot_units.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "blkin.h"
#include "byte_order.h"
#include "conrec.h"
#include "contur.h"
#include "cpmpxy_cell.h"
#include "extrct.h"
#include "fram.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "mod_za.h"
#include "ncar.h"
#include "records.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"
#include "tracks.h"

namespace tileplot {

using namespace mod_plot;

namespace {

void maptrn_c(float lat, float lon, float* x, float* y) { ncar::maptrn(lat, lon, *x, *y); }

const std::string fmt_frame_r = "(\"blkinr: \",a6,\" =\",1pe12.3)";

// A record number of an array I/O unit: positive names a record, negative
// ends the run; 0 names nothing, and a number past the end of the file
// stops at once (before the frame is begun).
int read_record_number(const Settings& st, std::string_view name, int unit) {
    int n = 0;
    blkini(n, name);
    if (n == 0)
        fail({"error - " + trim(name) + " = 0: records are numbered from 1 (a negative number ends the run)"});
    const std::int64_t nrecs = mod_za::zaiocn(unit);
    if (nrecs >= 0 && n > nrecs)
        fail({"error - " + trim(name) + " = " + std::to_string(n) + " is past the end of " +
              trim(unit == in_unit ? st.flnm : st.flnm2) + ", which holds " + std::to_string(nrecs) + " records"});
    return n;
}

// The sea points of field that hold a NaN and those that hold an infinity.
std::pair<int, int> not_finite_at_sea() {
    int nans = 0, infinities = 0;
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i)
            if (ip(i, j) == 1) {
                nans += std::isnan(field(i, j)) ? 1 : 0;
                infinities += std::isinf(field(i, j)) ? 1 : 0;
            }
    return {nans, infinities};
}

// Record nrec of an array I/O unit into field: forward from the last
// record read, or from the start again. A record written in the other byte
// order, or one holding a NaN or an infinity at a sea point, is refused,
// naming its file, before its values reach a picture.
void read_record(const Settings& st, Cells& c, int unit, int nrec, int& nold) {
    if (nrec <= nold) {
        mod_za::zaiorw(unit);
        nold = 0;
    }
    for (int k = nold + 1; k < nrec; ++k) mod_za::zaiosk(unit);
    float hmin = 0, hmax = 0;
    mod_za::zaiord(c.work.data(), nullptr, false, hmin, hmax, unit);
    extrct_p(c.work.data(), mod_xc::idm, mod_xc::jdm, iorign, jorign, field.data(), ii, jj);
    nold = nrec;
    const std::string record = std::string(unit == in_unit ? "input" : "overlay") + " file " +
                               trim(unit == in_unit ? st.flnm : st.flnm2) + " record " + std::to_string(nrec);
    if (byte_order::in_other_byte_order(field, ip, ii, jj, byte_order::plain_value))
        fail({"error - " + record +
                   " is in the other byte order: its sea values are field values only with the bytes of each"
                   " reversed"});
    const auto [nans, infinities] = not_finite_at_sea();
    if (nans + infinities > 0)
        fail({"error - " + record + " holds values that are not finite numbers at " +
                   std::to_string(nans + infinities) + " of its sea points (" + std::to_string(nans) + " NaN, " +
                   std::to_string(infinities) + " infinite)"});
}

void mismatch_warning(int ibads, int ibadl) {
    if (ibads == 0) return;
    rt::text_write(6, "");
    rt::free_write(6, {"warning - wrong bathymetry for this field"});
    rt::free_write(6, {"number of topo sea  mismatches = ", ibads});
    rt::free_write(6, {"number of topo land mismatches = ", ibadl});
    rt::text_write(6, "");
    log_flush();
}

// Land and missing sea values become the data void; sea values are scaled
// (a value the scaling takes beyond a real is missing too).
void mark_field(float qscale) {
    int ibads = 0, ibadl = 0;
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            float& v = field(i, j);
            if (ip(i, j) == 1) {
                if (v >= rt::spval_half) {
                    v = rt::spval;
                    ++ibads;
                } else {
                    v *= qscale;
                    if (!std::isfinite(v)) {
                        v = rt::spval;
                        ++ibads;
                    }
                }
            } else {
                if (v < rt::spval_half) ++ibadl;
                v = rt::spval;
            }
        }
    mismatch_warning(ibads, ibadl);
}

}  // namespace

void open_files(const Settings& st) {
    mod_za::zaiopf(trim(st.flnm), "old", in_unit);
    if (st.kover == 1) {
        mod_za::zaiopf(trim(st.flnm2), "old", over_unit);
        plot_init_celloverlay(maptrn_c);
    }
}

namespace {

// The contour overlay of record nrec2 of the overlay file.
void draw_overlay(const Settings& st, Cells& c, int nrec2, int& nold2) {
    read_record(st, c, over_unit, nrec2, nold2);
    float qqin = 0;
    blkinr(qqin, "qq2   ", fmt_frame_r);
    int ibads = 0, ibadl = 0;
    for (int j = 1; j <= jj; ++j)
        for (int i = 1; i <= ii; ++i) {
            float& v = field(i, j);
            if (ip(i, j) == 1) {
                if (v > rt::spval_half) {
                    v = rt::flag;
                    ++ibads;
                }
            } else {
                if (v < rt::spval_half) ++ibadl;
                v = rt::flag;
            }
        }
    mismatch_warning(ibads, ibadl);
    float qq = contur(field.data(), ii, ii1, jj1, qqin);
    if (qqin != 0.0f) qq = qqin;
    rt::free_write(6, {"overlay = ", conrng.amn, conrng.amx, qq});
    const int imap = ncar::cpgeti("MAP - MAPPING FUNCTION");
    // The mapping gives points off the map the out-of-range value: the
    // lines end at the map's edge.
    const float orv = ncar::cpgetr("ORV - OUT-OF-RANGE VALUE");
    ncar::cpseti("MAP - MAPPING FUNCTION", 4);
    ncar::cpsetr("ORV - OUT-OF-RANGE VALUE", out_of_range);
    const int pic = ncar::cpgeti("PIC - POINT INTERPOLATION FLAG FOR CONTOURS");
    ncar::cpseti("PIC - POINT INTERPOLATION FLAG FOR CONTOURS", -16);
    conrec(field.data(), ii, ii1, jj1, 0.0f, 0.0f, qq, 1, -1, 0, st.lpalet);
    ncar::cpseti("PIC - POINT INTERPOLATION FLAG FOR CONTOURS", pic);
    ncar::cpsetr("ORV - OUT-OF-RANGE VALUE", orv);
    ncar::cpseti("MAP - MAPPING FUNCTION", imap);
}

}  // namespace

void frames(const Settings& st, const Labels& lb, Cells& c) {
    int nold = 0, nold2 = 0;
    int ncount = 0;
    int nrec = read_record_number(st, "nrec  ", in_unit);
    while (nrec >= 0) {
        int nrec2 = 0;
        if (st.kover == 1) {
            nrec2 = read_record_number(st, "nrec2 ", over_unit);
            if (nrec2 < 0) fail({"error - nrec2 must be positive, nrec2 =", nrec2});
        }
        read_record(st, c, in_unit, nrec, nold);
        const std::string plabel = fixed_length(read_plain_line("frame title"), 80);
        float qscale = 0, qqin = 0, qqc = 0;
        blkinr(qscale, "qscale", fmt_frame_r);
        blkinr(qqin, "qq    ", fmt_frame_r);
        blkinr(qqc, "center", fmt_frame_r);
        if (qqin > 0.0f) {
            mark_field(qscale);
            const float qq = qqin;
            const float half = qqin * 0.5f * st.cntrs(st.kpalet);
            const float qqmx = qqc + half, qqmn = qqc - half;
            draw_cells(st, c, qq, qqmn);
            draw_land();
            draw_texts(st, lb, plabel, qq);
            draw_colour_bar(st, qqmn, qqmx, qq);
            if (st.kover == 1) draw_overlay(st, c, nrec2, nold2);
            const program_io::TrackSettings& t = st.tracks;
            if (t.ltrack) tracks_cell(plon.data(), plat.data(), ii, jj, t.ltrack_xy, program_io::track_file(t));
            fram(ncount);
        }
        nrec = read_record_number(st, "nrec  ", in_unit);
    }
}

void finish() {
    // CLSGKS through the workstation's closer, which checks the output file.
    rt::close_graphics();
    rt::stop_success("(normal)");
}

}  // namespace tileplot
