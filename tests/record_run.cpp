// Linked into a test build of a plot program: records what the run draws
// from its start and writes, when it ends, the texts, mappings, laid-out
// boxes and frames to the file RECORD_FILE names (nothing when unset), in
// the lines of record_lines.h.
#include <cstdio>
#include <cstdlib>

#include "ncar.h"
#include "record_lines.h"

namespace {

void write_record() {
    const char* name = std::getenv("RECORD_FILE");
    if (!name) return;
    std::FILE* f = std::fopen(name, "w");
    if (!f) return;
    write_record_lines(f);
    std::fclose(f);
}

// Starts at load time, before the program's first drawing; the record is
// written by the exit that ends every run.
const bool started = [] {
    if (std::getenv("RECORD_FILE")) {
        ncar::record_start();
        std::atexit(write_record);
    }
    return true;
}();

}  // namespace
