// Free format (list-directed input and output). A free-format read takes
// the items of a line separated by blanks or commas, a text quoted or bare,
// and ignores the rest of the line; a slash ends the items.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "rt/fmt.h"

namespace rt {

enum class FreeStatus { ok, eof, bad };

// Reads the targets from one line. Items missing at the end of the line
// leave their targets unchanged and give ok only when allow_short is set.
FreeStatus free_parse(std::string_view line, std::initializer_list<FmtTarget> targets,
                      std::string* why = nullptr, bool allow_short = false);

// Reads the targets from a text unit as a list-directed read does: one
// line, continued on further lines while targets remain unfilled.
FreeStatus free_read(int unit, std::initializer_list<FmtTarget> targets, std::string* why = nullptr);

// The same for lists of targets built at run time (one per array element).
FreeStatus free_parse(std::string_view line, std::span<const FmtTarget> targets, std::string* why = nullptr,
                      bool allow_short = false);
FreeStatus free_read(int unit, std::span<const FmtTarget> targets, std::string* why = nullptr);

// The line a list-directed write of the items produces (one leading blank;
// texts as they are; numbers each preceded by a blank; no items: an empty line).
std::string free_line(std::initializer_list<FmtArg> items);
void free_write(int unit, std::initializer_list<FmtArg> items);
std::string free_line(std::span<const FmtArg> items);
void free_write(int unit, std::span<const FmtArg> items);

// A message written as free_write writes it; returned with its blanks cut,
// the text its stop says (rt::stop).
std::string free_message(int unit, std::initializer_list<FmtArg> items);

// An error message: the items as one free-format line between blank lines
// on the unit, the unit flushed, then an error stop that says the message
// on standard error, followed by the short stop text when one is given.
[[noreturn]] void free_stop(int unit, std::initializer_list<FmtArg> items, std::string_view text = "");

}  // namespace rt
