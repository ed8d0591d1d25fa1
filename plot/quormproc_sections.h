// The cross-section phase of quormproc: layer labels, the section deck, the
// section palette, the mixed- and boundary-layer files and the section
// fields, then the sections themselves and the end of the run.
#pragma once

#include <string>

#include "rt/array.h"

// What the section phase reads of the run.
struct QuormRun {
    int kkin = 0, artype = 0, gray = 0;
    bool baclin = false;
    const std::string* ctrc_name = nullptr;   // (1..ntracr), 56 characters
    const std::string* ctrc_units = nullptr;  // (1..ntracr), 8 characters
    std::string label;                        // the 81-character map title
    std::string region;                       // 12 characters
    int lalolb = 0, loclab = 0;
    float csn = 0, csb = 0;
    const rt::Array1<float>* cntrs = nullptr;
    const rt::Array3<float>* w = nullptr;     // vertical velocity, layer k in slot 2k
    // Fills the second slot of each layer of the layer fields, which only
    // sections read (called once sections are drawn).
    void (*second_slots)() = nullptr;
};

// Runs after the last layer group; ends the run.
[[noreturn]] void quormproc_sections(const QuormRun& run, int& nquad, int& ncount);
