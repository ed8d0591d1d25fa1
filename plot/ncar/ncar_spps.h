// SPPS: the mapping, pen moves and frames; GRIDAL's PERIM; the error
// package (ICFELL, ENTSR, NERRO, SEMESS, ERROF).
#pragma once

#include <string>
#include <string_view>

#include "ncar_types.h"

namespace ncar {

// ---- mapping -------------------------------------------------------------------

void set(float vl, float vr, float vb, float vt, float wl, float wr, float wb, float wt, int lf);
void set(const Mapping& m);
Mapping getset();
// User to fractional coordinates in the mapping in force (linear only).
float cufx(float x);
float cufy(float y);
// Fractional to user coordinates in the mapping in force (CFUX, CFUY).
float cfux(float rx);
float cfuy(float ry);

// ---- pen and frame -------------------------------------------------------------

void frstpt(float x, float y);
void vector(float x, float y);
// Flushes buffered output (PLOTIF(0,0,2)).
void flush();
void frame();

// ---- GRIDAL --------------------------------------------------------------------

void perim(int mj1, int mn1, int mj2, int mn2);

// ---- error package ---------------------------------------------------------------

// ICFELL: the error-package check (returns the error number, 0 if none).
int icfell(std::string_view message, int nerr);
// ENTSR (recovery mode irnew, the old one in irold), NERRO (the error
// number, 0 when none), SEMESS (its message), ERROF (clears it).
void entsr(int& irold, int irnew);
int nerro(int& nerr);
std::string semess(int itrim);
void errof();

}  // namespace ncar
