// The cross-section phase of quormproc: layer labels, the section deck, the
// section palette, the mixed- and boundary-layer files and the section
// fields, then the sections themselves and the end of the run. It reads the
// run record of the archive programs, handed in.
#pragma once

namespace core {
struct Run;
}

// Runs after the last layer group; ends the run.
// every_layer brings in every layer the sections read (and its vertical
// velocity), once the run goes on to draw them.
[[noreturn]] void quormproc_sections(core::Run& run, void (*every_layer)(core::Run& run));
