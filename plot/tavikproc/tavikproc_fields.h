// The older model's archives as tavikproc reads them: getdtm, the reader
// of what it holds back, and the fields as getdtm leaves them turned into
// the fields every map and section of tavikproc draws (thicknesses and
// interfaces in metres, height in centimetres, densities with thbase
// added, total velocities, surface trends, evaporation minus
// precipitation, the ice defaults, flag on land). The core's input and
// derive steps (namespace core) call them, with the thicknesses, vertical
// velocity, averaging and smoothing steps they share; the thin-layer
// averages stop the run (graphics closed) at a sea point of the bathymetry
// that holds no water in the archive when mthin is set and there are two
// layers or more.
#pragma once

namespace core {
struct ArchiveForm;
}

namespace tavikproc_fields {

extern const core::ArchiveForm archive;

}  // namespace tavikproc_fields
