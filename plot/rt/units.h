// Text units by number, as Fortran connects them: unit 5 is standard input
// (the deck), unit 6 standard output (the log). Text unit n and array I/O
// unit n (mod_za) are separate connections.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

enum class TextMode { read, write, append, scratch };

constexpr int max_unit = 999;

// Opens a text file on a unit (1..999, not 5 or 6); false when the file
// cannot be opened or is a directory. Opening an open unit closes it first.
bool text_open(int unit, const std::string& path, TextMode mode);
void text_close(int unit);
bool text_is_open(int unit);
// Name the unit was opened on ("" when not open).
std::string text_name(int unit);

// Longest line a text unit reads: an input with no line ends (/dev/zero)
// is not read into memory without limit.
constexpr std::size_t max_line = 1 << 20;

// Next line of a unit without its newline; false at end of file. A read
// error (a directory, a closed standard input) or a line longer than
// max_line stops the run with a message naming the file.
bool text_read(int unit, std::string& line);
// Re-positions a read unit one line back / to its first line.
void text_backspace(int unit);
void text_rewind(int unit);
// The place of the next line of a file read unit, and a return to one: a
// reader can pass over a record and read it again later.
struct TextMark {
    long offset = 0;       // file offset of the line
    std::size_t line = 0;  // its index, 0-based
};
TextMark text_mark(int unit);
void text_seek(int unit, const TextMark& mark);

// Writes one line (a newline is appended).
void text_write(int unit, std::string_view line);
void text_flush(int unit);
void text_flush_all();

// Stops the run with an I/O layer report ("error - ..." on the log, the
// same line on standard error): for inputs the system takes without a
// check of its own (end of the deck, an unreadable number, a missing file).
[[noreturn]] void io_error(std::string_view what);
// The same report, with stop_text as the stop's line on standard error.
[[noreturn]] void io_error(std::string_view what, std::string_view stop_text);

// The stop text of a file that cannot be opened: its name and why, the
// error of the open (err), "error - can't open NAME: Too many open files".
// Each stop that names a file it cannot open ends with it, after the log's
// own message.
std::string open_failure(std::string_view name, int err);
// A file that cannot be opened for reading, the error of its open in errno:
// "can't open NAME" as io_error reports it, with open_failure's stop text.
[[noreturn]] void open_error(const std::string& name);

// Standard input was closed when the program started (reads stop the run
// with "cannot read").
void std_input_closed();
// The bytes standard input has given so far (line ends included).
std::uint64_t text_input_bytes();

// The log (standard output) could not take a write: the run stops at once
// (the stop reports it). log_error(): the same failure only kept (a flush
// of the log that failed: the run goes on to its next log line or its stop,
// which report it). log_errno(): the error of the first failed write, 0
// while the log is sound.
void log_failed(int err);
void log_error(int err);
int log_errno();

// Environment: the value of a variable, or "" when it is unset. A value
// longer than maxlen stops the run with a message naming the variable, on
// the log and on standard error (maxlen < 0: no limit).
std::string env_value(const char* name, int maxlen = -1);
bool env_is_set(const char* name);

}  // namespace rt
