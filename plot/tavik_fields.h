// Derived fields of the older model's archives: the fields as getdtm leaves
// them turned into the fields every map and section of tavikproc draws
// (thicknesses and interfaces in metres, height in centimetres, densities
// with thbase added, total velocities, the vertical velocity of each layer,
// surface trends, evaporation minus precipitation, the ice defaults, flag on
// land), with the thin-layer averages and the smoothing the deck asks for.
#pragma once

namespace archive_maps {
struct Run;
}

namespace tavik_fields {

// The whole sequence, once per run, after the workstation is open, on the
// deck head of the run handed in; the averaging, smoothing and copying
// steps are the shared ones of archive_maps. Stops the run (graphics
// closed) at a sea point of the bathymetry that holds no water in the
// archive when mthin is set and there are two layers or more.
// The thicknesses and layers the reader held back are read when first
// needed (archive_maps::HeldReader).
void derive(archive_maps::Run& run);

// The values getdtm leaves unset on column ii and row jj, by the reader's
// own rules: layer 1's density less thbase, the mixed-layer fields from
// layer 1. Before the thicknesses are put in metres. (The layers below the
// first, which the reader holds back, get their target density there when
// they are read.)
void complete_edges(float thbase);

// The sub-domain's points that the older archive cannot hold, where the
// turn of its grid leaves the data void, in the run's unheld.
void mark_unheld(archive_maps::Run& run);

}  // namespace tavik_fields
