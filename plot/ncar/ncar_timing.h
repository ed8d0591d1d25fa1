// The time spent inside NCAR Graphics (benchmarks).
#pragma once

namespace ncar {

// Starts counting the time spent inside NCAR Graphics calls of this layer.
void timing_start();
double timing_ncar_seconds();
// Declared at the top of a routine NCAR Graphics calls back (AREAS fill
// routines): its time counts as the system's own.
struct Callback {
    Callback();
    ~Callback();
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;

private:
    int saved_ = 0;
};

}  // namespace ncar
