// The run started again in one process. When a check fails, the main
// process executes the program again, on its deck from where it began, its
// log and error text going on where the main process's left off; a memory
// file hands over how much of them the frames joined had written, which the
// run started again writes into memory files of its own until it passes
// the last of those frames.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "frames_side_by_side.h"
#include "frames_state.h"
#include "ncar.h"
#include "rt/fmt.h"
#include "rt/stop.h"

namespace frames {

namespace {

// The run started again writes into the log and error text handed over,
// from where the frames joined before left off.
void take_over() {
    if (hand_over.out < 0) return;
    ncar::flush_outputs();
    for (auto [own, at, to] : {std::tuple{hand_over.own_log, hand_over.log_bytes, hand_over.out},
                               std::tuple{hand_over.own_err, hand_over.err_bytes, hand_over.err}}) {
        if (own < 0) continue;
        const std::string text = read_file(own);
        if (off_t(text.size()) > at) write_all(to, text.data() + at, text.size() - std::size_t(at));
    }
    ::dup2(hand_over.out, 1);
    ::dup2(hand_over.err, 2);
    for (int* fd : {&hand_over.out, &hand_over.err, &hand_over.own_log, &hand_over.own_err})
        if (*fd >= 0) ::close(*fd), *fd = -1;
    ncar::set_frame_end(nullptr);
}

void resumed_frame_end() {
    if (++hand_over.frames_seen == hand_over.frames) take_over();
}

// A run started again in one process takes over its log and error text
// where the frames started, at the end of the first frame. What the frames
// joined before had written it writes again into memory files of its own,
// and from the end of the last of those frames on into the log and error
// text.
void resume_here() {
    ncar::flush_outputs();
    if (hand_over.frames == 0) {
        take_over();
        return;
    }
    hand_over.own_log = memory_file("log");
    hand_over.own_err = memory_file("err");
    ::dup2(hand_over.own_log, 1);
    ::dup2(hand_over.own_err, 2);
    ncar::set_frame_end(resumed_frame_end);
    std::atexit(take_over);
}

}  // namespace

// The hand-over of a run started again, read once: the variable names a
// memory file of this process made by the run before the exec (same
// process id) that holds the descriptors and the counts; anything else is
// ignored. The variable is never passed on.
void read_hand_over() {
    static bool read = false;
    if (read) return;
    read = true;
    const char* v = std::getenv(resume_variable);
    if (!v) return;
    const std::string value = v;
    ::unsetenv(resume_variable);
    char* end = nullptr;
    const long fd = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || !end || *end != '\0' || fd < 3 || fd > 1 << 20) return;
    char link[256] = {0};
    const ssize_t n = ::readlink(fd_path(int(fd)).c_str(), link, sizeof link - 1);
    const std::string want = std::string("/memfd:") + hand_over_name + " ";
    if (n <= 0 || std::string(link, std::size_t(n)).rfind(want, 0) != 0) return;
    const std::string text = read_file(int(fd));
    ::close(int(fd));
    long pid = 0, out = -1, err = -1, frames = 0;
    long long log_bytes = 0, err_bytes = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%ld %ld %ld %ld %lld %lld %c", &pid, &out, &err, &frames, &log_bytes, &err_bytes,
                    &rest) != 6)
        return;
    if (pid != ::getpid() || out < 3 || err < 3 || out == err || frames < 0 || log_bytes < 0 || err_bytes < 0 ||
        ::fcntl(int(out), F_GETFD) < 0 || ::fcntl(int(err), F_GETFD) < 0)
        return;
    hand_over.valid = true;
    hand_over.out = int(out), hand_over.err = int(err);
    hand_over.frames = frames;
    hand_over.log_bytes = off_t(log_bytes), hand_over.err_bytes = off_t(err_bytes);
}

// The frames cannot start: the metafile does not take its first bytes. The
// run stops as GKS's own open of it would.
[[noreturn]] void metafile_not_opened() {
    rt::fmt_write(6, "(a)", {"error in opngks - can't open the metafile"});
    rt::stop("(opngks)");
}

// The run starts again in one process, on its deck from where it began:
// its log and error text go on where the main process's left off (the
// hand-over says how much the frames joined had written).
[[noreturn]] void start_again() {
    if (!run.started) metafile_not_opened();
    for (Frame& f : run.frames)
        if (!f.reaped && f.pid > 0) ::kill(f.pid, SIGKILL);
    while (run.live > 0) {
        int status = 0;
        if (::waitpid(-1, &status, 0) < 0 && errno != EINTR) break;
        --run.live;
    }
    for (Frame& f : run.frames) close_frame(f);
    const int deck = ::open(fd_path(0).c_str(), O_RDONLY | O_CLOEXEC);
    if (deck >= 0) ::lseek(deck, run.deck_start, SEEK_SET);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const int out = ::dup(run.out), err = ::dup(run.err);  // without close-on-exec
    std::string cmdline;
    {
        const int fd = ::open("/proc/self/cmdline", O_RDONLY);
        if (fd >= 0) cmdline = read_file(fd), ::close(fd);
    }
    std::vector<char*> argv;
    for (std::size_t i = 0; i < cmdline.size(); i += std::strlen(cmdline.data() + i) + 1)
        argv.push_back(cmdline.data() + i);
    argv.push_back(nullptr);
    const int handed = ::memfd_create(hand_over_name, 0);  // without close-on-exec
    const std::string text = std::to_string(::getpid()) + " " + std::to_string(out) + " " + std::to_string(err) +
                             " " + std::to_string(run.joined) + " " + std::to_string(run.log_bytes) + " " +
                             std::to_string(run.err_bytes) + "\n";
    if (handed >= 0 && write_all(handed, text.data(), text.size())) {
        ::setenv(resume_variable, std::to_string(handed).c_str(), 1);
        ::setenv(workers_variable, "1", 1);
        if (deck >= 0 && null >= 0 && out >= 0 && err >= 0 && argv.size() > 1) {
            ::dup2(deck, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execv("/proc/self/exe", argv.data());
        }
    }
    const std::string line = std::string("error - frames: the run cannot start again: ") + std::strerror(errno) + "\n";
    write_all(run.err, line.data(), line.size());
    ::_exit(1);
}

}  // namespace frames

namespace frames_side_by_side {

using namespace frames;

// A run started again in one process takes over its log and error text
// where the frames started (resume_here).
void resume() {
    read_hand_over();
    if (hand_over.valid) ncar::set_frame_end(resume_here);
}

}  // namespace frames_side_by_side
