// Full-grid size from the head of "regional.grid.b", the log unit and the
// timer table.
#include "mod_xc.h"

#include <cstdint>
#include <string>

#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"
#include "wtime.h"

linepr_t linepr;

namespace mod_xc {

// Both sizes stay 0 until xcspmd has read them.
int idm = 0;
int jdm = 0;
int mnproc = 0;

rt::Array1<std::string> cc(ntimer);
rt::Array1<int> nc(ntimer);
rt::Array1<double> tc(ntimer);
rt::Array1<double> t0(ntimer);

namespace {

// Marks an unnamed slot; xctmrp compares whole six-character names with it.
const std::string blank6(6, ' ');

// One head line of "regional.grid.b": the value, then its name as six
// characters (blank-padded, longer names cut), the rest ignored.
void read_head_line(int unit, int& value, std::string& cvarin) {
    std::string why;
    const rt::FreeStatus st = rt::free_read(unit, {&value, rt::FmtTarget(&cvarin, 6)}, &why);
    if (st == rt::FreeStatus::eof) rt::io_error("end of file reading regional.grid.b");
    if (st != rt::FreeStatus::ok) rt::io_error("bad input reading regional.grid.b: " + why);
}

void name_error(const std::string& cvarin, const char* expected) {
    rt::free_stop(linepr.lp, {"error in xcspmd - regional.grid.b input ", cvarin, expected});
}

void size_error(const char* what) {
    rt::free_stop(linepr.lp, {"error in xcspmd - ", what});
}

}  // namespace

void xcspmd() {
    mnproc = 1;
    linepr.lp = 6;
    const int lp = linepr.lp;

    if (!rt::text_open(grid_b_unit, "regional.grid.b", rt::TextMode::read)) rt::open_error("regional.grid.b");
    std::string cvarin;
    read_head_line(grid_b_unit, idm, cvarin);
    // The comparison includes the padding blanks, and the order is fixed: a jdm line in first
    // place stops the run.
    if (cvarin != "idm   ") name_error(cvarin, " but should be idm   ");
    read_head_line(grid_b_unit, jdm, cvarin);
    if (cvarin != "jdm   ") name_error(cvarin, " but should be jdm   ");

    rt::fmt_write(lp, "(/ a,2i5 /)", {"xcspmd: idm,jdm =", idm, jdm});

    // Every record of an array file holds idm*jdm values padded to a
    // multiple of 4096, and its length in bytes must fit a 32-bit count.
    if (idm < 1 || jdm < 1) size_error("idm and jdm in regional.grid.b must be at least 1");
    // Rounds up to whole blocks of 4096: 500 by 400 is 200000 values, padded to 200704. The
    // product is formed in 64 bits so that it cannot overflow before the test.
    const std::int64_t n2d = (std::int64_t(idm) * jdm + 4095) / 4096 * 4096;
    // 2^29 values of four bytes are 2^31 bytes, one more than a signed 32-bit count can hold.
    if (n2d >= (std::int64_t(1) << 29))
        size_error("idm*jdm in regional.grid.b is too large for an array file record");

    xctmri();
}

void xctmri() {
    for (int i = 1; i <= ntimer; ++i) {
        cc(i) = blank6;
        nc(i) = 0;
        tc(i) = 0.0;
    }
    // Named after the loop, which would otherwise blank the name again.
    xctmrn(itotal, "total ");
    xctmr0(itotal);
}

void xctmrn(int n, std::string_view cname) {
    // Padding or cutting to six characters keeps the name fit for the a6 column and the blank test
    // in xctmrp.
    cc(n) = rt::fixed_length(cname, 6);
}

// A second call before xctmr1 drops the time of the open interval.
void xctmr0(int n) { t0(n) = wtime(); }

void xctmr1(int n) {
    nc(n) = nc(n) + 1;
    tc(n) = tc(n) + (wtime() - t0(n));
}

void xctmrp() {
    const int lp = linepr.lp;
    // Closes the total interval first, so that its row appears in the table.
    xctmr1(itotal);
    rt::fmt_write(lp, "(/ / 4x,' timer statistics ' / 4x,'------------------' /)", {});
    for (int i = 1; i <= ntimer; ++i) {
        // Skipping slots without a completed interval also keeps the division below from having a
        // zero divisor.
        if (nc(i) == 0) continue;
        const double per = tc(i) / static_cast<double>(nc(i));
        if (cc(i) == blank6)
            rt::fmt_write(lp, "(5x,'   #',i2,'   calls =',i9,'   time =',f11.5,'   time/call =',f14.8)",
                          {i, nc(i), tc(i), per});
        else
            rt::fmt_write(lp, "(5x,a6,'   calls =',i9,'   time =',f11.5,'   time/call =',f14.8)",
                          {cc(i), nc(i), tc(i), per});
    }
    rt::fmt_write(lp, "(/ /)", {});
    rt::text_flush(lp);
    // Names survive the reset, so the next table covers just the time since this one under the
    // same labels.
    for (int i = 1; i <= ntimer; ++i) {
        nc(i) = 0;
        tc(i) = 0.0;
    }
    xctmr0(itotal);
}

void xcsync(bool lflush) {
    if (lflush) rt::text_flush(linepr.lp);
}

void xcstop(std::string_view cerror) {
    const int lp = linepr.lp;
    xctmrp();
    std::string message;
    // An empty or all-blank text prints no banner and leaves message empty for the stop.
    if (cerror.find_first_not_of(' ') != std::string_view::npos) {
        const char* stars = "**************************************************";
        rt::free_write(lp, {stars});
        message = rt::free_message(lp, {cerror});
        rt::free_write(lp, {stars});
        rt::text_flush(lp);
    }
    rt::stop(message, "(xcstop)");
}

}  // namespace mod_xc
