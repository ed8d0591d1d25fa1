// EZMAP: the map set-up, projections, lines drawn on the map, and the
// outline data sets.
#pragma once

#include <string_view>

namespace ncar {

// ---- set-up --------------------------------------------------------------------

// MAPPOS, MAPSTI, MAPROJ, MAPSET, MAPINT.
void mappos(float xl, float xr, float yb, float yt);
void mapsti(std::string_view name, int value);
void maproj(std::string_view proj, float plat, float plon, float rota);
void mapset(std::string_view jlts, float* plm1, float* plm2, float* plm3, float* plm4);
void mapint();

// ---- projections -----------------------------------------------------------------

// MAPTRA: the projection of (rlat, rlon) in the current map; uval is 1e12
// when the point cannot be shown.
void maptra(float rlat, float rlon, float& uval, float& vval);
// MAPTRI: the latitude and longitude of the map point (uval, vval); rlat is
// 1e12 when the point lies outside the map.
void maptri(float uval, float vval, float& rlat, float& rlon);
// MAPTRN.
void maptrn(float rlat, float rlon, float& u, float& v);

// ---- lines -----------------------------------------------------------------------

// MAPIT: the pen to (rlat, rlon) of the current map, up (ifst 0) or down
// (2: whatever the distance); the line is broken where it leaves the map or
// jumps from one side of the map to the other. MAPIQ ends a line.
void mapit(float rlat, float rlon, int ifst);
void mapiq();

// ---- outline data sets -------------------------------------------------------------

// MDLNAM (add the outlines of data set flnm at level ilvl to the area map),
// MDLNDR (draw them), MDPLBL, MDPGRD, and MDIPAN (is area iain a part of
// the area named anme?).
void mdlnam(std::string_view flnm, int ilvl, int* iama);
void mdlndr(std::string_view flnm, int ilvl);
void mdplbl();
void mdpgrd();
bool mdipan(int iain, std::string_view anme);

}  // namespace ncar
