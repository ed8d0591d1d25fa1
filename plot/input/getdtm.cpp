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
#include "rt/units.h"
#include "zebra.h"

using namespace mod_plot;

namespace {

constexpr int ni = 14;

using Turn = void (*)(const float*, int, int, int, int, float*, int, int, float, float*);

// The reader's buffers: the items of one record and the full grid it is
// decoded into and turned through.
struct OldReader {
    int lp = 0;
    std::vector<char> util;
    rt::Array2<float> work;  // (idm, jdm), decoded into as (jdm, idm): the older grid's shape
    rt::Array2<float> wrk2;
    double* time = nullptr;  // the caller's model day; none when a record is read again
    PackedField f;

    void open_buffers() {
        if (work.allocated()) return;
        const int idm = mod_xc::idm, jdm = mod_xc::jdm;
        util.assign(static_cast<std::size_t>(2 * (std::int64_t(idm) * jdm + 14)), ' ');
        work.alloc(idm, jdm);
        wrk2.alloc(idm, jdm);
    }
    void close_buffers() {
        std::vector<char>().swap(util);
        work.dealloc();
        wrk2.dealloc();
    }

    // Header line, numbers, items and echo of the next record (not echoed
    // when read again). The older grid is jdm by idm points.
    void read() {
        if (!packed_header(f)) archive_stop(lp, "", "(e-o-f)");  // end of file: no message
        packed_body(f, util, mod_xc::jdm, mod_xc::idm, "getdtm", false, time == nullptr);
        if (time) *time = f.time;
    }

    // Decodes into a cleared work array; `top` places the rows at
    // jdm-i+1..jdm instead of 1..i.
    void decode(bool top) {
        work.fill(0.0f);
        float* dest = work.data();
        if (top && f.i >= 1 && f.j >= 1) dest += mod_xc::jdm - f.i;
        unpakk(dest, mod_xc::jdm, f.i, f.j, util.data(), f.lgth);
        packed_values_check(f, util, dest, mod_xc::jdm, "getdtm");
    }
    // The decoder's checks, for a record passed over: decoded (every value
    // must be a number) but not kept.
    void check() {
        unpakk(work.data(), mod_xc::jdm, f.i, f.j, util.data(), f.lgth);
        packed_values_check(f, util, work.data(), mod_xc::jdm, "getdtm");
    }

    void turn(Turn rot, float* target, float scale) {
        prefault_field(target);
        rot(work.data(), mod_xc::idm, mod_xc::jdm, iorign, jorign, target, ii, jj, scale, wrk2.data());
        packed_factor_check(f, util, wrk2.data(), wrk2.size(), scale, "getdtm");
    }

    void echo(const char* tname, int k) { rt::fmt_write(lp, "('unpakk ',a,' into ',a,i3)", {f.name, tname, k}); }
    void echo(const char* tname) { rt::fmt_write(lp, "('unpakk ',a,' into ',a)", {f.name, tname}); }

    void record(bool top, Turn rot, float* target, float scale) {
        read();
        decode(top);
        turn(rot, target, scale);
    }

    // The first record of layer k must be its velocity.
    void layer_start(int k) {
        if (f.name != "u-vel.  ")
            rt::free_stop(lp, {"error in getdtm - layer ", k, " does not exist (kk= ", kk, ")"});
    }
};

// The six records of a layer: the velocity components, the thickness, the
// temperature, the salinity and the density.
enum Rec { rec_v, rec_u, rec_dp, rec_temp, rec_saln, rec_th3d, recs_per_layer };

struct RecordPlace {
    bool top;
    Turn rot;
    float scale;
};
constexpr RecordPlace places[recs_per_layer] = {{true, pellune_v, -0.01f}, {false, pellune_u, 0.01f},
                                               {false, pellune_p, 0.1f},   {false, pellune_p, 1.0f},
                                               {false, pellune_p, 1.0f},   {false, pellune_p, 1000.0f}};

float* target_of(Rec n, int k) {
    switch (n) {
        case rec_v: return v.ptr(1, 1, 2 * k);
        case rec_u: return u.ptr(1, 1, 2 * k);
        case rec_dp: return dp.ptr(1, 1, k);
        case rec_temp: return temp.ptr(1, 1, 2 * k);
        case rec_saln: return saln.ptr(1, 1, 2 * k);
        default: return th3d.ptr(1, 1, 2 * k);
    }
}

// The layers below the first: checked as they are read but held back, each
// record's place in the file noted to read it again when it is needed.
struct HeldLayer {
    rt::TextMark at[recs_per_layer];
    bool fields = false, thickness = false;  // still held
};
struct Held {
    OldReader r;
    std::vector<HeldLayer> layers;  // by layer, 1..kk
    float thbase = 0.0f;
} g_held;

// The (1..ii1, 1..jj1) part of a (ii, jj) slice.
template <class F>
void inner(F f) {
    for (int j = 1; j <= jj1; ++j)
        for (int i = 1; i <= ii1; ++i) f(i, j);
}

// Layer k's density: the layer's own, less thbase, at 1..ii1, 1..jj1.
void constant_density(int k) {
    const float t = theta(k) - g_held.thbase;
    prefault_field(th3d.ptr(1, 1, 2 * k));
    inner([&](int i, int j) { th3d(i, j, 2 * k) = t; });
}

// Record n of held layer k read again and checked as the first time (the
// file may have changed since), into target.
void read_again(int k, Rec n, float* target) {
    OldReader& r = g_held.r;
    r.open_buffers();
    rt::text_seek(ni, g_held.layers[k].at[n]);
    r.read();
    if (n == rec_v) r.layer_start(k);
    r.decode(places[n].top);
    r.turn(places[n].rot, target, places[n].scale);
}

// The buffers (four bytes and more a point of the full grid) are kept
// while a pass over the layers goes on: the reading of the archive, and the
// thicknesses read into planes, deepest last, for the bathymetry check.
void release() { g_held.r.close_buffers(); }
bool deepest_thickness(int k) {
    for (int m = k + 1; m < int(g_held.layers.size()); ++m)
        if (getdtm_thickness_held(m)) return false;
    return true;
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
    OldReader& r = g_held.r;
    r.lp = lp;
    r.time = &time;
    r.open_buffers();
    g_held.layers.assign(std::size_t(std::max(kk, 0)) + 1, HeldLayer{});
    g_held.thbase = thbase;

    if (initl) {
        const std::string name(rt::trim_right(flnm));
        if (!rt::text_open(ni, name, rt::TextMode::read)) rt::open_error(name);
    }

    ctitle[0] = "TAVIK archive converted to QUORM 2.0 ";
    ctitle[0].resize(80, ' ');
    for (int n = 1; n < 4; ++n) ctitle[n] = std::string(80, ' ');

    static const char* const tnames[recs_per_layer] = {"v       ", "u       ", "dp      ",
                                                       "temp    ", "saln    ", "th3d    "};
    for (int k = 1; k <= kk; ++k) {
        HeldLayer& h = g_held.layers[k];
        const bool keep = k == 1;
        for (int n = 0; n < recs_per_layer; ++n) {
            h.at[n] = rt::text_mark(ni);
            r.read();
            if (n == rec_v) r.layer_start(k);
            if (n == rec_th3d && k > 1) {
                r.check();  // the density of a layer below the first is its own, theta
                break;
            }
            if (keep) {
                r.decode(places[n].top);
                r.turn(places[n].rot, target_of(Rec(n), k), places[n].scale);
            } else {
                r.check();
            }
            r.echo(tnames[n], k);
        }
        if (k == 1) inner([&](int i, int j) { th3d(i, j, 2) = th3d(i, j, 2) - thbase; });
        h.fields = h.thickness = !keep;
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
    r.time = nullptr;
    release();
}

bool getdtm_held(int k) { return k >= 1 && k < int(g_held.layers.size()) && g_held.layers[k].fields; }

bool getdtm_thickness_held(int k) {
    return k >= 1 && k < int(g_held.layers.size()) && g_held.layers[k].thickness;
}

void getdtm_thickness(int k, float* target) {
    if (!getdtm_thickness_held(k)) return;
    if (target) {
        read_again(k, rec_dp, target);
        if (deepest_thickness(k)) release();
        return;
    }
    read_again(k, rec_dp, dp.ptr(1, 1, k));
    g_held.layers[k].thickness = false;
    release();
}

void getdtm_layer(int k) {
    if (!getdtm_held(k)) return;
    for (Rec n : {rec_v, rec_u, rec_temp, rec_saln}) read_again(k, n, target_of(n, k));
    constant_density(k);
    g_held.layers[k].fields = false;
    release();
}
