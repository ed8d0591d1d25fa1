// The PostScript workstation: every picture of the run is a page of one
// colour PostScript file in portrait, named by NCARG_GKS_PS_CYMK (CMYK
// colours), else NCARG_GKS_PS, else "gmeta1.ps" in the working directory.
#include "opngks_psp.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "ncar.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace {

constexpr int cfile_len = 256;  // the file name buffer

[[noreturn]] void cannot_write(const std::string& cfile, const std::string& why) {
    rt::fmt_write(6, "(/a,a,a,a/)", {"error in opngks - can't write the PostScript file ", cfile, ": ", why});
    rt::stop("(opngks)");
}

}  // namespace

void opngks() {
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

    // A file that cannot be written is found before GOPWK: NCAR's GKS would
    // print its errors, leave the workstation closed and draw nothing.
    if (std::FILE* f = std::fopen(name.c_str(), "w"))
        std::fclose(f);
    else
        cannot_write(name, std::strerror(errno));

    ncar::gopks(6, 0);
    rt::set_graphics_closer(ncar::close_graphics_guarded);
    ncar::ngsetc("ME", name);
    if (lcymk) ncar::ngseti("CM", 0);
    ncar::gopwk(1, 2, 20);
    if (!ncar::ws_open(1)) cannot_write(name, "the PostScript workstation did not open");
    ncar::gacwk(1);
    ncar::guwk(1, 1);
    ncar::set_text_font(-22, 2);
    ncar::check_installation();
}
