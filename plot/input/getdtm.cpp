#include "getdtm.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "getdat.h"
#include "getdepth.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "pakk.h"
#include "pellune.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"
#include "zebra.h"

using namespace mod_plot;

namespace {

constexpr int ni = 14;

using Turn = void (*)(const float*, int, int, int, int, float*, int, int, float, float*);

struct OldReader {
    int lp;
    std::vector<char> util;
    rt::Array2<float> work;  // (idm, jdm), decoded into as (jdm, idm): the older grid's shape
    rt::Array2<float> wrk2;
    double& time;
    PackedField f;

    // Header line, numbers, items and echo of the next record. The older
    // grid is jdm by idm points.
    void read() {
        if (!packed_header(f)) archive_stop(lp, "(e-o-f)");  // end of file: no message
        packed_body(f, util, mod_xc::jdm, mod_xc::idm, "getdtm", false);
        time = f.time;
    }

    // Decodes into a cleared work array; `top` places the rows at
    // jdm-i+1..jdm instead of 1..i.
    void decode(bool top) {
        work.fill(0.0f);
        float* dest = work.data();
        if (top && f.i >= 1 && f.j >= 1) dest += mod_xc::jdm - f.i;
        unpakk(dest, mod_xc::jdm, f.i, f.j, util.data(), f.lgth);
    }

    void turn(Turn rot, float* target, float scale) {
        rot(work.data(), mod_xc::idm, mod_xc::jdm, iorign, jorign, target, ii, jj, scale, wrk2.data());
    }

    void echo(const char* tname, int k) { rt::fmt_write(lp, "('unpakk ',a,' into ',a,i3)", {f.name, tname, k}); }
    void echo(const char* tname) { rt::fmt_write(lp, "('unpakk ',a,' into ',a)", {f.name, tname}); }

    void record(bool top, Turn rot, float* target, float scale) {
        read();
        decode(top);
        turn(rot, target, scale);
    }
};

// The (1..ii1, 1..jj1) part of a (ii, jj) slice.
template <class F>
void inner(F f) {
    for (int j = 1; j <= jj1; ++j)
        for (int i = 1; i <= ii1; ++i) f(i, j);
}

}  // namespace

void mixed_layer_from_first_layer(int i, int j) {
    dpbl(i, j) = dp(i, j, 1);
    dpmixl(i, j) = dp(i, j, 1);
    tmix(i, j) = temp(i, j, 2);
    smix(i, j) = saln(i, j, 2);
    thmix(i, j) = th3d(i, j, 2);
    umix(i, j) = u(i, j, 2);
    vmix(i, j) = v(i, j, 2);
}

void getdtm(std::string_view flnm, double& time, bool initl, float thbase) {
    const int lp = linepr.lp;
    const int idm = mod_xc::idm, jdm = mod_xc::jdm;
    OldReader r{lp,
                std::vector<char>(static_cast<std::size_t>(2 * (std::int64_t(idm) * jdm + 14)), ' '),
                rt::Array2<float>(idm, jdm),
                rt::Array2<float>(idm, jdm),
                time,
                {}};

    if (initl) {
        const std::string name(rt::trim_right(flnm));
        if (!rt::text_open(ni, name, rt::TextMode::read)) rt::io_error("can't open " + name);
    }

    ctitle[0] = "TAVIK archive converted to QUORM 2.0 ";
    ctitle[0].resize(80, ' ');
    for (int n = 1; n < 4; ++n) ctitle[n] = std::string(80, ' ');

    for (int k = 1; k <= kk; ++k) {
        r.read();
        if (r.f.name != "u-vel.  ") {
            rt::free_stop(lp, {"error in getdtm - layer ", k, " does not exist (kk= ", kk, ")"});
        }
        r.decode(true);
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
        r.read();
        r.decode(false);
        if (k == 1) {
            r.turn(pellune_p, th3d.ptr(1, 1, 2), 1000.0f);
            r.echo("th3d    ", k);
            inner([&](int i, int j) { th3d(i, j, 2) = th3d(i, j, 2) - thbase; });
        } else {
            const float t = r.f.thet - thbase;
            inner([&](int i, int j) { th3d(i, j, 2 * k) = t; });
        }
        rt::fmt_write(lp, "(a,f9.5)", {"finished reading data for layer", r.f.thet});
        rt::text_flush(lp);
        theta(k) = r.f.thet;
    }

    r.record(true, pellune_v, vbaro.data(), -0.01f);
    r.echo("vbaro   ");
    r.record(false, pellune_u, ubaro.data(), 0.01f);
    r.echo("ubaro   ");
    r.record(false, pellune_p, srfht.data(), 0.0001f);
    r.echo("srfht   ");

    if (initl) getdepth(r.work);

    // The mixed layer is the first layer.
    if (kkmax >= 1)
        inner([](int i, int j) { mixed_layer_from_first_layer(i, j); });

    rt::fmt_write(lp, "(a)", {"shown below: sea surface height"});
    zebra(srfht.data(), ii, ii1, jj1);
    rt::text_flush(lp);
}
