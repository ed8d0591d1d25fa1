// Test driver for the archive readers and the calendar, run as a process by
// the program tests:
//   archdriver getdat|getdatb NAME ii jj iorign jorign kk ntracr [IREC OFFSET]
//     (IREC OFFSET: after the reader returns, a NaN is written into the
//     .a file at value OFFSET of record IREC, as if the file changed)
//   archdriver getdtm NAME ii jj iorign jorign kk thbase [LINE TEXT]
//     (LINE TEXT: after the reader returns, line LINE (0-based) of the
//     file is overwritten in place by TEXT, as if the file changed)
//   archdriver calendar          (lines "dtime yrflag" on stdin)
// The readers need "regional.grid.b/.a" and the bathymetry in the working
// directory. After a reader returns (and the layers it held back are read),
// the driver writes one result line to the log (held: the number of those
// layers) and every field of mod_plot to "mod_plot.dump": per array a
// 16-character name, an int32 count and the values (float32 or int32).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "calwint.h"
#include "getdat.h"
#include "getdtm.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "mod_za.h"
#include "rt/stop.h"
#include "rt/units.h"

using namespace mod_plot;

namespace {

template <class A>
void dump(std::FILE* f, const char* name, const A& a) {
    char n[16] = {};
    std::snprintf(n, sizeof n, "%s", name);
    const std::int32_t count = a.allocated() ? static_cast<std::int32_t>(a.size()) : -1;
    std::fwrite(n, 1, 16, f);
    std::fwrite(&count, 4, 1, f);
    if (count > 0) std::fwrite(a.data(), sizeof(*a.data()), a.size(), f);
}

void dump_all() {
    std::FILE* f = std::fopen("mod_plot.dump", "wb");
    if (!f) std::exit(3);
#define D(a) dump(f, #a, a)
    D(trcr); D(u); D(v); D(ke); D(temp); D(saln); D(th3d); D(dp);
    D(ubaro); D(vbaro); D(kebaro); D(montg); D(srfht); D(steric); D(dpbl); D(dpmixl);
    D(tmix); D(smix); D(thmix); D(umix); D(vmix); D(kemix); D(surflx); D(salflx);
    D(covice); D(thkice); D(temice); D(theta); D(depths); D(coast); D(plon); D(plat);
#undef D
    std::fclose(f);
}

int calendar() {
    double dtime;
    int yrflag;
    while (std::cin >> dtime >> yrflag) {
        int iyear = -9, month = -9, iday = -9, ihour = -9, jday = -9, jyear = -9, jhour = -9;
        forday(dtime, yrflag, jyear, jday, jhour);
        calwint(dtime, yrflag, iyear, month, iday, ihour);
        std::printf("%d %d %d %d %d\n", iyear, month, iday, ihour, jday);
    }
    return 0;
}

// Layers the reader held back are read now, the deepest first: the dump
// holds every layer whatever order a program needs them in. Returns their
// number.
int read_held(bool (*held)(int), bool (*thickness_held)(int), void (*layer)(int), void (*thickness)(int, float*)) {
    int n = 0;
    for (int k = kk; k >= 1; --k)
        if (held(k) || thickness_held(k)) {
            ++n;
            layer(k);
            thickness(k, nullptr);
        }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    if (mode == "calendar") return calendar();
    if (argc < 9) return 2;
    const std::string name = argv[2];
    ii = std::atoi(argv[3]);
    jj = std::atoi(argv[4]);
    iorign = std::atoi(argv[5]);
    jorign = std::atoi(argv[6]);
    kk = std::atoi(argv[7]);
    mod_xc::xcspmd();
    mod_za::zaiost();
    char line[400];
    if (mode == "getdtm") {
        ntracr = 0;
        plot_alloc();
        double time = 0.0;
        getdtm(name, time, true, static_cast<float>(std::atof(argv[8])));
        if (argc >= 11) {
            std::FILE* f = std::fopen(name.c_str(), "r+b");
            if (!f) return 2;
            for (long n = std::atol(argv[9]); n > 0;) {
                const int c = std::fgetc(f);
                if (c == EOF) return 2;
                if (c == '\n') --n;
            }
            std::fseek(f, 0, SEEK_CUR);
            std::fputs(argv[10], f);
            std::fclose(f);
        }
        const int held = read_held(getdtm_held, getdtm_thickness_held, getdtm_layer, getdtm_thickness);
        std::snprintf(line, sizeof line, "archdriver: time=%.6f nstep=%d held=%d", time, nstep, held);
    } else {
        ntracr = std::atoi(argv[8]);
        plot_alloc();
        double time[3] = {0, 0, 0};
        int artype = 0, iexpt = 0, yrflag = 0, kkin = -99;
        bool icegln = false;
        if (mode == "getdatb")
            getdatb(name, time, artype, true, icegln, iexpt, yrflag, kkin);
        else
            getdat(name, time, artype, true, icegln, iexpt, yrflag, kkin);
        if (argc >= 11) {
            const long irec = std::atol(argv[9]), offset = std::atol(argv[10]);
            const std::string a = name.substr(0, name.size() - 2) + ".a";
            std::FILE* f = std::fopen(a.c_str(), "r+b");
            if (!f) return 2;
            const float nan = std::nanf("");
            std::fseek(f, ((irec - 1) * long(mod_za::n2drec) + offset) * 4, SEEK_SET);
            std::fwrite(&nan, 4, 1, f);
            std::fclose(f);
        }
        const int held = read_held(getdat_held, getdat_thickness_held, getdat_layer, getdat_thickness);
        std::snprintf(line, sizeof line,
                      "archdriver: time=%.6f,%.6f,%.6f artype=%d icegln=%d iexpt=%d yrflag=%d kkin=%d nstep=%d "
                      "held=%d",
                      time[0], time[1], time[2], artype, icegln ? 1 : 0, iexpt, yrflag, kkin, nstep, held);
    }
    rt::text_write(6, line);
    dump_all();
    rt::text_flush_all();
    return 0;
}
