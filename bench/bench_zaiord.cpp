// Reading one 1500 by 1100 record with zaiord (range included) against a
// plain read of the same bytes, both from a warm page cache. Prints the
// two times per record and their ratio.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mod_xc.h"
#include "mod_za.h"
#include "rt/array.h"
#include "rt/fortran.h"

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int reps = argc > 1 ? std::atoi(argv[1]) : 200;
    mod_xc::idm = 1500;
    mod_xc::jdm = 1100;
    mod_za::zaiost();
    const int n2drec = mod_za::n2drec;
    const std::size_t bytes = std::size_t(n2drec) * 4;

    char dir[] = "/tmp/bench_zaiordXXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string path = std::string(dir) + "/field.a";

    // One record: a smooth field with a band of data voids, padded.
    {
        std::vector<float> rec(n2drec, rt::spval);
        for (int j = 0; j < mod_xc::jdm; ++j)
            for (int i = 0; i < mod_xc::idm; ++i)
                rec[i + std::size_t(j) * mod_xc::idm] =
                    (j % 97 < 5) ? rt::spval : 0.001f * float(i) - 0.002f * float(j);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(rec.data(), 4, rec.size(), f) != rec.size() || std::fclose(f) != 0) return 1;
    }

    // Plain read of the same bytes.
    std::vector<float> buf(n2drec);
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return 1;
    auto plain = [&] {
        if (::pread(fd, buf.data(), bytes, 0) != static_cast<ssize_t>(bytes)) std::exit(1);
    };
    rt::Array2<float> h(mod_xc::idm, mod_xc::jdm);
    rt::Array2<int> ip;
    float hmin = 0, hmax = 0;
    mod_za::zaiopf(path, "old", 14);
    auto za = [&] {
        mod_za::zaiorw(14);
        mod_za::zaiord(h, ip, false, hmin, hmax, 14);
    };

    // Warm up both, then take the best of several rounds of reps reads.
    for (int k = 0; k < 20; ++k) {
        plain();
        za();
    }
    double tplain = 1e30, tza = 1e30;
    for (int round = 0; round < 5; ++round) {
        double t = now();
        for (int k = 0; k < reps; ++k) plain();
        tplain = std::min(tplain, (now() - t) / reps);
        t = now();
        for (int k = 0; k < reps; ++k) za();
        tza = std::min(tza, (now() - t) / reps);
    }
    mod_za::zaiocl(14);
    ::close(fd);
    std::remove(path.c_str());
    ::rmdir(dir);

    std::printf("record %d x %d (%zu bytes), range %g %g\n", mod_xc::idm, mod_xc::jdm, bytes, hmin, hmax);
    std::printf("plain read : %9.3f ms\n", tplain * 1e3);
    std::printf("zaiord     : %9.3f ms\n", tza * 1e3);
    std::printf("ratio      : %9.3f\n", tza / tplain);
    return 0;
}
