/*
 * Reads one set of fields from an archive of packed records and fills the plot arrays of mod_plot
 * with them. A record passes through up to three steps of OldReader: read takes the header and the
 * packed items, decode unpacks them into a work array, and turn hands that array to a pellune
 * function, which writes the target with a scale. Records are taken in a fixed order, six for each
 * of the kk layers and then three more, so the sequence of calls in getdtm must match the file.
 * The mixed-layer fields are copied from layer 1 at the end.
 */
#include "getdtm.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "getdepth.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "pakk.h"
#include "pellune.h"
#include "rt/fmt.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"
#include "zebra.h"

using namespace mod_plot;

namespace {

constexpr int ni = 14;

using Turn = void (*)(const float*, int, int, int, int, float*, int, int, float, float*);

// End of the file anywhere, or a header line short of numbers: no message.
[[noreturn]] void eof_stop(int lp) {
    // The log is flushed and the graphics closed first, because rt::stop does not return. fail
    // keeps the same order, and its callers write their message before calling it.
    rt::text_flush(lp);
    rt::close_graphics();
    rt::stop("(e-o-f)");
}

[[noreturn]] void fail(int lp) {
    rt::text_flush(lp);
    rt::close_graphics();
    rt::stop();
}

// Holds one record at a time: read replaces the header numbers and the items, so decode and turn
// must be done with a record before the next read.
struct OldReader {
    int lp;
    // Two characters an item. getdtm sizes it for idm*jdm+14 items, the same limit read enforces
    // before it stores any.
    std::vector<char> util;
    rt::Array2<float> work;  // (idm, jdm), decoded into as (jdm, idm): the older grid's shape
    rt::Array2<float> wrk2;
    double& time;
    std::string name;
    int i = 0, j = 0, lgth = 0;
    float thet = 0.0f;

    // Header line, numbers, items and echo of the next record.
    void read() {
        std::string s;
        if (!rt::text_read(ni, s)) eof_stop(lp);
        // The header is 3 characters skipped, 8 of name and 80 of numbers, 91 in all. Padding
        // keeps both substr calls in range on a short line and the name at its full eight
        // characters, which the comparison in getdtm relies on.
        s.resize(std::max<std::size_t>(s.size(), 91), ' ');
        name = s.substr(3, 8);
        const std::string rest = s.substr(11, 80);
        int nstp = 0;
        double t = 0.0;
        std::string why;
        const rt::FreeStatus st = rt::free_parse(rest, {&nstp, &t, &thet, &i, &j, &lgth}, &why);
        if (st == rt::FreeStatus::eof) eof_stop(lp);
        if (st != rt::FreeStatus::ok) rt::io_error("unreadable field header line of an archive: " + why);
        nstep = nstp;
        time = t;

        // The older grid is jdm by idm points; the item buffer holds one full grid.
        const int idm = mod_xc::idm, jdm = mod_xc::jdm;
        // The limits are crossed over: with idm 200 and jdm 100, a field of i 100 by j 200 passes
        // and i 101 is refused. Larger extents would run past the work array in decode; an extent
        // of 0 is accepted.
        if (i < 0 || j < 0 || i > jdm || j > idm) {
            rt::free_write(lp, {});
            rt::free_write(lp, {"error in getdtm - field ", name, " of extent i,j =", i, j,
                                " does not fit the grid: at most", jdm, idm});
            rt::free_write(lp, {});
            fail(lp);
        }
        // Taken in 64 bits so that the product of the grid sizes cannot overflow an int.
        const std::int64_t cap = std::int64_t(idm) * jdm + 14;
        if (lgth > cap) {
            rt::free_write(lp, {});
            rt::free_write(lp, {"error in getdtm - field ", name, " has", lgth, " items, more than", cap});
            rt::free_write(lp, {});
            fail(lp);
        }

        char* out = util.data();
        int left = lgth;
        // Items come 40 to a line, so lgth 90 takes three lines of 40, 40 and 10. The test stands
        // at the end, so a record with lgth 0 still uses up one line.
        do {
            std::string l;
            if (!rt::text_read(ni, l)) eof_stop(lp);
            const int n = std::min(left, 40);
            // A line shorter than its items is filled with blanks, so no characters of an earlier
            // record remain among them.
            for (int c = 0; c < 2 * n; ++c) out[c] = c < static_cast<int>(l.size()) ? l[c] : ' ';
            out += 2 * std::max(n, 0);
            left -= 40;
        } while (left > 0);

        std::vector<rt::FmtArg> a{name, nstp, t, thet, i, j, lgth};
        for (int n = 0; n < 14; ++n)
            a.emplace_back(n < lgth ? std::string_view(util.data() + 2 * n, 2) : std::string_view("  "));
        rt::fmt_write(lp, "(' ::',a8,i8,f8.1,f8.3,2i5,i9,1x,14a2)", a);
    }

    // Decodes into a cleared work array; `top` places the rows at
    // jdm-i+1..jdm instead of 1..i.
    void decode(bool top) {
        work.fill(0.0f);
        float* dest = work.data();
        // Columns are jdm apart in memory, so one shift of the start moves them all alike: with
        // jdm 100 and i 99, row 1 lands in row 2.
        if (top && i >= 1 && j >= 1) dest += mod_xc::jdm - i;
        unpakk(dest, mod_xc::jdm, i, j, util.data(), lgth);
    }

    void turn(Turn f, float* target, float scale) {
        f(work.data(), mod_xc::idm, mod_xc::jdm, iorign, jorign, target, ii, jj, scale, wrk2.data());
    }

    void echo(const char* tname, int k) { rt::fmt_write(lp, "('unpakk ',a,' into ',a,i3)", {name, tname, k}); }
    void echo(const char* tname) { rt::fmt_write(lp, "('unpakk ',a,' into ',a)", {name, tname}); }

    void record(bool top, Turn f, float* target, float scale) {
        read();
        decode(top);
        turn(f, target, scale);
    }
};

// The (1..ii1, 1..jj1) part of a (ii, jj) slice.
template <class F>
void inner(F f) {
    for (int j = 1; j <= jj1; ++j)
        for (int i = 1; i <= ii1; ++i) f(i, j);
}

}  // namespace

void getdtm(std::string_view flnm, double& time, bool initl, float thbase) {
    const int lp = linepr.lp;
    const int idm = mod_xc::idm, jdm = mod_xc::jdm;
    OldReader r{lp,
                std::vector<char>(static_cast<std::size_t>(2 * (std::int64_t(idm) * jdm + 14)), ' '),
                rt::Array2<float>(idm, jdm),
                rt::Array2<float>(idm, jdm),
                time,
                {}};

    // The unit is left open on return, so a call with initl false reads on from the record after
    // the last one taken.
    if (initl) {
        std::string name(flnm);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (!rt::text_open(ni, name, rt::TextMode::read)) rt::io_error("can't open " + name);
    }

    ctitle[0] = "TAVIK archive converted to QUORM 2.0 ";
    ctitle[0].resize(80, ' ');
    for (int n = 1; n < 4; ++n) ctitle[n] = std::string(80, ' ');

    for (int k = 1; k <= kk; ++k) {
        r.read();
        // The name is tested only here; the other five records of the layer and the three after
        // the loop are taken by position. The test comes before decode, so a wrong record changes
        // no field.
        if (r.name != "u-vel.  ") {
            rt::free_write(lp, {});
            rt::free_write(lp, {"error in getdtm - layer ", k, " does not exist (kk= ", kk, ")"});
            rt::free_write(lp, {});
            fail(lp);
        }
        r.decode(true);
        // The archive's u goes into v with its sign reversed, and the next record into u with its
        // sign kept. Layer k is stored at third index 2k, except in dp, which uses k: layer 3 goes
        // to 6 and to 3.
        r.turn(pellune_v, v.ptr(1, 1, 2 * k), -0.01f);
        r.echo("v       ", k);
        r.record(false, pellune_u, u.ptr(1, 1, 2 * k), 0.01f);
        r.echo("u       ", k);
        r.record(false, pellune_p, dp.ptr(1, 1, k), 0.1f);
        r.echo("dp      ", k);
        r.record(false, pellune_p, temp.ptr(1, 1, 2 * k), 1.0f);
        r.echo("temp    ", k);
        r.record(false, pellune_p, saln.ptr(1, 1, 2 * k), 1.0f);
        r.echo("saln    ", k);
        // Read for every layer, even though below the first only thet is used, since the file has
        // to move past the items.
        r.read();
        r.decode(false);
        if (k == 1) {
            r.turn(pellune_p, th3d.ptr(1, 1, 2), 1000.0f);
            r.echo("th3d    ", k);
            inner([&](int i, int j) { th3d(i, j, 2) = th3d(i, j, 2) - thbase; });
        } else {
            const float t = r.thet - thbase;
            inner([&](int i, int j) { th3d(i, j, 2 * k) = t; });
        }
        rt::fmt_write(lp, "(a,f9.5)", {"finished reading data for layer", r.thet});
        rt::text_flush(lp);
        // The full header value, whereas th3d has thbase taken off.
        theta(k) = r.thet;
    }

    r.record(true, pellune_v, vbaro.data(), -0.01f);
    r.echo("vbaro   ");
    r.record(false, pellune_u, ubaro.data(), 0.01f);
    r.echo("ubaro   ");
    r.record(false, pellune_p, srfht.data(), 0.0001f);
    r.echo("srfht   ");

    // The work array is lent only after the last record has been turned, so no field is lost if it
    // is overwritten.
    if (initl) getdepth(r.work);

    // The mixed layer is the first layer.
    if (kkmax >= 1)
        inner([&](int i, int j) {
            dpbl(i, j) = dp(i, j, 1);
            dpmixl(i, j) = dp(i, j, 1);
            tmix(i, j) = temp(i, j, 2);
            smix(i, j) = saln(i, j, 2);
            thmix(i, j) = th3d(i, j, 2);
            umix(i, j) = u(i, j, 2);
            vmix(i, j) = v(i, j, 2);
        });

    rt::fmt_write(lp, "(a)", {"shown below: sea surface height"});
    zebra(srfht.data(), ii, ii1, jj1);
    rt::text_flush(lp);
}
