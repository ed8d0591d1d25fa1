// Smoothing of sub-domain fields (ii by jj, column-major, mod_plot sizes).
//
// psmoo, usmoo, vsmoo, qsmoo: one 1-2-1 pass along j, then one along i,
// confined to the sea-segment lists of the p, u, v or q grid; flag points
// stay flag and are never used as neighbours; points outside every run are
// neither read nor written. blist is caller scratch of ii*jj values, not
// the same array as alist.
//
// psmo1: flux-form smoothing of an interface-depth field, every flux
// limited by the distance to the bottom pbot, so that no interface is
// pushed below the bottom; the sum along each p run is kept. blist is not
// used for the fluxes (they need (ii+1) by (jj+1) faces and are held
// inside); it is kept in the argument list for the callers.
#pragma once

void psmoo(float* alist, float* blist);
void usmoo(float* alist, float* blist);
void vsmoo(float* alist, float* blist);
void qsmoo(float* alist, float* blist);
void psmo1(float* alist, float* blist, const float* pbot);
