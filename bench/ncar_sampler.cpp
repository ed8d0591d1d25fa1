// A profiling-timer sampler loaded into a program with LD_PRELOAD: every
// tick of the profiling timer (CPU time) it records the return addresses of the running
// stack; at exit it writes them, with the program's load address, to the
// file named by NCAR_SAMPLER_OUT. bench_quormproc.py tells from them which
// samples ran inside NCAR Graphics' routines. A benchmark aid only.
#include <execinfo.h>
#include <signal.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kDepth = 48;
constexpr int kMax = 400000;

struct Sample {
    int n;
    void* pc[kDepth];
};

Sample* g_samples = nullptr;
volatile int g_count = 0;

void on_prof(int) {
    const int k = g_count;
    if (k >= kMax) return;
    Sample& s = g_samples[k];
    s.n = backtrace(s.pc, kDepth);
    g_count = k + 1;
}

__attribute__((constructor)) void sampler_start() {
    if (!std::getenv("NCAR_SAMPLER_OUT")) return;
    g_samples = static_cast<Sample*>(std::calloc(kMax, sizeof(Sample)));
    if (!g_samples) return;
    void* warm[4];
    backtrace(warm, 4);  // loads the unwinder before the first signal
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_prof;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGPROF, &sa, nullptr);
    itimerval t{{0, 1000}, {0, 1000}};
    setitimer(ITIMER_PROF, &t, nullptr);
}

__attribute__((destructor)) void sampler_stop() {
    const char* out = std::getenv("NCAR_SAMPLER_OUT");
    if (!out || !g_samples) return;
    itimerval off{{0, 0}, {0, 0}};
    setitimer(ITIMER_PROF, &off, nullptr);
    FILE* f = std::fopen(out, "w");
    if (!f) return;
    // The mappings, so that addresses can be turned into symbols.
    if (FILE* m = std::fopen("/proc/self/maps", "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, m)) std::fprintf(f, "map %s", line);
        std::fclose(m);
    }
    for (int k = 0; k < g_count; ++k) {
        std::fprintf(f, "s");
        for (int i = 0; i < g_samples[k].n; ++i) std::fprintf(f, " %lx", reinterpret_cast<unsigned long>(g_samples[k].pc[i]));
        std::fprintf(f, "\n");
    }
    std::fclose(f);
}

}  // namespace
