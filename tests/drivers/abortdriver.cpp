// Test driver: forces NCAR Graphics to end the run on its own (a fatal
// CONPACK error, or GKS's stop after its tenth error) after one finished
// picture and a second one partly drawn, into a CGM metafile
// (NCARG_GKS_OUTPUT, else "gmeta").
//
//   abortdriver conpack|gks
#include <cstring>

#include "ncar.h"
#include "opngks.h"
#include "rt/stop.h"

int main(int argc, char** argv) {
    if (argc < 2) rt::stop("usage: abortdriver conpack|gks");
    opngks();
    ncar::set(0.1f, 0.9f, 0.1f, 0.9f, 0.f, 1.f, 0.f, 1.f, 1);
    ncar::perim(1, 0, 1, 0);
    ncar::frame();
    ncar::perim(1, 0, 1, 0);
    if (std::strcmp(argv[1], "conpack") == 0) {
        ncar::cpseti("XXX", 1);  // no such parameter: CONPACK's fatal error
    } else {
        for (int n = 0; n < 12; ++n) ncar::set_line_width(-1.f);  // GKS error 65, twelve times
    }
    rt::stop_success("(normal)");
}
