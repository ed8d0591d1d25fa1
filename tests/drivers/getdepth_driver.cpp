// Test driver for the bathymetry, land mask and grid reader: reads the
// full-grid size, sets the sub-domain from the command line, allocates the
// arrays one kind of program allocates, calls getdepth and prints every
// array it filled as "= name" followed by one "= j v(1,j) v(2,j) ..." line
// per row (rows from the lowest index).
//
//   getdepth_driver MODE IORIGN JORIGN II JJ
//   MODE: full (the archive programs' plot_alloc), field (tileplot's
//   plot_alloc_field), short (field plus scpx, scpy), pang (short plus pang)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "getdepth.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "mod_za.h"
#include "rt/array.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace {

void dump(const char* name, const rt::Array2<float>& a) {
    if (!a.allocated()) return;
    rt::text_write(6, std::string("= ") + name);
    for (int j = a.lbound(2); j <= a.ubound(2); ++j) {
        std::string line = "= " + std::to_string(j);
        char buf[32];
        for (int i = a.lbound(1); i <= a.ubound(1); ++i) {
            std::snprintf(buf, sizeof buf, " %.9g", static_cast<double>(a(i, j)));
            line += buf;
        }
        rt::text_write(6, line);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: getdepth_driver MODE IORIGN JORIGN II JJ\n");
        return 2;
    }
    const std::string mode = argv[1];
    mod_xc::xcspmd();
    mod_za::zaiost();
    mod_plot::iorign = std::atoi(argv[2]);
    mod_plot::jorign = std::atoi(argv[3]);
    mod_plot::ii = std::atoi(argv[4]);
    mod_plot::jj = std::atoi(argv[5]);
    if (mode == "full") {
        mod_plot::kk = 1;
        mod_plot::plot_alloc();
    } else {
        mod_plot::plot_alloc_field();
        if (mode == "short" || mode == "pang") {
            mod_plot::scpx.alloc(mod_plot::ii, mod_plot::jj);
            mod_plot::scpy.alloc(mod_plot::ii, mod_plot::jj);
        }
        if (mode == "pang") mod_plot::pang.alloc(mod_plot::ii, mod_plot::jj);
    }
    rt::Array2<float> work(mod_xc::idm, mod_xc::jdm);
    getdepth(work);

    using namespace mod_plot;
    dump("depths", depths);
    dump("coast", coast);
    const struct {
        const char* name;
        const rt::Array2<float>& a;
    } grid[] = {{"plon", plon}, {"plat", plat}, {"qlon", qlon}, {"qlat", qlat}, {"ulon", ulon},
                {"ulat", ulat}, {"vlon", vlon}, {"vlat", vlat}, {"pang", pang}, {"scpx", scpx},
                {"scpy", scpy}, {"scux", scux}, {"scuy", scuy}, {"scvx", scvx}, {"scvy", scvy}};
    for (const auto& g : grid) dump(g.name, g.a);
    rt::text_flush(6);
    rt::stop_success();
}
