// The run started again in one process. When a check fails, the main
// process executes the program again, on its deck from where it began, its
// log and error text going on where the main process's left off; a memory
// file hands over how much of them the frames joined had written. The run
// started again writes into memory files of its own until it passes the
// last of those frames, and takes over the log and error text there (or
// where it ends, if that comes first).
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdio_ext.h>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "frames_state.h"
#include "ncar.h"
#include "rt/fmt.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace frames {

namespace {

// The route's record for the routines called without an argument at a
// frame's end (resume_here, resumed_frame_end) and at exit (ended_early):
// set where a valid hand-over is taken, at load and at the resume.
Run* hooked = nullptr;

// How much the run started again has written to its log, what the C
// stream of the log still holds included. That stream is not flushed at
// a frame's end: holding what one process holds there, it writes to the
// log where one process writes (where a full disk is met, among others).
off_t log_written() {
    ncar::flush_library_outputs();
    return ::lseek(1, 0, SEEK_END) + off_t(__fpending(stdout));
}

// What the C stream of the log holds goes to the log handed over after the
// bytes the frames joined wrote: the log is set back over them, which the
// stream writes again (a file: in place, or taken back when it is appended
// to). A log that cannot be set back (a pipe) gets them from the memory
// file. True when the stream keeps them.
bool set_back_log(const HandOver& hand_over, off_t held) {
    if (held <= 0) return false;
    struct stat st{};
    const int flags = ::fcntl(hand_over.out, F_GETFL);
    if (flags < 0 || ::fstat(hand_over.out, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if ((flags & O_APPEND) != 0) return st.st_size >= held && ::ftruncate(hand_over.out, st.st_size - held) == 0;
    const off_t at = ::lseek(hand_over.out, 0, SEEK_CUR);
    return at >= held && ::lseek(hand_over.out, at - held, SEEK_SET) == at - held;
}

// The run started again writes its own text from the given places of its
// memory files into the log and error text handed over, and from then on
// into them. The error of a log that cannot take the text, 0 when it can.
int take_over(HandOver& hand_over, off_t log_from, off_t err_from, bool keep_stream) {
    if (hand_over.out < 0) return 0;
    ncar::flush_library_outputs();
    if (!keep_stream || !set_back_log(hand_over, off_t(__fpending(stdout)))) ncar::flush_outputs();
    int lost = 0;
    for (auto [own, at, to] : {std::tuple{1, log_from, hand_over.out}, std::tuple{2, err_from, hand_over.err}}) {
        const std::string text = read_file(own);
        if (off_t(text.size()) > at && !write_all(to, text.data() + at, text.size() - std::size_t(at)) && own == 1)
            lost = errno != 0 ? errno : EIO;
    }
    ::dup2(hand_over.out, 1);
    ::dup2(hand_over.err, 2);
    ::close(hand_over.out), hand_over.out = -1;
    ::close(hand_over.err), hand_over.err = -1;
    ncar::set_frame_end(nullptr);
    return lost;
}

// The metafile ended after its first bytes (the frames joined), as GKS
// ends a metafile: END METAFILE over the record before it, read back
// through a description of its own (the one written through may not read).
void end_metafile(int fd, off_t bytes) {
    Join join;
    join.last.assign(record, 0);
    const int back = ::open(fd_path(fd).c_str(), O_RDONLY | O_CLOEXEC);
    if (back >= 0) {
        if (bytes >= off_t(record)) (void)!::pread(back, join.last.data(), record, bytes - off_t(record));
        ::close(back);
    }
    unsigned char end[record], rec[record];
    end_of_metafile(end);
    if (join_record(join, end, rec) && ::ftruncate(fd, bytes) == 0) (void)!::pwrite(fd, rec, record, bytes);
}

// The metafile of a run started again that ends before it takes it over:
// the frames joined before, ended (its own pictures, up to where it ended,
// are those frames again and go nowhere).
void end_handed_metafile(HandOver& hand_over) {
    if (hand_over.meta < 0) return;
    end_metafile(hand_over.meta, hand_over.meta_bytes);
    ::close(hand_over.meta), hand_over.meta = -1;
}

// The metafile handed over: what GKS wrote into the run's memory file past
// the frames joined before goes to it, and GKS writes on into it. That is
// right only where this run drew the frames joined as they are there
// (the metafile read back through a description of its own; one that
// cannot be read back is taken as it is): a run that drew them otherwise
// would leave its pictures' ends after their beginnings. False then.
bool take_over_metafile(Run& run) {
    HandOver& hand_over = run.hand_over;
    if (hand_over.meta < 0) return true;
    if (run.gks_fd >= 0 && run.main_meta >= 0) {
        const std::string bytes = read_file(run.main_meta);
        const int back = ::open(fd_path(hand_over.meta).c_str(), O_RDONLY | O_CLOEXEC);
        if (back >= 0) {
            const std::string joined = read_file(back);
            ::close(back);
            if (off_t(bytes.size()) < hand_over.meta_bytes || off_t(joined.size()) < hand_over.meta_bytes ||
                bytes.compare(0, std::size_t(hand_over.meta_bytes), joined, 0, std::size_t(hand_over.meta_bytes)) != 0)
                return false;
        }
        if (off_t(bytes.size()) > hand_over.meta_bytes)
            write_all(hand_over.meta, bytes.data() + hand_over.meta_bytes,
                      bytes.size() - std::size_t(hand_over.meta_bytes));
        ::dup2(hand_over.meta, run.gks_fd);
        ::close(run.main_meta), run.main_meta = -1;
    }
    ::close(hand_over.meta), hand_over.meta = -1;
    return true;
}

// The run started again stops before it takes over: the log and error text
// end with the frames joined and the line, the metafile with the frames
// joined, ended.
[[noreturn]] void stop_before_take_over(HandOver& hand_over, const std::string& text) {
    end_handed_metafile(hand_over);
    const std::string line = text + "\n";
    write_all(hand_over.out, line.data(), line.size());
    write_all(hand_over.err, line.data(), line.size());
    ::_exit(1);
}

// Where its text goes on from what the frames joined had written, and its
// metafile from the frames joined. A log that cannot take its text stops
// the run as the write of one process would.
void take_over_at_hand_over(Run& run) {
    HandOver& hand_over = run.hand_over;
    const off_t log_from = hand_over.head_log + hand_over.log_bytes, err_from = hand_over.head_err + hand_over.err_bytes;
    if (const Input* changed = handed_input_changed(run)) read_otherwise(run, *changed);
    if (!take_over_metafile(run))
        stop_before_take_over(hand_over, "error - frames: the run started again in one process did not draw "
                                         "the frames joined as they were drawn");
    if (const int lost = take_over(hand_over, log_from, err_from, true)) rt::log_failed(lost);
}

// A run started again that ends before the frame it takes over at did not
// go as the run before it: its text from the start of the frame it ended
// in (from its start, when it ended in the first) goes to the caller's log
// and error text, so that its stop is seen there; the metafile keeps the
// frames joined before and ends.
void ended_early() {
    HandOver& hand_over = hooked->hand_over;
    if (hand_over.out >= 0)
        if (const Input* changed = handed_input_changed(*hooked)) read_otherwise(*hooked, *changed);
    end_handed_metafile(hand_over);
    if (const int lost = take_over(hand_over, hand_over.frame_log, hand_over.frame_err, false)) {
        const std::string line = rt::log_failure(lost) + "\n";
        write_all(2, line.data(), line.size());
        ::_exit(1);
    }
}

// The end of a frame of the run started again: the place its next frame's
// text begins.
void frame_passed(HandOver& hand_over) {
    hand_over.frame_log = log_written();
    hand_over.frame_err = ::lseek(2, 0, SEEK_END);
}

void resumed_frame_end() {
    HandOver& hand_over = hooked->hand_over;
    frame_passed(hand_over);
    if (++hand_over.frames_seen == hand_over.frames) take_over_at_hand_over(*hooked);
}

// The first frame's end: what the run started again wrote before it the
// main process had written itself; from here on it writes what the frames
// joined before had written, then takes over.
void resume_here() {
    HandOver& hand_over = hooked->hand_over;
    frame_passed(hand_over);
    hand_over.head_log = hand_over.frame_log;
    hand_over.head_err = hand_over.frame_err;
    if (hand_over.frames == 0) {
        take_over_at_hand_over(*hooked);
        return;
    }
    ncar::set_frame_end(resumed_frame_end);
    std::atexit(ended_early);  // run before the stop's own exit handler
}

// An input is no longer the file the run read: the run cannot start again.
// It stops with the frames joined, its metafile ended there, the message
// on the log and on standard error.
[[noreturn]] void cannot_start_again(Run& run, const std::string& text) {
    end_metafile(run.target_fd, run.meta_bytes);
    const std::string line = text + "\n";
    write_all(run.out, line.data(), line.size());
    write_all(run.err, line.data(), line.size());
    ::_exit(1);
}

}  // namespace

// A run started again takes its hand-over as it starts (called at load),
// so that a stop before its workstation opens reaches the caller's log too.
bool hand_over_at_load(Run& run) {
    read_hand_over(run);
    if (!run.hand_over.valid) return false;
    hooked = &run;
    std::atexit(ended_early);
    return true;
}

// The hand-over of a run started again, read once: the variable names a
// memory file of this process made by the run before the exec (same
// process id) that holds the descriptors and the counts; anything else is
// ignored. The variable is never passed on.
void read_hand_over(Run& run) {
    HandOver& hand_over = run.hand_over;
    if (hand_over.read) return;
    hand_over.read = true;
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
    const std::size_t eol = text.find('\n');
    if (eol == std::string::npos) return;
    long pid = 0, out = -1, err = -1, frames = 0, meta = -1;
    long long log_bytes = 0, err_bytes = 0, meta_bytes = 0;
    char rest = 0;
    std::vector<Input> inputs;
    if (std::sscanf(text.substr(0, eol).c_str(), "%ld %ld %ld %ld %lld %lld %ld %lld %c", &pid, &out, &err, &frames,
                    &log_bytes, &err_bytes, &meta, &meta_bytes, &rest) != 8 ||
        !read_inputs_text(text.substr(eol + 1), inputs))
        return;
    if (pid != ::getpid() || out < 3 || err < 3 || out == err || frames < 0 || log_bytes < 0 || err_bytes < 0 ||
        ::fcntl(int(out), F_GETFD) < 0 || ::fcntl(int(err), F_GETFD) < 0)
        return;
    hand_over.valid = true;
    hand_over.inputs = std::move(inputs);
    hand_over.out = int(out), hand_over.err = int(err);
    hand_over.frames = frames;
    hand_over.log_bytes = off_t(log_bytes), hand_over.err_bytes = off_t(err_bytes);
    if (meta >= 3 && meta != out && meta != err && meta_bytes >= 0 && ::fcntl(int(meta), F_GETFD) >= 0)
        hand_over.meta = int(meta), hand_over.meta_bytes = off_t(meta_bytes);
}

// The frames cannot start: the metafile does not take its first bytes. The
// run stops as GKS's own open of it would.
[[noreturn]] void metafile_not_opened() {
    rt::fmt_stop(6, "(a)", {"error in opngks - can't open the metafile"}, "(opngks)");
}

// The run starts again in one process, on its deck from where it began:
// its log and error text go on where the main process's left off, its
// metafile after the frames joined (the hand-over says how much of each
// they had written). An input that is no longer the file the run read
// stops it instead.
[[noreturn]] void start_again(Run& run) {
    if (!run.started) metafile_not_opened();
    for (Frame& f : run.frames)
        if (!f.reaped && f.pid > 0) ::kill(f.pid, SIGKILL);
    while (run.live > 0) {
        int status = 0;
        if (::waitpid(-1, &status, 0) < 0 && errno != EINTR) break;
        --run.live;
    }
    for (Frame& f : run.frames) close_frame(f);
    run.joined_records.used = 0;
    (void)!::ftruncate(run.target_fd, run.meta_bytes);
    ::lseek(run.target_fd, run.meta_bytes, SEEK_SET);
    if (const Input* changed = input_changed(run)) cannot_start_again(run, changed_line(*changed));
    // The deck is read again through the descriptor it came in, from where
    // it began: a deck the run's user may not open by its name (a file
    // opened for it by a scheduler) is read as the run read it.
    if (::lseek(0, run.deck_start, SEEK_SET) != run.deck_start)
        cannot_start_again(run, std::string("error - frames: the run cannot start again: the deck (standard input) "
                                            "cannot be read from its start: ") + std::strerror(errno));
    // Without close-on-exec.
    const int out = ::dup(run.out), err = ::dup(run.err), meta = ::dup(run.target_fd);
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
                             std::to_string(run.err_bytes) + " " + std::to_string(meta) + " " +
                             std::to_string(run.meta_bytes) + "\n" + inputs_text(run);
    int failed = handed < 0 ? errno : 0;
    if (handed >= 0 && !write_all(handed, text.data(), text.size())) failed = errno;
    if (failed == 0) {
        ::setenv(resume_variable, std::to_string(handed).c_str(), 1);
        ::setenv(workers_variable, "1", 1);
        // The run started again writes into memory files until it takes
        // over the log and error text.
        const int own_log = ::memfd_create("log", 0);
        const int own_err = own_log >= 0 ? ::memfd_create("err", 0) : -1;
        if (own_log < 0 || own_err < 0 || out < 0 || err < 0 || meta < 0) {
            failed = errno;
        } else if (argv.size() > 1) {
            ::dup2(own_log, 1);
            ::dup2(own_err, 2);
            ::close(own_log), ::close(own_err);
            ::execv("/proc/self/exe", argv.data());
            failed = errno;
        }
    }
    // On the log and on standard error, as the route's other stops.
    cannot_start_again(run, std::string("error - frames: the run cannot start again: ") +
                                std::strerror(failed != 0 ? failed : EINVAL));
}

// A run started again finds an input of the run before it no longer the
// file that run read: before it takes over, it stops as that run would
// have (the frames joined, the line); after, as one process stops, the
// line on the log and as the stop text.
[[noreturn]] void read_otherwise(Run& run, const Input& input) {
    HandOver& hand_over = run.hand_over;
    const std::string line = changed_line(input);
    if (hand_over.out >= 0) stop_before_take_over(hand_over, line);
    rt::fmt_write(6, "(a)", {line});
    rt::stop(line);
}

// A run started again in one process takes over its log and error text
// where the frames started (resume_here).
void resume(Run& run) {
    read_hand_over(run);
    if (!run.hand_over.valid) return;
    hooked = &run;
    ncar::set_frame_end(resume_here);
}

}  // namespace frames
