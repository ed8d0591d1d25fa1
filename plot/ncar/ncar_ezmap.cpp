// EZMAP (see ncar_ezmap.h).
#include "ncar_ezmap.h"
#include "ncar_layer.h"
#include "ncar_record.h"

#include <ncarg/ncargC.h>

namespace ncar {

// ---- set-up --------------------------------------------------------------------

void mappos(float xl, float xr, float yb, float yt) {
    Timed timed;
    c_mappos(xl, xr, yb, yt);
}

void mapsti(std::string_view name, int value) {
    Timed timed;
    // A writable, zero-ended copy for the C call, as in the other routines here that take text.
    std::string n = cstr(name);
    c_mapsti(n.data(), value);
}

void maproj(std::string_view proj, float plat, float plon, float rota) {
    Timed timed;
    std::string p = cstr(proj);
    c_maproj(p.data(), plat, plon, rota);
}

// Each plm points to two floats, even where the limits chosen by jlts use only the first or none.
void mapset(std::string_view jlts, float* plm1, float* plm2, float* plm3, float* plm4) {
    Timed timed;
    std::string j = cstr(jlts);
    c_mapset(j.data(), plm1, plm2, plm3, plm4);
}

// Needed after the set-up calls above and before projecting or drawing, since it works out the
// transformation they use.
void mapint() {
    Timed timed;
    c_mapint();
}

// ---- projections -----------------------------------------------------------------

void maptra(float rlat, float rlon, float& uval, float& vval) {
    Timed timed;
    c_maptra(rlat, rlon, &uval, &vval);
}

void maptri(float uval, float vval, float& rlat, float& rlon) {
    Timed timed;
    c_maptri(uval, vval, &rlat, &rlon);
}

// Unlike maptra, does not test the point against the map's edges, so a point beyond them can still
// get ordinary coordinates.
void maptrn(float rlat, float rlon, float& u, float& v) {
    Timed timed;
    c_maptrn(rlat, rlon, &u, &v);
}

// ---- lines -----------------------------------------------------------------------

void mapit(float rlat, float rlon, int ifst) {
    Timed timed;
    c_mapit(rlat, rlon, ifst);
    if (recording()) {
        // Recorded as a pen move or draw to the projected point (the
        // pieces MAPIT draws of it are not).
        float u = 0, v = 0;
        // Asks the C routine directly, as the time of this call is already being taken.
        c_maptra(rlat, rlon, &u, &v);
        // An ifst of 2 is recorded as a draw just like 1; a point that cannot be shown goes in
        // with u at 1e12.
        add_point(ifst == 0 ? Ev::move : Ev::draw, u, v);
    }
}

// Sends out the points MAPIT still buffers, so it belongs before a change of line colour or style.
void mapiq() {
    Timed timed;
    c_mapiq();
}

// ---- outline data sets -------------------------------------------------------------

void mdlnam(std::string_view flnm, int ilvl, int* iama) {
    // iama must have been set up by arinam, since the outlines are added to what it holds.
    Timed timed;
    std::string f = cstr(flnm);
    c_mdlnam(f.data(), ilvl, iama);
}

void mdlndr(std::string_view flnm, int ilvl) {
    Timed timed;
    std::string f = cstr(flnm);
    c_mdlndr(f.data(), ilvl);
}

void mdplbl() {
    Timed timed;
    c_mdplbl();
}

void mdpgrd() {
    Timed timed;
    c_mdpgrd();
}

bool mdipan(int iain, std::string_view anme) {
    Timed timed;
    std::string a = cstr(anme);
    return c_mdipan(iain, a.data()) != 0;
}

}  // namespace ncar
