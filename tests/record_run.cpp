// Linked into a test build of a plot program: records what the run draws
// from its start and writes, at the end of every frame, the frame's texts,
// mappings and laid-out boxes to the file RECORD_FILE names (nothing when
// unset), in the lines of record_lines.h.
#include <cstdio>
#include <cstdlib>

#include "ncar.h"
#include "record_lines.h"

namespace {

std::FILE* record = nullptr;

void frame_end() {
    if (!record) return;
    write_record_lines(record);
    ncar::record_start();
}

// Starts at load time, before the program's first drawing.
const bool started = [] {
    if (const char* name = std::getenv("RECORD_FILE")) {
        record = std::fopen(name, "w");
        ncar::record_start();
        ncar::set_frame_end(frame_end);
    }
    return true;
}();

}  // namespace
