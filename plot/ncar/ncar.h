// The drawing library's one door to NCAR Graphics: every drawing unit calls
// NCAR Graphics through this layer. Besides const-correct calls with float
// coordinates (and the Fortran entries the C binding lacks) it keeps a run's
// graphics sound and repeatable: the calls' tape and replay (every GKS call
// taped through the linker's wraps, so that a drawn layer can be sent again
// or left out and drawn by a frame process), the stop for a workstation that
// cannot take its output (GKS's error handler, wrapped too), the time spent
// inside NCAR Graphics, and an optional recording mode for the tests.
//
// One header a part: the records it hands out (ncar_types.h), the layer's
// own services (recording, taping, the frames' fill control, timing), then
// one header per NCAR package (GKS, SPPS with GRIDAL's PERIM and the error
// package, PLOTCHAR, CONPACK, AREAS, EZMAP). The units behind them share
// ncar_layer.h among themselves.
#pragma once

#include "ncar_types.h"
#include "ncar_record.h"
#include "ncar_tape.h"
#include "ncar_frames.h"
#include "ncar_timing.h"
#include "ncar_gks.h"
#include "ncar_spps.h"
#include "ncar_plotchar.h"
#include "ncar_conpack.h"
#include "ncar_areas.h"
#include "ncar_ezmap.h"
