// Whether a metafile run draws its frames side by side, decided before GKS
// opens the workstation, and GKS's metafile taken over once it has.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frames_state.h"
#include "ncar.h"
#include "rt/fmt.h"
#include "rt/units.h"

namespace frames {

namespace {

// FRAME_WORKERS: a whole number of processes (digits only, at least 1);
// any other value is ignored with a warning, and one process draws. More
// than most_workers are taken as most_workers, with a warning.
constexpr long most_workers = 64;

}  // namespace

// The processes a value of FRAME_WORKERS asks for: 0 where it is not a
// whole number.
long workers_asked(const std::string& value) {
    const bool digits = std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits && !value.empty() ? std::strtol(value.c_str(), nullptr, 10) : 0;
}

namespace {

int workers() {
    const char* v = std::getenv(workers_variable);
    if (!v || !*v) return 1;
    const std::string value = v;
    const long n = workers_asked(value);
    if (n < 1) {
        rt::fmt_write(6, "(a,a,a)",
                      {"warning - FRAME_WORKERS = \"", value,
                       "\" is not a whole number of processes: ignored, the frames are drawn in one process"});
        return 1;
    }
    if (n > most_workers) {
        rt::fmt_write(6, "(a,a,a,i0,a,i0)",
                      {"warning - FRAME_WORKERS = \"", value, "\" is more than ", int(most_workers),
                       " processes: the frames are drawn by ", int(most_workers)});
        return int(most_workers);
    }
    return int(n);
}

// What the frames need of the system: /proc (each process reopens the
// run's files through /proc/self/fd, which it must be let do, a run
// started again executes /proc/self/exe with /proc/self/cmdline) and
// descriptors for at least two frames waiting to be joined (three memory
// files each) besides those of the run and of a start again. The frames waiting are kept to what the
// descriptors allow.
bool system_suffices(Run& run) {
    if (::access("/proc/self/exe", X_OK) != 0 || ::access("/proc/self/cmdline", R_OK) != 0) return false;
    const int open_now = open_descriptors(run);
    if (open_now < 0 || !files_reopen(run)) return false;
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return false;
    const rlim_t most = std::min<rlim_t>(files.rlim_max, 1 << 16);
    // The run's own: the metafile, GKS's copy, the main process's memory
    // file, the log and error text kept aside; a start again opens six more
    // and a frame's process two while it sets itself up.
    const rlim_t fixed = rlim_t(open_now) + 5 + 6 + 2 + 4;
    if (most < fixed + 3 * 2) return false;
    run.most_waiting = std::size_t((most - fixed) / 3);
    return true;
}

// Frames are drawn side by side when more than one may be drawn at once, the
// deck is a file (each process reads it from its own place; a deck through
// a pipe or from a terminal is read by one), every input is a plain file
// (inputs.cpp), the metafile is a plain file (or none yet) this process
// can open, no file-size limit is set (the pictures would meet it in other
// places), the system has what the frames need and the log has taken
// everything so far.
bool frames_shareable(Run& run) {
    run.workers = workers();
    struct stat in{};
    if (run.workers < 2 || rt::env_is_set(generic_cgm_variable) || ::fstat(0, &in) != 0 || !S_ISREG(in.st_mode))
        return false;
    const long at = std::ftell(stdin);
    if (at < 0 || std::uint64_t(at) < rt::text_input_bytes()) return false;
    run.deck_start = off_t(std::uint64_t(at) - rt::text_input_bytes());
    rlimit fsize{};
    if (::getrlimit(RLIMIT_FSIZE, &fsize) != 0 || fsize.rlim_cur != RLIM_INFINITY) return false;
    const char* v = std::getenv(output_variable);
    run.target = v ? v : "gmeta";
    if (run.target.empty() || run.target[0] == '|') return false;
    struct stat target{};
    if (::stat(run.target.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) return false;
    deck_read(run);
    if (!inputs_plain(run) || !system_suffices(run)) return false;
    ncar::flush_outputs();
    return rt::log_errno() == 0 && !std::ferror(stdout);
}

// GKS writes the metafile into a memory file of the process: the variable
// names it as GKS opens the workstation.
void metafile_aside(Run& run) {
    const char* v = std::getenv(output_variable);
    run.had_output_variable = v != nullptr;
    run.output_value = v ? v : "";
    run.main_meta = memory_file("gmeta");
    ::setenv(output_variable, fd_path(run.main_meta).c_str(), 1);
}

}  // namespace

// Before GKS opens the workstation: whether the frames are drawn side by
// side; if so, GKS writes into a memory file. So it does in a run started
// again, until it takes over the metafile the frames joined before wrote
// (start_again.cpp).
bool prepare(Run& run) {
    read_hand_over(run);
    if (run.hand_over.valid) {
        if (run.hand_over.meta < 0) return false;
        metafile_aside(run);
        return true;
    }
    if (!frames_shareable(run)) return false;
    run.target_fd = ::open(run.target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (run.target_fd < 0) return false;  // GKS's own open reports it
    metafile_aside(run);
    run.prepared = true;
    return true;
}

// After GKS opened the workstation: the variable as it was, and GKS's
// descriptor of the metafile.
void opened(Run& run) {
    if (run.had_output_variable)
        ::setenv(output_variable, run.output_value.c_str(), 1);
    else
        ::unsetenv(output_variable);
    struct stat own{};
    ::fstat(run.main_meta, &own);
    for (int fd = 3; fd < 1024 && run.gks_fd < 0; ++fd) {
        struct stat st{};
        if (fd != run.main_meta && ::fstat(fd, &st) == 0 && st.st_ino == own.st_ino && st.st_dev == own.st_dev)
            run.gks_fd = fd;
    }
}

}  // namespace frames
