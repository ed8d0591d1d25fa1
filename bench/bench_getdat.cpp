// getdat on a synthetic 1500 by 1100 array-file archive with 30 layers
// (about 1.3 GB, written into a temporary folder) against a plain read of
// the same ".a" file, both from a warm page cache, side by side. The plain
// read is timed twice: into one reused record buffer (the data never leaves
// the cache) and into the mod_plot arrays getdat fills (the same memory
// traffic as getdat). Prints the times, the ratios and the memory getdat
// needs beyond mod_plot.
//   bench_getdat [rounds]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "getdat.h"
#include "mod_plot.h"
#include "mod_xc.h"
#include "mod_za.h"
#include "rt/fortran.h"
#include "rt/units.h"

namespace {

constexpr int idm = 1500, jdm = 1100, kdm = 30;

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Resident set size now and at its peak, in bytes.
long rss_now() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}
long rss_peak() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss * 1024L;
}

// Writes the archive: the records of an instantaneous archive with steric
// height and 30 layers, each a smooth field with a few voids.
void write_archive(const std::string& base) {
    std::vector<std::string> names = {"montg1", "srfhgt", "steric", "surflx", "salflx", "bl_dpth", "mix_dpth",
                                      "tmix",   "smix",   "thmix",  "umix",   "vmix",   "u_btrop", "v_btrop"};
    std::vector<int> layers(names.size(), 0);
    for (int k = 1; k <= kdm; ++k)
        for (const char* n : {"u-vel.", "v-vel.", "thknss", "temp", "salin", "density"}) {
            names.push_back(n);
            layers.push_back(k);
        }
    const int n2drec = mod_za::n2drec;
    std::vector<float> rec(n2drec, rt::spval);
    std::FILE* a = std::fopen((base + ".a").c_str(), "wb");
    std::FILE* b = std::fopen((base + ".b").c_str(), "w");
    if (!a || !b) std::exit(1);
    std::fprintf(b, "benchmark archive\n\n\n\n");
    std::fprintf(b, "   22    'iversn' = version\n   10    'iexpt ' = experiment\n    3    'yrflag' = calendar\n");
    std::fprintf(b, "%5d    'idm   ' = i\n%5d    'jdm   ' = j\n", idm, jdm);
    std::fprintf(b, "field       time step  model day  k  dens        min              max\n");
    for (std::size_t n = 0; n < names.size(); ++n) {
        float lo = rt::spval, hi = -rt::spval;
        for (int j = 0; j < jdm; ++j)
            for (int i = 0; i < idm; ++i) {
                float v = (j % 211 == 7 && i % 3 == 0) ? rt::spval
                                                        : float(n) + 0.001f * float(i) - 0.0005f * float(j);
                rec[i + std::size_t(j) * idm] = v;
                if (v != rt::spval) {
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            }
        if (std::fwrite(rec.data(), 4, rec.size(), a) != rec.size()) std::exit(1);
        std::fprintf(b, "%-8s = %10d %11.3f %2d %6.3f %16.9g %16.9g\n", names[n].c_str(), 7200, 10.0, layers[n],
                     layers[n] ? 20.0 + layers[n] : 0.0, lo, hi);
    }
    if (std::fclose(a) != 0 || std::fclose(b) != 0) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    mod_xc::idm = idm;
    mod_xc::jdm = jdm;
    mod_za::zaiost();

    char dir[] = "/tmp/bench_getdatXXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string base = std::string(dir) + "/archive";
    std::printf("writing %s.a ...\n", base.c_str());
    std::fflush(stdout);
    double t0 = now();
    write_archive(base);
    std::printf("written in %.1f s\n", now() - t0);

    using namespace mod_plot;
    ii = idm;
    jj = jdm;
    iorign = jorign = 1;
    kk = kdm;
    ntracr = 0;
    t0 = now();
    plot_alloc();
    const long rss_alloc = rss_now();
    std::printf("mod_plot allocated in %.1f s (%.2f GB resident)\n", now() - t0, double(rss_alloc) / 1e9);
    std::fflush(stdout);

    // The reader's log goes to a file.
    rt::text_open(30, std::string(dir) + "/log", rt::TextMode::write);
    linepr.lp = 30;

    // Plain read of the ".a" file, one record-sized block at a time.
    const std::size_t block = std::size_t(mod_za::n2drec) * 4;
    std::vector<char> buf(block);
    std::size_t total = 0;
    auto plain = [&] {
        const int fd = ::open((base + ".a").c_str(), O_RDONLY);
        if (fd < 0) std::exit(1);
        total = 0;
        for (;;) {
            const ssize_t got = ::read(fd, buf.data(), block);
            if (got < 0) std::exit(1);
            if (got == 0) break;
            total += std::size_t(got);
        }
        ::close(fd);
    };
    // The same file read record by record into the fields getdat fills, in
    // file order; the padding of each record into a scratch block.
    std::vector<float*> dest = {montg.data(), srfht.data(), steric.data(), surflx.data(), salflx.data(),
                                dpbl.data(),  dpmixl.data(), tmix.data(),  smix.data(),   thmix.data(),
                                umix.data(),  vmix.data(),  ubaro.data(), vbaro.data()};
    for (int k = 1; k <= kdm; ++k)
        for (float* plane : {u.ptr(1, 1, 2 * k), v.ptr(1, 1, 2 * k), dp.ptr(1, 1, k), temp.ptr(1, 1, 2 * k),
                         saln.ptr(1, 1, 2 * k), th3d.ptr(1, 1, 2 * k)})
            dest.push_back(plane);
    const std::size_t field_bytes = std::size_t(idm) * jdm * 4;
    auto plain_into = [&] {
        const int fd = ::open((base + ".a").c_str(), O_RDONLY);
        if (fd < 0) std::exit(1);
        total = 0;
        for (float* to : dest) {
            iovec iov[2] = {{to, field_bytes}, {buf.data(), block - field_bytes}};
            const ssize_t got = ::readv(fd, iov, 2);
            if (got != static_cast<ssize_t>(block)) std::exit(1);
            total += std::size_t(got);
        }
        ::close(fd);
    };
    auto reader = [&] {
        mod_za::zaiopf(base + ".a", "old", 14);
        rt::text_open(14, base + ".b", rt::TextMode::read);
        double time[3];
        int artype = 0, iexpt = 0, yrflag = 0, kkin = 0;
        bool icegln = false;
        getdat(base + ".a", time, artype, false, icegln, iexpt, yrflag, kkin);
        mod_za::zaiocl(14);
        rt::text_close(14);
        if (kkin != kdm) std::exit(1);
    };

    plain();  // warm the page cache
    double tplain = 1e30, tinto = 1e30, tget = 1e30;
    for (int r = 0; r < rounds; ++r) {
        double t = now();
        plain();
        tplain = std::min(tplain, now() - t);
        t = now();
        plain_into();
        tinto = std::min(tinto, now() - t);
        t = now();
        reader();
        tget = std::min(tget, now() - t);
    }
    const long extra = rss_peak() - rss_alloc;

    const double gb = double(total) / 1e9;
    std::printf("archive: %d x %d, %d layers, %.2f GB in %zu records\n", idm, jdm, kdm, gb, total / block);
    std::printf("plain read, one record buffer : %8.3f s  %6.2f GB/s\n", tplain, gb / tplain);
    std::printf("plain read into mod_plot      : %8.3f s  %6.2f GB/s\n", tinto, gb / tinto);
    std::printf("getdat                        : %8.3f s  %6.2f GB/s\n", tget, gb / tget);
    std::printf("ratio getdat / plain read into mod_plot: %.2f (limit 2)\n", tget / tinto);
    std::printf("ratio getdat / plain read, one buffer  : %.2f\n", tget / tplain);
    std::printf("memory beyond mod_plot: %.1f MB = %.1f full-grid records\n", double(extra) / 1e6,
                double(extra) / double(block));

    rt::text_close(30);
    std::remove((base + ".a").c_str());
    std::remove((base + ".b").c_str());
    std::remove((std::string(dir) + "/log").c_str());
    ::rmdir(dir);
    return 0;
}
