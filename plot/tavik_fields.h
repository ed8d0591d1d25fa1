// Derived fields of the older model's archives: the fields as getdtm leaves
// them turned into the fields every map and section of tavikproc draws
// (thicknesses and interfaces in metres, height in centimetres, densities
// with thbase added, total velocities, the vertical velocity of each layer,
// surface trends, evaporation minus precipitation, the ice defaults, flag on
// land), with the thin-layer averages and the smoothing the deck asks for.
#pragma once

#include "rt/array.h"

namespace tavik_fields {

// Deck values the derived fields depend on.
struct Settings {
    float thbase = 0;
    float film = 0.001f;  // smallest layer weight of the smoothing
    bool baclin = false;  // layer velocities stay baroclinic
    bool smooth = false;  // smooth the layer, velocity and interface fields
    bool mthin = false;   // thin-layer averages with the sea check
};

// Work arrays of the main program that the steps fill or use as scratch.
struct Work {
    rt::Array3<float>& w;  // (ii, jj, 2 kk): vertical velocity, layer k in slot 2k
    rt::Array2<float>& dpdx;
    rt::Array2<float>& dpdy;
    rt::Array2<float>& util1;
    rt::Array2<float>& uflux;
    rt::Array2<float>& vflux;
    rt::Array2<float>& work;  // scratch of every smoother
};

// The whole sequence, once per run, after the workstation is open. Stops
// the run (graphics closed) at a sea point of the bathymetry that holds no
// water in the archive when s.mthin is set and there are two layers or more.
void derive(const Settings& s, Work& wk);

// The values getdtm leaves unset on column ii and row jj, by the reader's
// own rules: densities less thbase (layer 1 from the record, deeper layers
// their target density), the mixed-layer fields from layer 1.
void complete_edges(float thbase);

}  // namespace tavik_fields
