// Ending a run. Every end of a program goes through these: the log is
// flushed, the stop text (or number) is written as one line on standard
// error, graphics are closed when a workstation is open, and the process
// exits: status 0 only for the normal ends, 1 for every error stop.
//
// The log is the run's record: when standard output cannot be written or
// flushed, the run ends with a line on standard error saying so and status
// 1, also after a normal end. A graphics library may end the process on
// its own from inside a call (NCAR Graphics stops with status 0 on its
// fatal errors); such an exit ends with status 1 and a line on standard
// error instead.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// Error stop that the log does not explain: nothing on standard error
// (but the log's own failure, as at every stop).
[[noreturn]] void stop();
// Error stop for a message: the routine that writes the message on the
// log hands the same text here, and it is the line on standard error (an
// empty one says nothing, as stop()).
[[noreturn]] void stop(std::string_view message);
// Error stop with a short text of its own ("(colors)"): the cause the log
// gives is written on standard error on the line before the text (only the
// text where the cause is empty).
[[noreturn]] void stop(std::string_view cause, std::string_view text);
// Stop with a number (always an error stop).
[[noreturn]] void stop_code(int n);
// Normal end, with an optional text ("(normal)" and "(normal: no
// cross-sections)" in the plot programs).
[[noreturn]] void stop_success(std::string_view text = "");

// The workstation open registers the routine that closes graphics; it must
// itself do nothing when GKS is not open. close_graphics() calls it (and is
// a no-op while none is registered); every stop calls close_graphics().
void set_graphics_closer(void (*closer)());
void close_graphics();

// True once a stop has begun (while graphics are being closed).
bool stopping();

// The line on standard error of a run whose log could not be written (err:
// the error of the write).
std::string log_failure(int err);

// ---- exits from inside the graphics library -------------------------------

// Calls into the graphics library in progress: its layer counts them up and
// down around every call. An exit while one is in progress that is not a
// stop of this system is the library's own: it ends with status 1.
inline int library_depth = 0;
// The library's own buffered output (NCAR writes through the Fortran
// runtime): flushed before every exit.
void set_library_flush(void (*flush)());
// The line an exit from inside the library writes, when the library's
// layer knows why it came (a workstation that cannot be written); "" for
// the general line "error - the graphics library ended the run".
void set_library_failure(std::string_view text);

}  // namespace rt
