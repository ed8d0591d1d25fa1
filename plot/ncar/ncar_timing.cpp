// The guard around every call into NCAR Graphics and the time spent inside
// it (see ncar_timing.h, ncar_layer.h).
#include <chrono>

#include "ncar_timing.h"
#include "ncar_layer.h"
#include "rt/stop.h"

extern "C" void _gfortran_flush_i4(int* unit);

namespace ncar {

namespace {

// Time inside NCAR Graphics: counted while at least one layer call is in
// progress and no callback into the system's code is running.
struct Timing {
    bool on = false;
    int depth = 0;
    double seconds = 0;
    std::chrono::steady_clock::time_point since;
};
Timing timing;

// The run's flush of buffered output reaches NCAR's Fortran units.
struct Hooks {
    Hooks() { rt::set_library_flush(flush_fortran_units); }
};
Hooks hooks;

}  // namespace

void flush_fortran_units() { _gfortran_flush_i4(nullptr); }

Timed::Timed() {
    ++rt::library_depth;
    if (timing.on && timing.depth++ == 0) timing.since = std::chrono::steady_clock::now();
}

Timed::~Timed() {
    if (timing.on && --timing.depth == 0)
        timing.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - timing.since).count();
    if (--rt::library_depth == 0) stop_if_output_failed();
}

void timing_start() {
    timing.on = true;
    timing.depth = 0;
    timing.seconds = 0;
}

double timing_ncar_seconds() { return timing.seconds; }

Callback::Callback() {
    if (timing.on && timing.depth > 0) {
        timing.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - timing.since).count();
        saved_ = timing.depth;
        timing.depth = 0;
    }
}

Callback::~Callback() {
    if (timing.on && saved_ > 0) {
        timing.depth = saved_;
        timing.since = std::chrono::steady_clock::now();
    }
}

}  // namespace ncar
