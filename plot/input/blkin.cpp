// Parameter-deck readers: one parameter line per call, echoed to the log,
// the name checked against the one(s) expected at this point of the deck.
#include "blkin.h"

#include <initializer_list>
#include <string>

#include "mod_xc.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace {

// The deck (standard input).
constexpr int deck = 5;

// Reads one parameter line: the value, then the name into cvarin. End of
// the deck and an unreadable value end the run with the reader's report.
template <typename T>
void read_line(T& value, std::string& cvarin) {
    std::string why;
    if (rt::free_read(deck, {rt::FmtTarget(&value), rt::FmtTarget(&cvarin, 6)}, &why) != rt::FreeStatus::ok) {
        rt::io_error(why);
    }
}

// Index (1-based) of the first expected name equal to cvarin, 0 if none.
int match(const std::string& cvarin, std::initializer_list<std::string_view> expected) {
    int n = 0;
    for (std::string_view c : expected) {
        ++n;
        if (cvarin == rt::fixed_length(c, 6)) return n;
    }
    return 0;
}

// The error lines for a name that is none of the expected ones; stops.
[[noreturn]] void wrong_name(std::string_view routine, const std::string& cvarin,
                             std::initializer_list<std::string_view> expected) {
    std::string should;
    for (std::string_view c : expected) {
        if (!should.empty()) should += " or ";
        should += rt::fixed_length(c, 6);
    }
    const std::string head = "error in " + std::string(routine) + " - input ";
    rt::free_stop(linepr.lp, {head, cvarin, " but should be ", should});
}

void echo_int(const std::string& cvarin, int ivar) {
    rt::fmt_write(linepr.lp, "('blkini: ',a6,' =',i6)", {cvarin, ivar});
    rt::text_flush(linepr.lp);
}

void echo_real(std::string_view cfmt, const std::string& cvarin, float rvar) {
    rt::fmt_write(linepr.lp, cfmt, {cvarin, rvar});
    rt::text_flush(linepr.lp);
}

// Two- and three-name real readers: check first, echo with the format of
// the name that came; no echo for a wrong name.
void blkinr_n(std::string_view routine, std::string& cvarin, float& rvar, int& nvar,
              std::initializer_list<std::string_view> cvars, std::initializer_list<std::string_view> cfmts) {
    read_line(rvar, cvarin);
    const int n = match(cvarin, cvars);
    if (n == 0) wrong_name(routine, cvarin, cvars);
    nvar = n;
    echo_real(cfmts.begin()[n - 1], cvarin, rvar);
}

// Two- and three-name integer readers: echo, then check.
void blkini_n(std::string_view routine, std::string& cvarin, int& ivar, int& nvar,
              std::initializer_list<std::string_view> cvars) {
    read_line(ivar, cvarin);
    echo_int(cvarin, ivar);
    const int n = match(cvarin, cvars);
    if (n == 0) wrong_name(routine, cvarin, cvars);
    nvar = n;
}

}  // namespace

void blkinr(float& rvar, std::string_view cvar, std::string_view cfmt) {
    static std::string cvarin(6, ' ');
    read_line(rvar, cvarin);
    echo_real(cfmt, cvarin, rvar);
    if (match(cvarin, {cvar}) == 0) wrong_name("blkinr", cvarin, {cvar});
}

void blkinr2(float& rvar, int& nvar, std::string_view cvar1, std::string_view cfmt1, std::string_view cvar2,
             std::string_view cfmt2) {
    static std::string cvarin(6, ' ');
    blkinr_n("blkinr2", cvarin, rvar, nvar, {cvar1, cvar2}, {cfmt1, cfmt2});
}

void blkinr3(float& rvar, int& nvar, std::string_view cvar1, std::string_view cfmt1, std::string_view cvar2,
             std::string_view cfmt2, std::string_view cvar3, std::string_view cfmt3) {
    static std::string cvarin(6, ' ');
    blkinr_n("blkinr3", cvarin, rvar, nvar, {cvar1, cvar2, cvar3}, {cfmt1, cfmt2, cfmt3});
}

void blkini(int& ivar, std::string_view cvar) {
    static std::string cvarin(6, ' ');
    read_line(ivar, cvarin);
    echo_int(cvarin, ivar);
    if (match(cvarin, {cvar}) == 0) wrong_name("blkini", cvarin, {cvar});
}

void blkini2(int& ivar, int& nvar, std::string_view cvar1, std::string_view cvar2) {
    static std::string cvarin(6, ' ');
    blkini_n("blkini2", cvarin, ivar, nvar, {cvar1, cvar2});
}

void blkini3(int& ivar, int& nvar, std::string_view cvar1, std::string_view cvar2, std::string_view cvar3) {
    static std::string cvarin(6, ' ');
    blkini_n("blkini3", cvarin, ivar, nvar, {cvar1, cvar2, cvar3});
}

void blkinl(bool& lvar, std::string_view cvar) {
    static std::string cvarin(6, ' ');
    int ivar = 0;
    read_line(ivar, cvarin);
    lvar = ivar != 0;
    rt::fmt_write(linepr.lp, "('blkinl: ',a6,' =',l6)", {cvarin, lvar});
    rt::text_flush(linepr.lp);
    if (match(cvarin, {cvar}) == 0) wrong_name("blkinl", cvarin, {cvar});
}
