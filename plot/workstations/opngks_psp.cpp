// The PostScript workstation: every picture of the run is a page of one
// colour PostScript file in portrait, named by NCARG_GKS_PS_CYMK (CMYK
// colours), else NCARG_GKS_PS, else "gmeta1.ps" in the working directory.
#include "opngks_psp.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "conrec.h"
#include "ncar.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace {

constexpr int cfile_len = 256;  // the file name buffer

// The message, returned for the stop to say.
std::string cannot_write_line(const std::string& cfile, const std::string& why) {
    return rt::fmt_message(6, "(/a,a,a,a/)", {"error in opngks - can't write the PostScript file ", cfile, ": ", why});
}

[[noreturn]] void cannot_write(const std::string& cfile, const std::string& why) {
    rt::stop(cannot_write_line(cfile, why), "(opngks)");
}

// The PostScript file as the graphics library writes it: its stream is
// found when the library opens the file, and its close tells whether every
// byte reached the file (the library itself ignores write errors).
struct PsFile {
    std::string name;
    bool watch = false;        // the library's open of name is still to come
    std::FILE* f = nullptr;    // the library's stream of the file
    bool failed = false;       // a write or the close failed
    int err = 0;               // its error number, 0 when unknown
    bool reported = false;
};
PsFile ps;

// Graphics closed, then the file's fate: a file that was not written in
// full ends the run as an error (the message is written once; a stop
// already under way keeps its own status).
void close_graphics_checked() {
    ncar::close_graphics_guarded();
    if (!ps.failed || ps.reported) return;
    ps.reported = true;
    const std::string why = ps.err != 0 ? std::strerror(ps.err) : "a write failed";
    const std::string message = cannot_write_line(ps.name, why + " (the file is incomplete)");
    if (!rt::stopping()) rt::stop(message, "(opngks)");
}

}  // namespace

// The program is linked with --wrap=fopen, fflush and fclose: every such call
// of the program comes here and goes on to the C library's own.
extern "C" {
std::FILE* __real_fopen(const char* path, const char* mode);
int __real_fclose(std::FILE* f);
int __real_fflush(std::FILE* f);

std::FILE* __wrap_fopen(const char* path, const char* mode) {
    std::FILE* f = __real_fopen(path, mode);
    if (f && ps.watch && mode[0] == 'w' && ps.name == path) {
        ps.f = f;
        ps.watch = false;
    }
    return f;
}

int __wrap_fflush(std::FILE* f) {
    if (f == nullptr || f != ps.f) return __real_fflush(f);
    errno = 0;
    const int rc = __real_fflush(f);
    if (rc != 0 && !ps.failed) {
        ps.failed = true;
        ps.err = errno;
    }
    return rc;
}

int __wrap_fclose(std::FILE* f) {
    if (f == nullptr || f != ps.f) return __real_fclose(f);
    ps.f = nullptr;
    const bool write_error = std::ferror(f) != 0;
    errno = 0;
    const int rc = __real_fclose(f);
    if ((write_error || rc != 0) && !ps.failed) {
        ps.failed = true;
        ps.err = errno;
    }
    return rc;
}
}

void opngks() {
    area_reserve();  // the contouring work space, before anything is drawn
    // The graphics library's own NCARG_GKS_PSOUTPUT (set by hand or by its
    // run script) would send the pages to its file instead of the one named
    // below and in the log, past the checks of its writes.
    ::unsetenv("NCARG_GKS_PSOUTPUT");
    // A name longer than the buffer stops the run naming the variable.
    std::string cfile = rt::fixed_length(rt::env_value("NCARG_GKS_PS_CYMK", cfile_len), cfile_len);
    const bool lcymk = !rt::trim_right(cfile).empty();
    if (lcymk) {
        rt::fmt_write(6, "(a)", {" calling portrait CYMK PostScript version of opngks"});
    } else {
        cfile = rt::fixed_length(rt::env_value("NCARG_GKS_PS", cfile_len), cfile_len);
        if (rt::trim_right(cfile).empty()) cfile = rt::fixed_length("gmeta1.ps", cfile_len);
        rt::fmt_write(6, "(a)", {" calling portrait RGB PostScript version of opngks"});
    }
    const std::string name(rt::trim_right(cfile));
    rt::fmt_write(6, "(2a)", {" filename: ", name});
    rt::text_flush(6);

    // The graphics library cuts the name at its first blank and would
    // write the pages to another file.
    if (name.find(' ') != std::string::npos)
        cannot_write(name, "the graphics library cannot write to a name that holds a blank");

    // A file that cannot be written is found before GOPWK: NCAR's GKS would
    // print its errors, leave the workstation closed and draw nothing.
    if (std::FILE* f = std::fopen(name.c_str(), "w"))
        std::fclose(f);
    else
        cannot_write(name, std::strerror(errno));

    ncar::gopks(6, 0);
    rt::set_graphics_closer(close_graphics_checked);
    ncar::ngsetc("ME", name);
    if (lcymk) ncar::ngseti("CM", 0);
    ps.name = name;
    ps.watch = true;
    ncar::gopwk(1, 2, 20);
    if (!ncar::ws_open(1)) cannot_write(name, "the PostScript workstation did not open");
    ncar::gacwk(1);
    ncar::guwk(1, 1);
    ncar::set_text_font(-22, 2);
    ncar::check_installation();
}
