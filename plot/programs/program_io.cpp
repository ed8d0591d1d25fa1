// The plot programs' deck line, log, stop and track-file helpers.
#include "program_io.h"

#include <optional>

#include "rt/chars.h"
#include "rt/env_files.h"
#include "rt/freefmt.h"
#include "rt/units.h"

namespace program_io {

std::string trim(std::string_view s) { return std::string(rt::trim_right(s)); }

void log_flush() { rt::text_flush(6); }

void fail(std::initializer_list<rt::FmtArg> items) { rt::free_stop(6, items); }

std::string read_plain_line(const char* what) {
    std::string line;
    // text_read returns false when no line is left.
    if (!rt::text_read(5, line)) rt::io_error(std::string("end of the parameter deck reading the ") + what);
    return line;
}

// ltrack is true for either kind of file, ltrack_xy only for one in grid points. TRACKS_XY is not
// looked at when TRACKS is set.
TrackSettings read_track_settings() {
    TrackSettings t;
    t.flnmtr = rt::fixed_length(rt::env_file("TRACKS"), 240);
    t.ltrack = !trim(t.flnmtr).empty();
    if (t.ltrack) {
        rt::fmt_write(6, "(2a)", {"tracks   file: ", trim(t.flnmtr)});
    } else {
        t.flnmtr = rt::fixed_length(rt::env_file("TRACKS_XY"), 240);
        t.ltrack = t.ltrack_xy = !trim(t.flnmtr).empty();
        if (t.ltrack_xy) rt::fmt_write(6, "(2a)", {"tracksxy file: ", trim(t.flnmtr)});
    }
    // Flushed before the check, so the echoed name is out even if the check stops the run.
    log_flush();
    if (t.ltrack) tracks_check_settings();
    return t;
}

const TrackFile& track_file(const TrackSettings& t) {
    // Holds one file: asking for another name reads that one into the same object, so a reference
    // returned earlier then shows the new contents.
    static std::optional<TrackFile> kept;
    const std::string name = trim(t.flnmtr);
    if (!kept || kept->name != name) kept = tracks_read(name);
    return *kept;
}

}  // namespace program_io
