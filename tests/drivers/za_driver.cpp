// Test driver for the full-grid size, the timers, wtime, the array-file
// routines and the sequential-file helpers: runs one command per line of
// standard input, so that tests can check log lines, stops and exit
// statuses as a program shows them. Results are printed as "= ..." lines.
//
// In text fields '~' stands for a blank (trailing blanks of a status text).
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "mod_xc.h"
#include "mod_za.h"
#include "rt/array.h"
#include "rt/stop.h"
#include "rt/units.h"
#include "wtime.h"
#include "zh.h"

namespace {

// Takes its argument by value, so the caller's string keeps its '~' signs; "old~~" comes back as
// "old" followed by two blanks.
std::string decode(std::string s) {
    for (char& c : s)
        if (c == '~') c = ' ';
    return s;
}

// Takes what is left of the command line after the >> reads, so a name or text in last place may
// contain blanks. Leading blanks are cut before '~' is decoded: "  ~a b" gives " a b", with its
// first blank kept. Trailing blanks stay, and a rest that is empty or all blanks gives an empty
// string.
std::string rest_of(std::istringstream& in) {
    std::string r;
    std::getline(in, r);
    const auto b = r.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : decode(r.substr(b));
}

// The flush after each line puts the result out before a later command can stop the process.
void say(const std::string& s) {
    rt::text_write(6, "= " + s);
    rt::text_flush(6);
}

// Nine significant digits are enough to tell any two 32-bit reals apart; 0.1 held as a float
// prints as 0.100000001.
std::string g9(double x) {
    char b[64];
    std::snprintf(b, sizeof b, "%.9g", x);
    return b;
}

// The field and its mask outlive a single command: one line can fill h, a later one write it to a
// unit and another read it back or dump it.
rt::Array2<float> h;
rt::Array2<int> mask;

// Allocates both arrays on first use and again when the number of points no longer matches
// idm*jdm; otherwise the values of earlier commands stay. Testing h alone is enough because the
// two are allocated together. The grid size must be set before, by "xcspmd" or "size".
void need_arrays() {
    if (!h.allocated() || h.size() != std::int64_t(mod_xc::idm) * mod_xc::jdm) {
        h.alloc(mod_xc::idm, mod_xc::jdm);
        mask.alloc(mod_xc::idm, mod_xc::jdm);
    }
}

// True only when all the bytes asked for were read. A longer file passes with its tail ignored; a
// shorter one fails after part of the buffer has been overwritten.
bool load_raw(const std::string& path, void* p, std::size_t bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const std::size_t got = std::fread(p, 1, bytes, f);
    std::fclose(f);
    return got == bytes;
}

// fclose stands first in the condition so that the file is closed after a short write too, and so
// that an error met while the last buffered bytes go out counts as a failure.
bool save_raw(const std::string& path, const void* p, std::size_t bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const std::size_t put = std::fwrite(p, 1, bytes, f);
    return std::fclose(f) == 0 && put == bytes;
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        // A stream per line confines a missing or malformed number to its own command.
        std::istringstream in(line);
        std::string cmd;
        // Blank lines fail the read and are skipped like '#' lines; a successful read is never
        // empty, so cmd[0] exists.
        if (!(in >> cmd) || cmd[0] == '#') continue;
        int u = 0;
        if (cmd == "xcspmd") {
            mod_xc::xcspmd();
            say("idm " + std::to_string(mod_xc::idm) + " jdm " + std::to_string(mod_xc::jdm) + " lp " +
                std::to_string(linepr.lp) + " mnproc " + std::to_string(mod_xc::mnproc));
        } else if (cmd == "size") {
            in >> mod_xc::idm >> mod_xc::jdm;
        } else if (cmd == "zaiost") {
            mod_za::zaiost();
            say("n2drec " + std::to_string(mod_za::n2drec));
        } else if (cmd == "zaiopf") {
            std::string st;
            in >> u >> st;
            // The line gives unit, status and then the name, unlike the call. The status is
            // already read, so the order in which the arguments are evaluated does not matter.
            mod_za::zaiopf(rest_of(in), decode(st), u);
        } else if (cmd == "zaiopn") {
            std::string st;
            in >> u >> st;
            mod_za::zaiopn(decode(st), u);
        } else if (cmd == "zaiope") {
            std::string st;
            in >> u >> st;
            mod_za::zaiope(rest_of(in), decode(st), u);
        } else if (cmd == "zaiopi") {
            in >> u;
            bool lopen = false;
            mod_za::zaiopi(lopen, u);
            say(lopen ? "open" : "free");
        } else if (cmd == "zaiocl") {
            in >> u;
            mod_za::zaiocl(u);
        } else if (cmd == "zaiofl") {
            in >> u;
            mod_za::zaiofl(u);
        } else if (cmd == "zaiorw") {
            in >> u;
            mod_za::zaiorw(u);
        } else if (cmd == "zaiosk") {
            in >> u;
            mod_za::zaiosk(u);
        } else if (cmd == "iarec") {
            in >> u;
            say(std::to_string(mod_za::iarec(u)));
        } else if (cmd == "fill") {  // fill X: every point of h
            double x;
            in >> x;
            need_arrays();
            h.fill(static_cast<float>(x));
        } else if (cmd == "setv") {  // setv I J X
            int i, j;
            double x;
            in >> i >> j >> x;
            need_arrays();
            h(i, j) = static_cast<float>(x);
        } else if (cmd == "mask") {  // mask FILE: idm*jdm native 32-bit integers
            need_arrays();
            // A failed load only prints a line; the run goes on and its exit status does not
            // change.
            if (!load_raw(rest_of(in), mask.data(), mask.size() * sizeof(int))) say("mask file unreadable");
        } else if (cmd == "zaiord" || cmd == "zaiordm") {
            in >> u;
            need_arrays();
            float hmin = 0, hmax = 0;
            // Both spellings share this branch; the trailing "m" alone turns the masked variant
            // on.
            mod_za::zaiord(h, mask, cmd == "zaiordm", hmin, hmax, u);
            say("range " + g9(hmin) + " " + g9(hmax));
        } else if (cmd == "zaiowr" || cmd == "zaiowrm") {
            in >> u;
            need_arrays();
            float hmin = 0, hmax = 0;
            mod_za::zaiowr(h, mask, cmd == "zaiowrm", hmin, hmax, u, true);
            say("range " + g9(hmin) + " " + g9(hmax));
        } else if (cmd == "zaiord3") {  // zaiord3 U L: L records into a 3-D array, dumped whole
            int l;
            in >> u >> l;
            need_arrays();
            // Lives for this command only: the ranges are printed per level, the values are
            // dropped and h keeps its field.
            rt::Array3<float> h3(mod_xc::idm, mod_xc::jdm, l);
            rt::Array1<float> mn(l), mx(l);
            mod_za::zaiord3(h3, l, mask, false, mn, mx, u);
            for (int k = 1; k <= l; ++k) say("range3 " + std::to_string(k) + " " + g9(mn(k)) + " " + g9(mx(k)));
        } else if (cmd == "zaiowr3") {  // zaiowr3 U L: h written L times, level k plus k-1
            int l;
            in >> u >> l;
            need_arrays();
            rt::Array3<float> h3(mod_xc::idm, mod_xc::jdm, l);
            // With h at 2.5 everywhere and L = 3 the levels hold 2.5, 3.5 and 4.5, so a level out
            // of place shows in the ranges.
            for (int k = 1; k <= l; ++k)
                for (int j = 1; j <= mod_xc::jdm; ++j)
                    for (int i = 1; i <= mod_xc::idm; ++i) h3(i, j, k) = h(i, j) + static_cast<float>(k - 1);
            rt::Array1<float> mn(l), mx(l);
            mod_za::zaiowr3(h3, l, mask, false, mn, mx, u, true);
            for (int k = 1; k <= l; ++k) say("range3 " + std::to_string(k) + " " + g9(mn(k)) + " " + g9(mx(k)));
        } else if (cmd == "dump") {  // dump FILE: h as native 32-bit reals
            need_arrays();
            if (!save_raw(rest_of(in), h.data(), h.size() * sizeof(float))) say("dump failed");
        } else if (cmd == "clock") {  // clock COUNT RATE MAX: the injected clock
            int count, rate, max;
            in >> count >> rate >> max;
            wtime_set_clock(count, rate, max);
        } else if (cmd == "wtime") {
            say("wtime " + g9(wtime()));
        } else if (cmd == "xctmrn") {
            in >> u;
            mod_xc::xctmrn(u, rest_of(in));
        } else if (cmd == "xctmr0") {
            in >> u;
            mod_xc::xctmr0(u);
        } else if (cmd == "xctmr1") {
            in >> u;
            mod_xc::xctmr1(u);
        } else if (cmd == "xctmri") {
            mod_xc::xctmri();
        } else if (cmd == "xctmrp") {
            mod_xc::xctmrp();
        } else if (cmd == "xcsync") {
            mod_xc::xcsync(true);
        } else if (cmd == "xcstop") {
            mod_xc::xcstop(rest_of(in));
        } else if (cmd == "zhopen") {  // zhopen U FORM STAT IRLEN
            std::string form, st;
            int irlen;
            in >> u >> form >> st >> irlen;
            zhopen(u, decode(form), decode(st), irlen);
            say("opened");
        } else if (cmd == "zhopnc") {  // zhopnc U FORM STAT IRLEN FILE
            std::string form, st;
            int irlen;
            in >> u >> form >> st >> irlen;
            zhopnc(u, rest_of(in), decode(form), decode(st), irlen);
            say("opened");
        } else if (cmd == "twrite") {  // twrite U TEXT
            in >> u;
            rt::text_write(u, rest_of(in));
        } else if (cmd == "tread") {
            in >> u;
            std::string t;
            // The "line " prefix keeps an empty record, or one reading "eof", distinct from the
            // end of the file.
            say(rt::text_read(u, t) ? "line " + t : "eof");
        } else if (cmd == "tclose") {
            in >> u;
            rt::text_close(u);
        } else if (cmd == "zhflsh") {
            in >> u;
            zhflsh(u);
        } else if (cmd == "zhdate") {
            std::string d;
            zhdate(d);
            // The brackets make blanks at either end visible.
            say("date [" + d + "]");
        } else if (cmd == "zhsec") {
            // Starts negative so that a value left unset is reported; the time itself differs
            // between runs, so only its sign is printed.
            double s = -1;
            zhsec(s);
            say(s >= 0.0 ? "sec ok" : "sec negative");
        } else if (cmd == "len_trim") {
            std::string t;
            std::getline(in, t);
            // rest_of would cut every leading blank, but here they count, so only the separator
            // goes: "len_trim", two blanks and "ab~~" pass on " ab" plus two blanks.
            if (!t.empty() && t[0] == ' ') t.erase(0, 1);
            say("len_trim " + std::to_string(len_trim(decode(t))));
        } else if (cmd == "sse") {  // the 16-byte vector loop for unmasked ranges
            // No command passes false, so there is no way back within a run; compare the two loops
            // in separate runs.
            mod_za::zaio_use_sse(true);
        } else if (cmd == "say") {
            say(rest_of(in));
        } else if (cmd == "log") {  // log TEXT: a log line of its own, as a program's notice
            rt::text_write(6, rest_of(in));
        } else {
            say("unknown command " + cmd);
            // A mistyped command ends the run at once with status 2, leaving the remaining lines
            // unread.
            return 2;
        }
    }
    rt::stop_success();
}
