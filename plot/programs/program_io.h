// What the plot programs do alike with their deck, their log and their
// stop: a deck line read as plain text, trailing blanks cut, the log
// flushed, an error stop after a message, and the track file named by the
// environment.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "rt/fmt.h"
#include "tracks.h"

namespace program_io {

// Trailing blanks off, as an owned text for building others.
std::string trim(std::string_view s);
// The log (standard output) written out.
void log_flush();
// A message between blank lines, then an error stop, the message's line
// also on standard error (the stop text).
[[noreturn]] void fail(std::initializer_list<rt::FmtArg> items);
// One deck line read as text; the end of the deck stops the run naming what.
std::string read_plain_line(const char* what);

// The track file: TRACKS names one in longitude and latitude, else
// TRACKS_XY one in grid points; none when both are blank.
struct TrackSettings {
    std::string flnmtr;  // the file name, 240 characters
    bool ltrack = false, ltrack_xy = false;
};
// The track file named by the environment, its echo line on the log; with
// a track file the TRACKS_* settings are checked here (an unreadable one
// stops the run at start-up), the file itself is read at its first use.
TrackSettings read_track_settings();
// What the track file holds, read at its first use (a run that draws no
// track never opens it) and kept for the run: every picture draws from the
// one read.
const TrackFile& track_file(const TrackSettings& t);

}  // namespace program_io
