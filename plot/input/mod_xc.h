// Full-grid size, log unit and wall-clock timers.
//
// mod_xc holds the size idm by jdm of the full model grid (read from the
// head of "regional.grid.b" by xcspmd) and a table of 97 timers; the shared
// record linepr holds the log unit lp.
#pragma once

#include <string>
#include <string_view>

#include "linepr.h"
#include "rt/array.h"

namespace mod_xc {

extern int idm;     // full-grid points in i
extern int jdm;     // full-grid points in j
extern int mnproc;  // number of this process (1)

constexpr int ntimer = 97;      // timer slots 1..97
constexpr int itotal = ntimer;  // slot 97 is the total timer

extern rt::Array1<std::string> cc;  // name of each slot, 6 characters; blanks = unnamed
extern rt::Array1<int> nc;          // completed intervals per slot
extern rt::Array1<double> tc;       // accumulated seconds per slot
extern rt::Array1<double> t0;       // start of each slot's open interval (wtime seconds)

// Sets mnproc and lp, reads idm and jdm from "regional.grid.b", echoes
// them and starts the timers. The file stays open on text unit
// grid_b_unit after those two lines, where the grid reader (getdepth)
// reads on: it is read once, so it may also be a pipe or a named FIFO.
void xcspmd();
constexpr int grid_b_unit = 11;

// Timers: clear the table and start the total timer; name slot n; start
// and end an interval of slot n; print the table and restart.
void xctmri();
void xctmrn(int n, std::string_view cname);
void xctmr0(int n);
void xctmr1(int n);
void xctmrp();

// Flushes the log unit when lflush is true.
void xcsync(bool lflush);

// Prints the timer table and, when cerror is not blank, the message
// between rows of asterisks; stops with "(xcstop)".
[[noreturn]] void xcstop(std::string_view cerror);

}  // namespace mod_xc
