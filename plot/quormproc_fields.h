// Derived fields of the quorm model's archives: the fields as getdat leaves
// them turned into the fields every map and section of quormproc draws
// (total or baroclinic velocities, densities with thbase added, kinetic
// energies, heights in centimetres, mixed-layer depths in metres, surface
// trends, evaporation minus precipitation, the ice defaults, the bottom
// interface, flag on land), with the thin-layer averages and the smoothing
// the deck asks for.
#pragma once

namespace archive_maps {
struct Run;
}

namespace quormproc_fields {

// The whole sequence, once per run, after the workstation is open, on the
// deck head of the run handed in; the thicknesses, vertical velocity,
// averaging and smoothing steps are the shared ones of archive_maps. The
// thicknesses and layers the reader held back are read when first needed
// (archive_maps::HeldReader).
void derive(archive_maps::Run& run);

}  // namespace quormproc_fields
