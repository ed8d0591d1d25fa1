#include "getdat.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "extrct.h"
#include "getdepth.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "mod_za.h"
#include "pakk.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"

using namespace mod_plot;

namespace {

constexpr int ni = 14;  // text unit and array I/O unit of the archive

using Extract = void (*)(const float*, int, int, int, int, float*, int, int);

[[noreturn]] void unexpected_end(int lp) {
    archive_stop(lp, rt::free_message(lp, {"***** unexpected end of archive file *****"}), "(e-o-f)");
}

[[noreturn]] void cant_open(int lp, const std::string& name, int ios) {
    rt::free_write(lp, {});
    rt::free_write(lp, {"error in getdat - can't open ", name});
    rt::free_write(lp, {"iostat = ", ios});
    rt::free_write(lp, {});
    archive_stop(lp, rt::open_failure(name, ios));
}

// Opens a text file for reading on unit 14; the status is non-zero on failure.
int open_read(const std::string& name) {
    errno = 0;
    if (rt::text_open(ni, name, rt::TextMode::read)) return 0;
    return errno != 0 ? errno : 1;
}

// One named header line: a value, then a six-character name. Echoed as
// name, " = ", value. An unreadable line ends the run with the I/O report.
void read_named(int lp, int& value, std::string& cvarin) {
    std::string why;
    cvarin.clear();
    const rt::FreeStatus st = rt::free_read(ni, {&value, rt::FmtTarget(&cvarin, 6)}, &why);
    if (st != rt::FreeStatus::ok)
        rt::io_error("archive header on unit 14: " + (st == rt::FreeStatus::eof ? std::string("end of file") : why));
    cvarin.resize(6, ' ');
    rt::free_write(lp, {cvarin, " = ", value});
}

void check_name(int lp, const std::string& cvarin, const char* want) {
    if (cvarin == want) return;
    rt::free_stop(lp, {"error in getdat - input ", cvarin, std::string(" but should be ") + want});
}

void read_titles(int lp) {
    for (auto& t : ctitle) {
        std::string line;
        if (!rt::text_read(ni, line)) rt::io_error("archive header on unit 14: end of file in the title lines");
        t = rt::fixed_length(line, 80);
    }
    rt::fmt_write(lp, "(a80/a80/a80/a80)", {ctitle[0], ctitle[1], ctitle[2], ctitle[3]});
}

// Every value of the (ii, jj) slice below 2^99 times f.
void scale_slice(float* a, float f) {
    const std::int64_t n = std::int64_t(std::max(ii, 0)) * std::max(jj, 0);
    for (std::int64_t l = 0; l < n; ++l)
        if (a[l] < rt::spval_half) a[l] = a[l] * f;
}

void fill_field(Array2<float>& a, float x) { a.fill(x); }

// Every value above 2^99 becomes 0.0. Blocks are tested first and written
// only when they hold such a value, so a record without voids is only read.
void zero_voids(float* w, std::int64_t n) {
    typedef float v4 __attribute__((vector_size(16)));
    typedef int i4 __attribute__((vector_size(16)));
    constexpr std::int64_t blk = 256;
    const float c = rt::spval_half;
    const v4 vc = {c, c, c, c};
    std::int64_t l0 = 0;
    for (; l0 + blk <= n; l0 += blk) {
        i4 any = {0, 0, 0, 0};
        for (std::int64_t l = l0; l < l0 + blk; l += 16) {
            v4 a, b, d, e;
            std::memcpy(&a, w + l, 16);
            std::memcpy(&b, w + l + 4, 16);
            std::memcpy(&d, w + l + 8, 16);
            std::memcpy(&e, w + l + 12, 16);
            any |= (a > vc) | (b > vc) | (d > vc) | (e > vc);
        }
        if (any[0] | any[1] | any[2] | any[3])
            for (std::int64_t l = l0; l < l0 + blk; ++l) w[l] = w[l] > c ? 0.0f : w[l];
    }
    for (std::int64_t l = l0; l < n; ++l) w[l] = w[l] > c ? 0.0f : w[l];
}

// A NaN or an infinity passes the range check (it is no minimum or
// maximum) and would flood or blank the maps: the record is refused as a
// range mismatch is.
void check_finite(int lp, const std::string& name, const float* a) {
    if (mod_za::all_finite(a, std::int64_t(mod_xc::idm) * mod_xc::jdm)) return;
    archive_stop(lp, rt::fmt_message(lp, "(/ a,a,a /)",
                                     {"error - .a file not consistent: record ", rt::trim_right(name),
                                      " holds a value that is not a finite number (NaN or infinity)"}));
}

// getfld into a plain full-grid array.
void read_field(float* work, int iunit, float hminb, float hmaxb, bool lzero, bool lrange);

// A record's range must agree with its .b line within 1e-4 (relative);
// check_range stops the run when it does not.
bool range_agrees(float hmina, float hmaxa, float hminb, float hmaxb) {
    const float tol = 1.0e-4f;
    return !(std::fabs(hmina - hminb) > std::fabs(hminb) * tol || std::fabs(hmaxa - hmaxb) > std::fabs(hmaxb) * tol);
}
void check_range(float hmina, float hmaxa, float hminb, float hmaxb);

// Record irec read again whole into got (idm by jdm) and checked as a kept
// record is when first read: its range, its voids made 0 (lzero), no value
// that is not a finite number.
void read_checked(float* got, int irec, bool lrange, float hminb, float hmaxb, bool lzero,
                  const std::string& name) {
    float hmina = 0.0f, hmaxa = 0.0f;
    mod_za::zaiord_at(got, hmina, hmaxa, ni, irec);
    if (lrange) check_range(hmina, hmaxa, hminb, hmaxb);
    if (lzero) zero_voids(got, std::int64_t(mod_xc::idm) * mod_xc::jdm);
    check_finite(linepr.lp, name, got);
}

// The sub-domain is the whole grid: a cut copies every point as it is.
bool whole_grid() { return iorign == 1 && jorign == 1 && ii == mod_xc::idm && jj == mod_xc::jdm && jj > 6; }

// ---------------------------------------------------------------- array-file archive

// State of the array-file reader that lives from one call to the next.
std::string g_cline(80, ' ');
std::string g_cvarin(6, ' ');

// A record of a layer below the first that was checked but not kept: its
// record number on the array unit and how it goes into its field.
struct HeldRecord {
    int irec;
    bool lzero;
    Extract ex;
    float* target;
    float factor;  // tracer scale factor (1: none)
    // What the record was checked against, to check it again when read
    // again: the .b line's range (lrange) and the record's name.
    bool lrange;
    float hminb, hmaxb;
    std::string name;
};
struct HeldLayer {
    std::vector<HeldRecord> records;
    bool th3d_from_ts = false;  // density from temperature and salinity once read
    bool has_thickness = false;  // the thickness record is held too
    HeldRecord thickness{};
};
struct Held {
    std::vector<HeldLayer> layers;  // by layer, 1..kk
    int sigver = 0;
    float thbase = 0.0f;
    rt::Array2<float> work;  // full-grid record when the sub-domain is a cut
} g_held;

// The record step of the array-file archive.
struct Sequence {
    int lp;
    bool lrange;
    double* time;
    int nvalues = 0;  // record lines whose values were read
    int layer = 0;
    float thet = 0.0f, hminb = 0.0f, hmaxb = 0.0f;
    rt::Array2<float>& work;

    std::string& cline = g_cline;

    std::string name() const { return cline.substr(0, 8); }

    // Reads and echoes the next record line. At end of file: the
    // unexpected-end stop, or false when eof_ok (a probe line).
    bool line(bool eof_ok = false) {
        std::string s;
        if (!rt::text_read(ni, s)) {
            if (eof_ok) return false;
            unexpected_end(lp);
        }
        cline = rt::fixed_length(s, 80);
        rt::fmt_write(lp, "(a)", {rt::trim_right(cline)});
        return true;
    }

    // The six values after the first "=" of the line in hand.
    void values() {
        const std::size_t eq = cline.find('=');
        const std::string_view rest =
            eq == std::string::npos ? std::string_view(cline) : std::string_view(cline).substr(eq + 1);
        int nstp = 0;
        double t = 0.0;
        std::string why;
        const rt::FreeStatus st = rt::free_parse(rest, {&nstp, &t, &layer, &thet, &hminb, &hmaxb}, &why);
        if (st != rt::FreeStatus::ok)
            rt::io_error("unreadable archive record line: " + std::string(rt::trim_right(cline)) +
                         (st == rt::FreeStatus::eof ? std::string(" (too few values)") : " (" + why + ")"));
        nstep = nstp;
        ++nvalues;
        time[nvalues == 1 ? 0 : nvalues == 2 ? 1 : 2] = t;
    }

    // The record's array-file record, checked. When the sub-domain is the
    // whole grid (an extraction that copies every point as it is), it is
    // read straight into its target, which then needs no cut.
    // Without a target the record is only checked, through a small buffer;
    // when it fails, it is read whole for the messages a kept record gives.
    float* direct = nullptr;
    void field(bool lzero, float* target = nullptr) {
        if (!target) {
            float hmina = 0.0f, hmaxa = 0.0f;
            bool finite = true;
            mod_za::zaiord_check(hmina, hmaxa, finite, ni);
            if (finite && (!lrange || range_agrees(hmina, hmaxa, hminb, hmaxb))) return;
            direct = nullptr;
            read_checked(work.data(), mod_za::iarec(ni), lrange, hminb, hmaxb, lzero, name());
            return;
        }
        direct = whole_grid() ? target : nullptr;
        float* got = direct ? direct : work.data();
        read_field(got, ni, hminb, hmaxb, lzero, lrange);
        finite_check(got);
    }

    void finite_check(const float* a) const { check_finite(lp, name(), a); }

    void cut(Extract ex, float* target) {
        if (direct == target) return;
        ex(direct ? direct : work.data(), mod_xc::idm, mod_xc::jdm, iorign, jorign, target, ii, jj);
    }

    void echo(const char* tname) { rt::fmt_write(lp, "('input  ',a,' into ',a)", {name(), tname}); }
    void echo(const char* tname, int k) {
        rt::fmt_write(lp, "('input  ',a,' into ',a,i3)", {name(), tname, k});
    }
    void echo(const char* tname, int k, int ktr) {
        rt::fmt_write(lp, "('input  ',a,' into ',a,2i3)", {name(), tname, k, ktr});
    }

    // Records of layers below the first are checked from the scratch
    // field and held back (a run may draw only a few layers): getdat_layer
    // reads them again into their fields.
    bool holding = false;
    void keep(bool lzero, Extract ex, float* target, float factor = 1.0f) {
        if (!holding) {
            field(lzero, target);
            cut(ex, target);
            if (factor != 1.0f) scale_slice(target, factor);
            return;
        }
        g_held.layers[layer_k].records.push_back(hold(lzero, ex, target, factor));
    }
    // The record in hand checked and held back: what reads it again.
    HeldRecord hold(bool lzero, Extract ex, float* target, float factor = 1.0f) {
        field(lzero);
        return {mod_za::iarec(ni), lzero, ex, target, factor, lrange, hminb, hmaxb, name()};
    }
    int layer_k = 0;  // the layer being read

    // The rest of a record step from the line in hand.
    void finish(bool lzero, Extract ex, float* target) {
        values();
        field(lzero, target);
        cut(ex, target);
    }
    // A full record step of a two-dimensional target.
    void record(bool lzero, Extract ex, Array2<float>& target, const char* tname) {
        line();
        finish(lzero, ex, target.data());
        echo(tname);
    }
    // A full record step of a layer slot, held back while holding.
    void record(bool lzero, Extract ex, float* target, const char* tname, int k) {
        line();
        values();
        keep(lzero, ex, target);
        echo(tname, k);
    }
};

bool is_tracer_name(const std::string& n) {
    return n == "tracer  " || n == "q2      " || n == "q2l     " || n == "viscty  " || n == "t-diff  " ||
           n == "s-diff  ";
}

// Scale factor of a kept tracer record: none for "tracer  ", 10^7 for the
// turbulence records "q2      " and "q2l     " in every layer, 10^4 for the
// others (in layers below the first, any name but "tracer  ").
float tracer_factor(const std::string& n, int k) {
    if (n == "tracer  ") return 1.0f;
    if (n == "q2      " || n == "q2l     ") return 1.0e7f;
    if (k == 1 && !(n == "viscty  " || n == "t-diff  " || n == "s-diff  ")) return 1.0f;
    return 1.0e4f;
}

void keep_tracer(Sequence& s, int k, int ktr) {
    s.keep(false, extrct_p, trcr.ptr(1, 1, 2 * k, ktr), tracer_factor(s.name(), k));
    s.echo("trcr    ", k, ktr);
}

[[noreturn]] void layer_error(int lp, int k) {
    rt::free_stop(lp, {"error in getdat - layer ", k, " does not exist (kk= ", kk, ")"});
}

void layer_end(int lp, int k, float thet) {
    rt::fmt_write(lp, "(a,f9.5)", {"finished reading data for layer", thet});
    rt::text_flush(lp);
    theta(k) = thet;
}

}  // namespace

// ---------------------------------------------------------------- entry

namespace {

void entry(std::string_view flnm, double time[3], int& artype, bool lrange, bool initl, bool& icegln, int& iexpt,
           int& yrflag, int& kkin) {
    rt::Array2<float> work(mod_xc::idm, mod_xc::jdm);
    const std::string name(rt::trim_right(flnm));
    const std::size_t l = name.size();
    if (l >= 2 && (name.compare(l - 2, 2, ".a") == 0 || name.compare(l - 2, 2, ".b") == 0)) {
        getdata(flnm, time, artype, lrange, initl, icegln, iexpt, yrflag, kkin, work);
    } else {
        std::vector<char> util(static_cast<std::size_t>(2 * (std::int64_t(mod_xc::idm) * mod_xc::jdm + 14)), ' ');
        getdatp(flnm, time[0], initl, icegln, iexpt, yrflag, kkin, util, work);
        time[1] = time[0];
        time[2] = time[0];
        artype = 1;
    }
}

}  // namespace

void getdat(std::string_view flnm, double time[3], int& artype, bool initl, bool& icegln, int& iexpt, int& yrflag,
            int& kkin) {
    entry(flnm, time, artype, true, initl, icegln, iexpt, yrflag, kkin);
}

void getdatb(std::string_view flnm, double time[3], int& artype, bool initl, bool& icegln, int& iexpt,
             int& yrflag, int& kkin) {
    entry(flnm, time, artype, false, initl, icegln, iexpt, yrflag, kkin);
}

// ---------------------------------------------------------------- array-file archive

void getfld(rt::Array2<float>& work, int iunit, float hminb, float hmaxb, bool lzero, bool lrange) {
    read_field(work.data(), iunit, hminb, hmaxb, lzero, lrange);
}

namespace {

void check_range(float hmina, float hmaxa, float hminb, float hmaxb) {
    if (!range_agrees(hmina, hmaxa, hminb, hmaxb)) {
        const int lp = linepr.lp;
        archive_stop(lp, rt::fmt_message(lp, "(/ a / a,1p,3e14.6 / a,1p,3e14.6 /)",
                                         {"error - .a and .b files not consistent:", ".a,.b min = ", hmina, hminb,
                                          hmina - hminb, ".a,.b max = ", hmaxa, hmaxb, hmaxa - hmaxb}));
    }
}

void read_field(float* work, int iunit, float hminb, float hmaxb, bool lzero, bool lrange) {
    float hmina = 0.0f, hmaxa = 0.0f;
    mod_za::zaiord(work, nullptr, false, hmina, hmaxa, iunit);
    if (lrange) check_range(hmina, hmaxa, hminb, hmaxb);
    if (lzero) zero_voids(work, std::int64_t(mod_xc::idm) * mod_xc::jdm);
}

}  // namespace

void time_hour(double time[3]) {
    for (int l = 0; l < 3; ++l) {
        // A time far beyond any calendar is left as it is.
        if (!(std::fabs(time[l]) < 1.0e15)) continue;
        const double day = std::trunc(time[l]);
        const double hour = (time[l] - day) * 24.0;
        const double ihr = std::round(hour);
        if (std::fabs(hour - ihr) <= 0.15) time[l] = day + ihr / 24.0;
    }
}

void getdata(std::string_view flnm, double time[3], int& artype, bool lrange, bool initl, bool& icegln, int& iexpt,
             int& yrflag, int& kkin, rt::Array2<float>& work) {
    const int lp = linepr.lp;
    std::string& cvarin = g_cvarin;

    if (initl) {
        const std::string name(rt::trim_right(flnm));
        const std::string base = name.size() > 2 ? name.substr(0, name.size() - 2) : std::string();
        mod_za::zaiopf(base + ".a", "old", ni);
        const int ios = open_read(base + ".b");
        if (ios != 0) cant_open(lp, base + ".b", ios);
    }

    // Header.
    read_titles(lp);
    int iversn = 0, idmtst = 0, jdmtst = 0;
    read_named(lp, iversn, cvarin);
    check_name(lp, cvarin, "iversn");
    read_named(lp, iexpt, cvarin);
    if (cvarin == "jexpt ") read_named(lp, iexpt, cvarin);
    check_name(lp, cvarin, "iexpt ");
    read_named(lp, yrflag, cvarin);
    check_name(lp, cvarin, "yrflag");
    read_named(lp, idmtst, cvarin);
    check_name(lp, cvarin, "idm   ");
    read_named(lp, jdmtst, cvarin);
    check_name(lp, cvarin, "jdm   ");
    if (idmtst != mod_xc::idm || jdmtst != mod_xc::jdm) {
        rt::free_write(lp, {});
        const std::string message =
            rt::free_message(lp, {"error in getdat - input idm,jdm", " not consistent with parameters"});
        rt::free_write(lp, {"idm,jdm = ", mod_xc::idm, mod_xc::jdm, "  (REGION)"});
        rt::free_write(lp, {"idm,jdm = ", idmtst, jdmtst, "  (input)"});
        rt::free_write(lp, {});
        archive_stop(lp, message);
    }
    {
        std::string s;
        if (!rt::text_read(ni, s)) rt::io_error("archive header on unit 14: end of file at the column headings");
        g_cline = rt::fixed_length(s, 80);
        rt::fmt_write(lp, "(a)", {rt::trim_right(g_cline)});
        const std::string t = g_cline.substr(24, 4);
        artype = t == "mean" ? 2 : t == "std." ? 3 : t == "diff" ? 4 : 1;
        rt::fmt_write(lp, "(a,i2)", {"artype =", artype});
    }

    Sequence s{lp, lrange, time, 0, 0, 0.0f, 0.0f, 0.0f, work};
    g_held = {};
    g_held.layers.resize(std::size_t(std::max(kk, 0)) + 1);

    // Before the layers.
    s.record(false, extrct_p, montg, "montg   ");
    const bool nodens = s.layer != 0;
    int sigver = 0;
    float thbase = 0.0f;
    if (nodens) {
        sigver = s.layer;
        thbase = s.thet;
        g_held.sigver = sigver;
        g_held.thbase = thbase;
        if (!th3d_known(sigver)) {
            rt::free_write(lp, {});
            const std::string message =
                rt::free_message(lp, {"error in getdat - unknown equation of state: sigver = ", sigver});
            rt::free_write(lp, {});
            archive_stop(lp, message);
        }
    }
    s.record(false, extrct_p, srfht, "srfht   ");
    s.line();
    s.values();
    if (s.name() == "steric  ") {
        s.field(false, steric.data());
        s.cut(extrct_p, steric.data());
        s.echo("steric  ");
        s.line();
        s.values();
        s.field(false, surflx.data());
    } else {
        s.field(false, surflx.data());
        fill_field(steric, 0.0f);
    }
    s.cut(extrct_p, surflx.data());
    s.echo("surflx  ");
    time_hour(time);
    rt::free_write(lp, {"time3 = ", time[0], time[1], time[2]});

    s.record(false, extrct_p, salflx, "salflx  ");
    s.record(false, extrct_p, dpbl, "dpbl    ");
    s.record(false, extrct_p, dpmixl, "dpmixl  ");
    if (!nodens) {
        s.record(false, extrct_p, tmix, "tmix    ");
        s.record(false, extrct_p, smix, "smix    ");
        s.record(false, extrct_p, thmix, "thmix   ");
        s.record(true, extrct_u, umix, "umix    ");
        s.record(true, extrct_v, vmix, "vmix    ");
    }

    // Probe lines: kinetic energy, then ice. An archive that ends here has
    // no line left for the barotropic fields.
    s.line();
    const bool lke = s.name() == "kemix   ";
    if (lke) {
        s.finish(true, extrct_p, kemix.data());
        s.echo("kemix   ");
        s.line();
    }
    icegln = s.name() == "covice  ";
    if (icegln) {
        s.finish(false, extrct_p, covice.data());
        s.line();
        s.finish(false, extrct_p, thkice.data());
        s.line();
        s.finish(false, extrct_p, temice.data());
        s.line();
    } else {
        fill_field(covice, 0.0f);
        fill_field(thkice, 0.0f);
        fill_field(temice, 0.0f);
    }
    s.finish(true, extrct_u, ubaro.data());
    s.echo("ubaro   ");
    s.record(true, extrct_v, vbaro, "vbaro   ");
    if (lke) s.record(true, extrct_p, kebaro, "kebaro  ");

    // Layers.
    const int itr = (artype == 3 || artype == 4) ? std::min(ntracr + 1, 2) : 1;
    int ntr = itr - 1;
    kkin = kk;
    if (kk >= 1) {
        kkin = 1;
        bool ended = false;
        for (int k = 1; k <= kk && !ended; ++k) {
            s.layer_k = k;
            s.holding = k >= 2;
            if (k != 2) s.line();
            s.values();
            if (s.name() != "u-vel.  ") layer_error(lp, k);
            s.keep(true, extrct_u, u.ptr(1, 1, 2 * k));
            s.echo("u       ", k);
            s.record(true, extrct_v, v.ptr(1, 1, 2 * k), "v       ", k);
            if (lke) s.record(false, extrct_p, ke.ptr(1, 1, 2 * k), "ke      ", k);
            // A held thickness is read again by itself: the bathymetry
            // check and the bottom read every layer's.
            s.line();
            s.values();
            if (s.holding) {
                g_held.layers[k].has_thickness = true;
                g_held.layers[k].thickness = s.hold(true, extrct_p, dp.ptr(1, 1, k));
            } else {
                s.keep(true, extrct_p, dp.ptr(1, 1, k));
            }
            s.echo("dp      ", k);
            if (s.name() == "mnthknss") {
                s.line();
                s.values();
                if (itr == 1) {
                    s.field(true);
                    rt::fmt_write(lp, "('skip   ',a)", {s.name()});
                } else {
                    s.keep(true, extrct_p, trcr.ptr(1, 1, 2 * k, 1));
                    s.echo("trcr    ", k, 1);
                }
            }
            s.record(false, extrct_p, temp.ptr(1, 1, 2 * k), "temp    ", k);
            s.record(false, extrct_p, saln.ptr(1, 1, 2 * k), "saln    ", k);
            if (!nodens) {
                s.record(false, extrct_p, th3d.ptr(1, 1, 2 * k), "th3d    ", k);
            } else {
                if (s.holding)
                    g_held.layers[k].th3d_from_ts = true;
                else
                    th3d_p(temp.ptr(1, 1, 2 * k), saln.ptr(1, 1, 2 * k), th3d.ptr(1, 1, 2 * k), ii, jj, sigver,
                           thbase);
                rt::fmt_write(lp, "('    ',a8,'calculate ',a,i3)", {" ", "th3d    ", k});
                if (k == 1) {
                    const std::int64_t n = std::int64_t(std::max(ii, 0)) * std::max(jj, 0);
                    std::copy_n(temp.ptr(1, 1, 2), n, tmix.data());
                    std::copy_n(saln.ptr(1, 1, 2), n, smix.data());
                    std::copy_n(th3d.ptr(1, 1, 2), n, thmix.data());
                    std::copy_n(u.ptr(1, 1, 2), n, umix.data());
                    std::copy_n(v.ptr(1, 1, 2), n, vmix.data());
                    rt::fmt_write(lp, "('copy   ',a,' into ',a)", {"temp.1  ", "tmix    "});
                    rt::fmt_write(lp, "('copy   ',a,' into ',a)", {"saln.1  ", "smix    "});
                    rt::fmt_write(lp, "('copy   ',a,' into ',a)", {"th3d.1  ", "thmix   "});
                    rt::fmt_write(lp, "('copy   ',a,' into ',a)", {"   u.1  ", "umix    "});
                    rt::fmt_write(lp, "('copy   ',a,' into ',a)", {"   v.1  ", "vmix    "});
                }
            }
            if (k == 1) {
                // Tracer scan: every line with a tracer name is one tracer record.
                int ktr = itr;
                for (; ktr <= 999; ++ktr) {
                    if (!s.line(true)) {
                        ended = true;
                        break;
                    }
                    if (!is_tracer_name(s.name())) break;
                    s.values();
                    if (ktr <= ntracr) keep_tracer(s, 1, ktr);
                    else s.field(false);
                }
                // Fewer tracers than the deck asks for, also when the
                // header ends among them: no maps drawn from zeros.
                if (ended && ktr - 1 >= ntracr) {
                    layer_end(lp, 1, s.thet);
                    break;
                }
                ntr = ktr - 1;
                if (ntr < ntracr) {
                    rt::free_write(lp, {});
                    const std::string message =
                        rt::free_message(lp, {"error in getdat - fewer tracers than requested"});
                    rt::free_write(lp, {});
                    archive_stop(lp, message);
                }
            } else {
                for (int ktr = itr; ktr <= ntr; ++ktr) {
                    s.line();
                    s.values();
                    if (ktr <= ntracr) keep_tracer(s, k, ktr);
                    else s.field(false);
                }
            }
            layer_end(lp, k, s.thet);
        }
        if (!ended) kkin = kk;
    }

    time_hour(time);
    if (initl) getdepth(work);
}

bool getdat_held(int k) {
    return k >= 1 && k < int(g_held.layers.size()) &&
           (!g_held.layers[k].records.empty() || g_held.layers[k].th3d_from_ts);
}

bool getdat_thickness_held(int k) {
    return k >= 1 && k < int(g_held.layers.size()) && g_held.layers[k].has_thickness;
}

namespace {

// A held record read again into target (its field, or another plane of the
// sub-domain's size), as the reader would have kept it, and checked again
// as it was the first time (the file may have changed since).
void read_again(const HeldRecord& r, float* target) {
    const bool whole = whole_grid();
    if (!whole && !g_held.work.allocated()) g_held.work.alloc(mod_xc::idm, mod_xc::jdm);
    float* got = whole ? target : g_held.work.data();
    read_checked(got, r.irec, r.lrange, r.hminb, r.hmaxb, r.lzero, r.name);
    if (!whole) r.ex(got, mod_xc::idm, mod_xc::jdm, iorign, jorign, target, ii, jj);
    if (r.factor != 1.0f) scale_slice(target, r.factor);
}

// The scratch record (of the full grid) is kept while a pass over the
// layers goes on: the thicknesses read into planes, deepest last, for the
// bathymetry check.
bool deepest_thickness(int k) {
    for (int m = k + 1; m < int(g_held.layers.size()); ++m)
        if (getdat_thickness_held(m)) return false;
    return true;
}
void release() { g_held.work.dealloc(); }

}  // namespace

void getdat_thickness(int k, float* target) {
    if (!getdat_thickness_held(k)) return;
    HeldLayer& l = g_held.layers[k];
    if (target) {
        read_again(l.thickness, target);
        if (deepest_thickness(k)) release();
        return;
    }
    read_again(l.thickness, l.thickness.target);
    l.has_thickness = false;
    release();
}

void getdat_layer(int k) {
    if (!getdat_held(k)) return;
    HeldLayer& l = g_held.layers[k];
    for (const HeldRecord& r : l.records) read_again(r, r.target);
    if (l.th3d_from_ts)
        th3d_p(temp.ptr(1, 1, 2 * k), saln.ptr(1, 1, 2 * k), th3d.ptr(1, 1, 2 * k), ii, jj, g_held.sigver,
               g_held.thbase);
    l.records.clear();
    l.th3d_from_ts = false;
    release();
}

// ---------------------------------------------------------------- packed field records

bool packed_header(PackedField& f) {
    std::string s;
    if (!rt::text_read(ni, s)) return false;
    s.resize(std::max<std::size_t>(s.size(), 91), ' ');
    f.name = s.substr(3, 8);
    f.rest = s.substr(11, 80);
    return true;
}

void archive_stop(int lp, std::string_view message, std::string_view text) {
    rt::text_flush(lp);
    rt::stop(message, text);
}

void packed_body(PackedField& f, std::vector<char>& util, int imax, int jmax, const char* routine,
                 bool eof_message, bool again) {
    const int lp = linepr.lp;
    auto at_end = [&]() {
        if (eof_message) unexpected_end(lp);
        archive_stop(lp, "", "(e-o-f)");
    };
    std::string why;
    const rt::FreeStatus st = rt::free_parse(f.rest, {&f.nstep, &f.time, &f.thet, &f.i, &f.j, &f.lgth}, &why);
    if (st == rt::FreeStatus::eof) at_end();
    if (st != rt::FreeStatus::ok) rt::io_error("unreadable field header line of a packed archive: " + why);
    if (!again) nstep = f.nstep;

    // The extents must fit the grid, the items the buffer (one full grid).
    const std::string head = std::string("error in ") + routine + " - field ";
    if (f.i < 0 || f.j < 0 || f.i > imax || f.j > jmax) {
        rt::free_write(lp, {});
        const std::string message = rt::free_message(
            lp, {head, f.name, " of extent i,j =", f.i, f.j, " does not fit the grid: at most", imax, jmax});
        rt::free_write(lp, {});
        archive_stop(lp, message);
    }
    const std::int64_t cap = static_cast<std::int64_t>(util.size() / 2);
    if (f.lgth < 1 || f.lgth > cap) {
        rt::free_write(lp, {});
        const std::string message = f.lgth < 1
                                        ? rt::free_message(lp, {head, f.name, " has", f.lgth, " items, fewer than 1"})
                                        : rt::free_message(lp, {head, f.name, " has", f.lgth, " items, more than", cap});
        rt::free_write(lp, {});
        archive_stop(lp, message);
    }

    // lgth items, 40 to a line (one line when there are none).
    // A short line is blank to its end.
    char* out = util.data();
    int left = f.lgth;
    std::string s;
    do {
        if (!rt::text_read(ni, s)) at_end();
        const std::size_t n = std::size_t(2 * std::max(std::min(left, 40), 0));
        const std::size_t have = std::min(n, s.size());
        std::memcpy(out, s.data(), have);
        std::memset(out + have, ' ', n - have);
        out += n;
        left -= 40;
    } while (left > 0);

    if (again) return;
    std::vector<rt::FmtArg> a{f.name, f.nstep, f.time, f.thet, f.i, f.j, f.lgth};
    for (int n = 0; n < 14; ++n)
        a.emplace_back(n < f.lgth ? std::string_view(util.data() + 2 * n, 2) : std::string_view("  "));
    rt::fmt_write(lp, "(' ::',a8,i8,f8.1,f8.3,2i5,i9,1x,14a2)", a);
}

namespace {

// The stop of a record with a value that is not a finite number, decoded
// or once multiplied by the reader's factor (when the factor text is not
// empty): the record's name and its base and scale, each its own item.
[[noreturn]] void not_finite(const PackedField& f, const std::vector<char>& util, const char* routine,
                             const std::string& factor) {
    const int lp = linepr.lp;
    const std::string what = factor.empty() ? std::string(" decodes to a value that is not a finite number")
                                            : " decodes to a value that is not a finite number with the factor " + factor;
    rt::free_write(lp, {});
    const std::string message =
        rt::free_message(lp, {std::string("error in ") + routine + " - field ", f.name, what + ": base, scale = ",
                              rt::trim_blanks(std::string_view(util.data(), 14)), " ",
                              rt::trim_blanks(std::string_view(util.data() + 14, 14))});
    rt::free_write(lp, {});
    archive_stop(lp, message);
}

}  // namespace

void packed_values_check(const PackedField& f, const std::vector<char>& util, const float* a, int ld,
                         const char* routine) {
    for (int j = 0; j < f.j; ++j) {
        const float* col = a + std::int64_t(j) * ld;
        bool finite = true;
        for (int i = 0; i < f.i; ++i) finite &= std::isfinite(col[i]);
        if (!finite) not_finite(f, util, routine, "");
    }
}

void packed_factor_check(const PackedField& f, const std::vector<char>& util, const float* a, std::size_t n,
                         float factor, const char* routine) {
    bool finite = true;
    for (std::size_t i = 0; i < n; ++i) finite &= std::isfinite(a[i]);
    if (!finite) not_finite(f, util, routine, rt::fmt_string("(f0.4)", {factor}));
}

// ---------------------------------------------------------------- getdatp

namespace {

enum class Kind { u, v, p };

struct PackedReader {
    int lp;
    std::vector<char>& util;
    rt::Array2<float>& work;
    double& time;
    PackedField f;

    bool header_line() { return packed_header(f); }

    // The numbers and items of the record, its extents checked against the
    // grid of its placement.
    void numbers_and_items(Kind kind) {
        const int idm = mod_xc::idm, jdm = mod_xc::jdm;
        packed_body(f, util, kind == Kind::u ? idm - 1 : idm, kind == Kind::v ? jdm - 1 : jdm, "getdat", true);
        time = f.time;
    }

    void decode(Kind kind) {
        float* dest = work.data();
        if (f.i >= 1 && f.j >= 1) {
            if (kind == Kind::u) dest = work.ptr(mod_xc::idm - f.i, 1);
            if (kind == Kind::v) dest = work.ptr(1, 2);
        }
        unpakk(dest, mod_xc::idm, f.i, f.j, util.data(), f.lgth);
        packed_values_check(f, util, dest, mod_xc::idm, "getdat");
    }

    void cut(Kind kind, float* target) {
        const Extract ex = kind == Kind::u ? extrct_u : kind == Kind::v ? extrct_v : extrct_p;
        ex(work.data(), mod_xc::idm, mod_xc::jdm, iorign, jorign, target, ii, jj);
    }

    // A whole record into target.
    void record(Kind kind, float* target) {
        if (!header_line()) unexpected_end(lp);
        numbers_and_items(kind);
        decode(kind);
        cut(kind, target);
    }
    void echo(const char* tname) { rt::fmt_write(lp, "('unpakk ',a,' into ',a)", {f.name, tname}); }
    void echo(const char* tname, int k) { rt::fmt_write(lp, "('unpakk ',a,' into ',a,i3)", {f.name, tname, k}); }

    // Passes over one record: header line, numbers and items, echoed, not decoded.
    void pass_over() {
        if (!header_line()) unexpected_end(lp);
        numbers_and_items(Kind::p);
    }
};

}  // namespace

void getdatp(std::string_view flnm, double& time, bool initl, bool& icegln, int& iexpt, int& yrflag, int& kkin,
             std::vector<char>& util, rt::Array2<float>& work) {
    const int lp = linepr.lp;
    const std::string name(rt::trim_right(flnm));
    if (initl) {
        const int ios = open_read(name);
        if (ios != 0) cant_open(lp, name, ios);
    }

    // Header test, then back to the first line.
    std::string first;
    if (!rt::text_read(ni, first)) rt::io_error("packed archive " + name + " is empty");
    rt::text_rewind(ni);
    if (first.substr(0, 2) != "::") {
        std::string cvarin;
        read_titles(lp);
        int iversn = 0;
        read_named(lp, iversn, cvarin);
        check_name(lp, cvarin, "iversn");
        read_named(lp, iexpt, cvarin);
        check_name(lp, cvarin, "iexpt ");
        read_named(lp, yrflag, cvarin);
        check_name(lp, cvarin, "yrflag");
    }

    PackedReader r{lp, util, work, time, {}};

    if (ntracr >= 2) {
        rt::free_write(lp, {"warning - a packed archive carries at most one tracer: ntracr =", ntracr,
                            ", trcr set to zero"});
        trcr.fill(0.0f);
    }

    // Layers.
    for (int k = 1; k <= kk; ++k) {
        if (!r.header_line()) unexpected_end(lp);
        // The record order first: a tracer record in the velocity's place
        // (tracers the deck does not read) is named as such, not as an
        // extent that does not fit the u grid.
        if (r.f.name != "u-vel.  " && is_tracer_name(r.f.name)) {
            rt::free_write(lp, {});
            const std::string message = rt::free_message(
                lp, {"error in getdat - record order: ", rt::trim_right(r.f.name), " found where u-vel. of layer", k,
                     " was expected (ntracr =", ntracr, ", a packed archive carries at most one tracer)"});
            rt::free_write(lp, {});
            archive_stop(lp, message);
        }
        r.numbers_and_items(Kind::u);
        if (r.f.name != "u-vel.  ") layer_error(lp, k);
        r.decode(Kind::u);
        r.cut(Kind::u, u.ptr(1, 1, 2 * k));
        r.echo("u       ", k);
        r.record(Kind::v, v.ptr(1, 1, 2 * k));
        r.echo("v       ", k);
        r.record(Kind::p, dp.ptr(1, 1, k));
        r.echo("dp      ", k);
        r.record(Kind::p, temp.ptr(1, 1, 2 * k));
        r.echo("temp    ", k);
        r.record(Kind::p, saln.ptr(1, 1, 2 * k));
        r.echo("saln    ", k);
        r.record(Kind::p, th3d.ptr(1, 1, 2 * k));
        r.echo("th3d    ", k);
        if (ntracr == 1) {
            r.record(Kind::p, trcr.ptr(1, 1, 2 * k, 1));
            rt::fmt_write(lp, "('unpakk ',a,' into ',a,2i3)", {r.f.name, "trcr    ", k, 1});
        }
        rt::fmt_write(lp, "(a,f9.5)", {"finished reading data for layer", r.f.thet});
        rt::text_flush(lp);
        theta(k) = r.f.thet;
    }
    kkin = kk;

    // Layers beyond kk are passed over, not taken as the barotropic fields.
    for (int k = std::max(kk, 0) + 1;; ++k) {
        if (!r.header_line()) unexpected_end(lp);
        rt::text_backspace(ni);
        if (r.f.name != "u-vel.  ") break;
        rt::free_write(lp, {"warning - archive layer", k, " passed over (kk=", kk, ")"});
        const int nrec = ntracr == 1 ? 7 : 6;
        for (int n = 0; n < nrec; ++n) r.pass_over();
    }

    // Two-dimensional fields.
    r.record(Kind::u, ubaro.data());
    r.echo("ubaro   ");
    r.record(Kind::v, vbaro.data());
    r.echo("vbaro   ");
    r.record(Kind::p, montg.data());
    r.echo("montg   ");
    r.record(Kind::p, srfht.data());
    r.echo("srfht   ");
    fill_field(surflx, 0.0f);
    fill_field(salflx, 0.0f);
    r.record(Kind::p, dpbl.data());
    r.echo("dpbl    ");
    r.record(Kind::p, dpmixl.data());
    r.echo("dpmixl  ");
    r.record(Kind::p, tmix.data());
    r.echo("tmix    ");
    r.record(Kind::p, smix.data());
    r.echo("smix    ");
    r.record(Kind::p, thmix.data());
    r.echo("thmix   ");
    r.record(Kind::u, umix.data());
    r.echo("umix    ");
    r.record(Kind::v, vmix.data());
    r.echo("vmix    ");

    // Ice group, when the next line is its first record.
    icegln = r.header_line() && r.f.name == "covice  ";
    if (icegln) {
        r.numbers_and_items(Kind::p);
        r.decode(Kind::p);
        r.cut(Kind::p, covice.data());
        r.record(Kind::p, thkice.data());
        r.record(Kind::p, temice.data());
    } else {
        fill_field(covice, 0.0f);
        fill_field(thkice, 0.0f);
        fill_field(temice, 0.0f);
    }

    if (initl) getdepth(work);
}

// ---------------------------------------------------------------- equation of state

namespace {

// A point without data: a void temperature, or a salinity above 2^99.
inline bool th3d_void(float t, float s) { return t == rt::spval || s > rt::spval_half; }

// Fills th3d point by point with f(T, S) - thbase, rounded once to 32 bits.
template <class F>
void th3d_fill(const float* temp, const float* saln, float* th3d, int no, int mo, float thbase, F f) {
    if (no < 1 || mo < 1) return;
    const std::int64_t n = std::int64_t(no) * mo;
    const double tb = thbase;
    for (std::int64_t l = 0; l < n; ++l) {
        if (th3d_void(temp[l], saln[l])) {
            th3d[l] = rt::spval;
        } else {
            const double t = temp[l], s = saln[l];
            th3d[l] = static_cast<float>(f(t, s) - tb);
        }
    }
}

// 7-term polynomial, 32-bit coefficients.
struct Poly7 {
    float c1, cT, cS, cT2, cTS, cT3, cT2S;
};
// 9-term polynomial, 32-bit coefficients.
struct Poly9 {
    float c1, cT, cS, cT2, cTS, cT3, cT2S, cS2, cTS2;
};
// 17-term rational function.
struct Rat17 {
    double n1, nT, nT2, nT3, nS, nST, nS2;
    double d1, dT, dT2, dT3, dT4, dS, dST, dST3, dS15, dS15T2;
};
// 12-term rational function.
struct Rat12 {
    double n1, nT, nT2, nST, nS, nS2;
    double d1, dT, dT2, dST, dS, dS2;
};

inline double sig(const Poly7& c, double t, double s) {
    const double c1 = c.c1, cT = c.cT, cS = c.cS, cT2 = c.cT2, cTS = c.cTS, cT3 = c.cT3, cT2S = c.cT2S;
    return (cS * s + c1) + t * ((cTS * s + cT) + ((s * cT2S + cT2) + cT3 * t) * t);
}
inline double sig(const Poly9& c, double t, double s) {
    const double c1 = c.c1, cT = c.cT, cS = c.cS, cT2 = c.cT2, cTS = c.cTS, cT3 = c.cT3, cT2S = c.cT2S,
                 cS2 = c.cS2, cTS2 = c.cTS2;
    return ((cS2 * s + cS) * s + c1) + t * (((cTS2 * s + cTS) * s + cT) + ((s * cT2S + cT2) + cT3 * t) * t);
}
inline double sig(const Rat17& c, double t, double s) {
    const double p = (((c.nT3 * t + c.nT2) * t + c.nT) * t + c.n1) + ((c.nS + c.nST * t) + c.nS2 * s) * s;
    const double q = ((((c.dT4 * t + c.dT3) * t + c.dT2) * t + c.dT) * t + c.d1) +
                     s * ((c.dS + t * (c.dST + c.dST3 * (t * t))) +
                          std::sqrt(std::max(s, 0.0)) * ((t * t) * c.dS15T2 + c.dS15));
    return p * (1.0 / q) - 1000.0;
}
inline double sig(const Rat12& c, double t, double s) {
    const double p = (((c.nT2 * t + c.nT) + c.nST * s) * t + c.n1) + (c.nS2 * s + c.nS) * s;
    const double q = (((c.dT2 * t + c.dT) + c.dST * s) * t + c.d1) + (c.dS2 * s + c.dS) * s;
    return p * (1.0 / q);
}

template <class C>
void th3d_fit(const C& c, const float* temp, const float* saln, float* th3d, int no, int mo, float thbase) {
    th3d_fill(temp, saln, th3d, no, mo, thbase, [&c](double t, double s) { return sig(c, t, s); });
}

constexpr Poly7 p1{-0.136471f, 0.0468181f, 0.807004f, -0.00745353f, -0.00294418f, 3.4357e-05f, 3.48658e-05f};
constexpr Poly7 p2{9.77093f, -0.0226493f, 0.789879f, -0.00643205f, -0.00262983f, 2.75835e-05f, 3.15235e-05f};
constexpr Poly9 p3{-0.04311829f,  0.05429948f,   0.8011774f,    -0.007641336f, -0.003258442f,
                   3.757643e-05f, 3.630361e-05f, 8.675546e-05f, 3.995086e-06f};
constexpr Poly9 p4{9.903308f,     -0.01618075f,  0.7819166f,     -0.006593939f, -0.002896464f,
                   3.038697e-05f, 3.266933e-05f, 0.0001180109f, 3.399511e-06f};

// Terms shared by the three 17-term fits.
constexpr double r17_nT = 7.347162586098158, r17_nT3 = 0.0003649243910981455, r17_nST = -0.0067168282786692355,
                 r17_nS2 = 0.001920320205576015, r17_dT2 = -4.478726546198392e-05,
                 r17_dT4 = 1.3651202389758572e-10, r17_dS = 0.0017632126669040377,
                 r17_dST = -8.806658325120647e-06, r17_dST3 = -1.8832689434804897e-10,
                 r17_dS15 = 5.74637767454321e-06, r17_dS15T2 = 1.4716275472242334e-09;

constexpr Rat17 p5{999.8408544484935,     r17_nT,   -0.05321123179284177, r17_nT3,  2.588057102399139,
                   r17_nST,               r17_nS2,  1.0,                  0.007281521011332709,
                   r17_dT2,               3.385100296580243e-07,          r17_dT4,  r17_dS,
                   r17_dST,               r17_dST3, r17_dS15,             r17_dS15T2};
constexpr Rat17 p6{1023.3339331810536,    r17_nT,   -0.053026559919912154, r17_nT3, 2.59745643095349,
                   r17_nST,               r17_nS2,  1.0134206492571303,    0.007281447783798626,
                   r17_dT2,               3.384121828659962e-07,           r17_dT4, r17_dS,
                   r17_dST,               r17_dST3, r17_dS15,              r17_dS15T2};
constexpr Rat17 p46{1046.6201144170125,    r17_nT,   -0.05286822517818891, r17_nT3, 2.606855759507841,
                    r17_nST,               r17_nS2,  1.0268412985142608,   0.007280935191060042,
                    r17_dT2,               3.381186424899119e-07,          r17_dT4, r17_dS,
                    r17_dST,               r17_dST3, r17_dS15,             r17_dS15T2};

// Terms shared by the three 12-term fits.
constexpr double r12_nT2 = -0.008132148944190969, r12_nST = 0.00451998450910903, r12_nS2 = 0.0004634788813278139,
                 r12_dT2 = -2.843834155214271e-05, r12_dST = -1.1887778959461776e-05,
                 r12_dS2 = -4.016396481292149e-06;

constexpr Rat12 p7{-0.14627567840659594, 0.0642473928326357,   r12_nT2, r12_nST, 0.8121397959170462, r12_nS2,
                   1.0,                  0.010316374535350838, r12_dT2, r12_dST, 0.0008952179236514252, r12_dS2};
constexpr Rat12 p8{10.029624056601328, 0.09691521886924585,  r12_nT2, r12_nST, 0.820919780893155,     r12_nS2,
                   1.0239910902536629, 0.010426842552120135, r12_dT2, r12_dST, 0.0009120799908354154, r12_dS2};
constexpr Rat12 p48{20.205523791609252, 0.129583044905856,    r12_nT2, r12_nST, 0.8296997658692638,    r12_nS2,
                    1.047982180507326,  0.010537310568889431, r12_dT2, r12_dST, 0.0009289420580194056, r12_dS2};

}  // namespace

void th3d_p1(const float* t, const float* s, float* r, int no, int mo, float b) { th3d_fit(p1, t, s, r, no, mo, b); }
void th3d_p2(const float* t, const float* s, float* r, int no, int mo, float b) { th3d_fit(p2, t, s, r, no, mo, b); }
void th3d_p3(const float* t, const float* s, float* r, int no, int mo, float b) { th3d_fit(p3, t, s, r, no, mo, b); }
void th3d_p4(const float* t, const float* s, float* r, int no, int mo, float b) { th3d_fit(p4, t, s, r, no, mo, b); }
void th3d_p5(const float* t, const float* s, float* r, int no, int mo, float b) { th3d_fit(p5, t, s, r, no, mo, b); }
void th3d_p6(const float* t, const float* s, float* r, int no, int mo, float b) { th3d_fit(p6, t, s, r, no, mo, b); }
void th3d_p7(const float* t, const float* s, float* r, int no, int mo, float b) { th3d_fit(p7, t, s, r, no, mo, b); }
void th3d_p8(const float* t, const float* s, float* r, int no, int mo, float b) { th3d_fit(p8, t, s, r, no, mo, b); }
void th3d_p46(const float* t, const float* s, float* r, int no, int mo, float b) {
    th3d_fit(p46, t, s, r, no, mo, b);
}
void th3d_p48(const float* t, const float* s, float* r, int no, int mo, float b) {
    th3d_fit(p48, t, s, r, no, mo, b);
}

bool th3d_known(int sigver) {
    return (sigver >= 1 && sigver <= 8) || sigver == 46 || sigver == 48;
}

void th3d_p(const float* t, const float* s, float* th, int no, int mo, int sigver, float thbase) {
    switch (sigver) {
        case 1: th3d_p1(t, s, th, no, mo, thbase); return;
        case 2: th3d_p2(t, s, th, no, mo, thbase); return;
        case 3: th3d_p3(t, s, th, no, mo, thbase); return;
        case 4: th3d_p4(t, s, th, no, mo, thbase); return;
        case 5: th3d_p5(t, s, th, no, mo, thbase); return;
        case 6: th3d_p6(t, s, th, no, mo, thbase); return;
        case 7: th3d_p7(t, s, th, no, mo, thbase); return;
        case 8: th3d_p8(t, s, th, no, mo, thbase); return;
        case 46: th3d_p46(t, s, th, no, mo, thbase); return;
        case 48: th3d_p48(t, s, th, no, mo, thbase); return;
        default:
            if (no < 1 || mo < 1) return;
            std::fill_n(th, std::int64_t(no) * mo, 0.0f);
    }
}
