// The quorm model's archives as quormproc reads them: getdat, the reader
// of what it holds back, and the fields as getdat leaves them turned into
// the fields every map and section of quormproc draws (total or baroclinic
// velocities, densities with thbase added, kinetic energies, heights in
// centimetres, mixed-layer depths in metres, surface trends, evaporation
// minus precipitation, the ice defaults, the bottom interface, flag on
// land). The core's input and derive steps (namespace core) call them, with
// the thicknesses, vertical velocity, averaging and smoothing steps they
// share.
#pragma once

namespace core {
struct ArchiveForm;
}

namespace quormproc_fields {

extern const core::ArchiveForm archive;

}  // namespace quormproc_fields
