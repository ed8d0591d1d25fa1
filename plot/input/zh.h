// Sequential-file helpers: open a numbered unit on a file named by an
// environment variable (FOR + three digits) or by the caller, flush a
// unit, today's date, processor time, and the length of a text without
// its trailing blanks.
#pragma once

#include <string>
#include <string_view>

// Opens unit iunit on the file named by FORnnn (default fort.nn). cform
// "formatted"/"unformatted", cstat any open status or "scratch", irlen 0
// for sequential access, else the record length in 32-bit words for
// direct access. Failures stop the run, the message on the log and as one
// line on standard error.
void zhopen(int iunit, std::string_view cform, std::string_view cstat, int irlen);

// Opens unit iunit on cfile (as zhopen, without the variable, the default
// name, the scratch case or the exception for standard output).
void zhopnc(int iunit, std::string_view cfile, std::string_view cform, std::string_view cstat, int irlen);

// Passes everything written to the unit on to its file.
void zhflsh(int iunit);

// Today's date as nine characters, e.g. "13-Dec-26" (" 3-Dec-26").
void zhdate(std::string& cdate);

// Processor seconds (user plus system) used so far.
void zhsec(double& sec);

// Position of the last non-blank character of cstr; 0 when there is none.
int len_trim(std::string_view cstr);
