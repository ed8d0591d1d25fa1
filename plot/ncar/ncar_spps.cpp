// SPPS: the mapping, pen moves and frames; GRIDAL's PERIM; the error
// package (see ncar_spps.h).
#include <cmath>

#include "ncar_spps.h"
#include "ncar_layer.h"
#include "ncar_record.h"

#include <ncarg/ncargC.h>

namespace ncar {

// ---- mapping -------------------------------------------------------------------

Mapping current() {
    Mapping m;
    c_getset(&m.vl, &m.vr, &m.vb, &m.vt, &m.wl, &m.wr, &m.wb, &m.wt, &m.lf);
    return m;
}

float to_frac(float u, float w0, float w1, float v0, float v1, bool logscale) {
    if (logscale) {
        // Zero and negative values have no logarithm; written as a negated test, this catches NaN
        // as well and answers v0.
        if (!(u > 0 && w0 > 0 && w1 > 0)) return v0;
        u = std::log10(u);
        w0 = std::log10(w0);
        w1 = std::log10(w1);
    }
    // A window of no extent would divide by zero below.
    if (w1 == w0) return v0;
    return v0 + (u - w0) / (w1 - w0) * (v1 - v0);
}

// lf 3 and 4 make x logarithmic, lf 2 and 4 make y logarithmic.
float frac_x(const Mapping& m, float x) { return to_frac(x, m.wl, m.wr, m.vl, m.vr, m.lf == 3 || m.lf == 4); }
float frac_y(const Mapping& m, float y) { return to_frac(y, m.wb, m.wt, m.vb, m.vt, m.lf == 2 || m.lf == 4); }

void set(float vl, float vr, float vb, float vt, float wl, float wr, float wb, float wt, int lf) {
    Timed timed;
    c_set(vl, vr, vb, vt, wl, wr, wb, wt, lf);
    if (recording()) add(Ev::set);
}

void set(const Mapping& m) {
    // This guard nests with the one in the overload called below; Timed counts its depth, so the
    // time is added once.
    Timed timed;
    set(m.vl, m.vr, m.vb, m.vt, m.wl, m.wr, m.wb, m.wt, m.lf);
}

Mapping getset() {
    Timed timed;
    return current();
}

float cufx(float x) {
    Timed timed;
    return frac_x(current(), x);
}
float cufy(float y) {
    Timed timed;
    return frac_y(current(), y);
}

float cfux(float rx) {
    Timed timed;
    return c_cfux(rx);
}
float cfuy(float ry) {
    Timed timed;
    return c_cfuy(ry);
}

// ---- pen and frame -------------------------------------------------------------

void frstpt(float x, float y) {
    Timed timed;
    c_frstpt(x, y);
    if (recording()) add_point(Ev::move, x, y);
}

void vector(float x, float y) {
    Timed timed;
    c_vector(x, y);
    if (recording()) add_point(Ev::draw, x, y);
}

void flush() {
    Timed timed;
    c_plotif(0.f, 0.f, 2);
}

void frame() {
    Timed timed;
    if (recording()) add(Ev::frame);
    c_frame();
    frame_made();
}

// ---- GRIDAL --------------------------------------------------------------------

void perim(int mj1, int mn1, int mj2, int mn2) {
    Timed timed;
    c_perim(mj1, mn1, mj2, mn2);
    if (recording()) add(Ev::perim);
}

// ---- error package ---------------------------------------------------------------

int icfell(std::string_view message, int nerr) {
    Timed timed;
    // c_icfell needs a terminated string, which a string_view does not promise.
    std::string m = cstr(message);
    return c_icfell(m.data(), nerr);
}

void entsr(int& irold, int irnew) {
    Timed timed;
    c_entsr(&irold, irnew);
}

int nerro(int& nerr) {
    Timed timed;
    return c_nerro(&nerr);
}

std::string semess(int itrim) {
    Timed timed;
    const char* m = c_semess(itrim);
    // A null message becomes an empty string; the trimming works on this copy, not on the
    // library's text.
    std::string s = m ? std::string(m) : std::string();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void errof() {
    Timed timed;
    c_errof();
}

}  // namespace ncar
