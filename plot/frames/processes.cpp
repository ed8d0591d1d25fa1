// The frames' processes: the main process forks one at the first fill of
// every frame after the first and joins them in order as they end. It
// forks up to three for each one that may draw at once and goes on
// through the deck while they draw, so that its own work (what a frame
// reads and derives before its first fill) overlaps theirs; a process
// waits at a gate until fewer frames before its own are still drawn than
// may draw at once, so that they draw in frame order. What keeps the join
// exact: a fill leaves nothing behind but GKS's fill colour, and every
// process checks that nothing fills an area in that colour before it is
// set anew and that each fill drawn left nothing else changed
// (ncar::frames_unsound); when a check fails, the run starts again in one
// process (start_again.cpp).
#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "conrec.h"
#include "frames/array_roles.h"
#include "frames_state.h"
#include "ncar.h"
#include "pages.h"
#include "rt/units.h"

namespace frames {

namespace {

// The frames' processes forked, at most, for each that may draw at once:
// those waiting at the gate hold little of their own (the field handed to
// them), and the main process, that far ahead, has begun the sections by
// the time the last layers draw.
constexpr int forked_per_drawing = 3;

// The route's record for the routines called without an argument at a
// frame's end (begin, main_frame_end, frame_process_end), at the first fill
// left out (first_fill) and at exit (at_exit): set where the frames start.
Run* hooked = nullptr;

// Frame n counted as ended, once, by whichever process comes first: its
// own at its end, or the main process for a frame it drew whole or whose
// process it reaped. The frames waiting at the gate are woken.
void count_ended(Run& run, std::size_t n) {
    if ((__atomic_fetch_or(&run.state[n], frame_counted, __ATOMIC_ACQ_REL) & frame_counted) != 0) return;
    __atomic_add_fetch(run.ended_count, 1, __ATOMIC_RELEASE);
    ::syscall(SYS_futex, run.ended_count, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// Frame n's process draws once fewer than `workers` frames before its own
// have not ended.
void wait_at_gate(Run& run, std::size_t n) {
    auto counted = [&run](std::size_t m) {
        return (__atomic_load_n(&run.state[m], __ATOMIC_ACQUIRE) & frame_counted) != 0;
    };
    std::size_t lo = run.joined;  // the frames before lo have all ended (those joined were reaped)
    for (;;) {
        const std::uint32_t seen = __atomic_load_n(run.ended_count, __ATOMIC_ACQUIRE);
        while (lo < n && counted(lo)) ++lo;
        std::size_t drawing = 0;
        for (std::size_t m = lo; m < n; ++m) drawing += counted(m) ? 0 : 1;
        if (drawing < std::size_t(run.workers)) return;
        ::syscall(SYS_futex, run.ended_count, FUTEX_WAIT, seen, nullptr, nullptr, 0);
    }
}

void reap(Run& run, Frame& f, int status) {
    f.status = status;
    f.reaped = true;
    --run.live;
    count_ended(run, std::size_t(&f - run.frames.data()));
}

// Waits for the process pid (-1: any frame's process); its pid.
pid_t wait_for(Run& run, pid_t pid, int& status) {
    pid_t got;
    do got = ::waitpid(pid, &status, 0);
    while (got < 0 && errno == EINTR);
    if (got < 0) start_again(run);
    return got;
}

void reap_pid(Run& run, pid_t pid, int status) {
    for (Frame& f : run.frames)
        if (f.pid == pid && !f.reaped) reap(run, f, status);
}

void reap_any(Run& run) {
    int status = 0;
    const pid_t pid = wait_for(run, -1, status);
    reap_pid(run, pid, status);
}

// Reaps the frames' processes that have ended, without waiting.
void reap_ended(Run& run) {
    for (;;) {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid <= 0) return;
        reap_pid(run, pid, status);
    }
}

void kill_frames_after(Run& run, std::size_t k) {
    for (++k; k < run.frames.size(); ++k)
        if (!run.frames[k].reaped) ::kill(run.frames[k].pid, SIGKILL);
    while (run.live > 0) reap_any(run);
}

// Joins the frames whose processes ended at their frame's end, in order,
// up to the first that has not ended yet or did not end at its frame's end.
void join_ready(Run& run) {
    while (run.joined < run.frames.size()) {
        Frame& f = run.frames[run.joined];
        if (!f.reaped) return;
        const unsigned char s = run.state[run.joined];
        if ((s & frame_unsound) != 0) start_again(run);
        if ((s & frame_ended) == 0) return;
        append(run, f);
        ++run.joined;
    }
}

// The end of the main process: every frame joined, the run ends as the
// process of its last frame ended.
[[noreturn]] void join_all(Run& run) {
    if (ncar::frames_unsound()) start_again(run);
    for (;;) {
        join_ready(run);
        if (run.joined == run.frames.size()) start_again(run);  // no process went on to the end
        Frame& f = run.frames[run.joined];
        if (!f.reaped) {
            int status = 0;
            wait_for(run, f.pid, status);
            reap(run, f, status);
            continue;
        }
        // join_ready stopped at a frame that did not end at its frame's end:
        // the process that ended the run.
        join_records(run, FileBytes(f.meta).view());
        write_log(run, FileBytes(f.log).view());
        const std::string errors = read_file(f.err);
        close_frame(f);
        kill_frames_after(run, run.joined);
        ::close(run.target_fd);
        const int status = WIFEXITED(f.status) ? WEXITSTATUS(f.status) : 1;
        write_errors(run, errors);
        if (WIFSIGNALED(f.status)) {
            ::signal(WTERMSIG(f.status), SIG_DFL);
            ::raise(WTERMSIG(f.status));
        }
        ::_exit(status);
    }
}

// The end of a frame in its process.
void frame_process_end() {
    Run& run = *hooked;
    ncar::flush_outputs();
    __atomic_or_fetch(&run.state[run.frame], frame_ended | (ncar::frames_unsound() ? frame_unsound : 0),
                      __ATOMIC_RELEASE);
    count_ended(run, std::size_t(run.frame));
    ::_exit(0);
}

void first_fill(const float* field);

// A frame begins in the main process: it writes the frame's log, error
// text and metafile into files of the frame's own until the frame's first
// fill, where it forks the frame's process (fork_frame), so that what the
// frame reads and derives before it (the archive's layers, their fields)
// is done once.
void open_frame(Run& run) {
    if (run.frames.size() >= std::size_t(most_frames)) start_again(run);
    reap_ended(run);
    join_ready(run);
    while (run.live >= forked_per_drawing * run.workers || run.frames.size() - run.joined >= run.most_waiting) {
        reap_any(run);
        join_ready(run);
    }
    ncar::flush_outputs();  // what the main process wrote since the last fork goes nowhere
    Frame& f = run.pending;
    f = Frame{};
    f.log = memory_file("log");
    f.err = memory_file("err");
    f.meta = memory_file("gmeta");
    if (::dup2(f.log, 1) < 0 || ::dup2(f.err, 2) < 0 || ::dup2(f.meta, run.gks_fd) < 0) start_again(run);
    run.open = true;
    ncar::set_first_fill(first_fill);
}

// The main process goes on with its outputs going nowhere (its metafile
// into its own memory file).
void main_outputs_aside(Run& run) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0 || ::dup2(run.main_meta, run.gks_fd) < 0)
        start_again(run);
    ::close(null);
}

// A frame that ended without a fill: the main process drew it whole.
void main_drew_frame(Run& run) {
    ncar::flush_outputs();
    Frame& f = run.pending;
    f.reaped = true;
    const std::size_t n = run.frames.size();
    __atomic_or_fetch(&run.state[n], frame_ended, __ATOMIC_RELEASE);
    count_ended(run, n);
    run.frames.push_back(f);
    f = Frame{};
    run.open = false;
    ncar::set_first_fill(nullptr);
}

// The place of the handed field for frame n: free once the frame last
// handed a field there took it or its process ended.
unsigned char* free_place(Run& run, std::size_t n) {
    const int slot = int(n % 2);
    for (long m = run.handed.user[slot]; m >= 0;) {
        const unsigned char s = __atomic_load_n(&run.state[m], __ATOMIC_ACQUIRE);
        if ((s & (frame_took_field | frame_ended | frame_unsound)) != 0) break;
        reap_ended(run);
        if (run.frames[std::size_t(m)].reaped) break;
        ::usleep(100);
    }
    run.handed.user[slot] = long(n);
    return run.handed.bytes + std::size_t(slot) * run.handed.size;
}

// Forks the process of the frame begun, at its first fill (field: what the
// fill draws) or where the run ends inside it (field: none). The program's
// scratch work arrays, which every map writes whole before it reads them,
// are zero in the frame's process but the one holding the field, which it
// takes as it stands from memory it shares with the main process; so
// neither process copies a page the other writes.
void fork_frame(Run& run, const float* field) {
    ncar::set_first_fill(nullptr);
    run.open = false;
    const std::size_t n = run.frames.size();
    ncar::flush_outputs();
    const pid_t main_pid = ::getpid();
    Frame& f = run.pending;
    const off_t at = ::lseek(0, 0, SEEK_CUR);
    const std::vector<OpenFile> files = open_files(run);
    const array_roles::Pieces scratch = array_roles::pieces(array_roles::Role::scratch);
    const auto* q = reinterpret_cast<const unsigned char*>(field);
    std::size_t live = scratch.size();  // the piece holding the field
    for (std::size_t i = 0; i < scratch.size(); ++i) {
        const auto* p = static_cast<const unsigned char*>(scratch[i].first);
        if (q && q >= p && q < p + scratch[i].second) live = i;
    }
    // Without the shared places (or a piece larger than them) the field's
    // piece is shared and the main process goes on in pages of its own.
    const bool hand = live < scratch.size() && run.handed.bytes && scratch[live].second <= run.handed.size;
    unsigned char* place = nullptr;
    if (hand) {
        place = free_place(run, n);
        std::memcpy(place, scratch[live].first, scratch[live].second);
    }
    for (std::size_t i = 0; i < scratch.size(); ++i)
        if (hand || i != live) fresh_in_forks(scratch[i].first, scratch[i].second);
    const pid_t pid = ::fork();
    for (std::size_t i = 0; i < scratch.size(); ++i)
        if (hand || i != live) shared_in_forks(scratch[i].first, scratch[i].second);
    if (pid < 0) start_again(run);
    if (pid == 0) {
        run.frame = int(n);
        run.started = false;
        if (hand) {
            std::memcpy(scratch[live].first, place, scratch[live].second);
            __atomic_or_fetch(&run.state[n], frame_took_field, __ATOMIC_RELEASE);
        }
        // A frame's process ends with the main process (also when that is
        // killed).
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != main_pid) frame_process_failed(run);
        // Its log, error text and metafile go on in the frame's files.
        const int deck = ::open(fd_path(0).c_str(), O_RDONLY);
        if (deck < 0 || ::lseek(deck, at, SEEK_SET) != at || ::dup2(deck, 0) < 0) frame_process_failed(run);
        ::close(deck);
        for (const OpenFile& file : files) reopen(run, file);
        ncar::leave_out_fills(false);
        ncar::check_fills(true);
        ncar::set_frame_end(frame_process_end);
        drop_pages(&work_area(), sizeof(Area));  // its fills make area maps of their own
        wait_at_gate(run, n);
        return;
    }
    main_outputs_aside(run);
    if (!hand && live < scratch.size()) own_pages(scratch[live].first, scratch[live].second);
    f.pid = pid;
    ++run.live;
    run.frames.push_back(f);
    f = Frame{};
}

// The frame's first fill, where its process is forked.
void first_fill(const float* field) { fork_frame(*hooked, field); }

void main_frame_end() {
    Run& run = *hooked;
    if (ncar::frames_unsound()) start_again(run);
    if (run.open) main_drew_frame(run);
    open_frame(run);
}

// The run ends inside a frame the main process has begun: that frame's
// process is forked here and ends the run. True in that process.
bool fork_at_the_end(Run& run) {
    if (!run.open) return false;
    fork_frame(run, nullptr);
    return run.frame >= 0;
}

void at_exit() {
    Run& run = *hooked;
    if (run.started && run.frame < 0 && !fork_at_the_end(run)) join_all(run);
}

// The page advice of an array's role, told as the main process goes on
// while the frames' processes share its pages: a section's arrays, which
// it writes whole, start on fresh pages of its own, and input that the
// derive step writes in place is copied into pages of its own first (one
// copy instead of a page fault for each page written).
void at_tag(array_roles::Role role, void* p, std::size_t bytes) {
    if (!ncar::fills_left_out()) return;
    if (role == array_roles::Role::per_section) drop_pages(p, bytes);
    if (role == array_roles::Role::input) own_pages(p, bytes);
}

// The frames start at the end of the first frame, which the main process
// draws itself: the archive's fields that every frame reads are derived in
// place by then, so that no frame's process shares pages the main process
// writes them into. The log and the error text of the run are kept aside,
// the main process's go nowhere. An input the first frame opened that is
// not a plain file has the run go on in one process.
void begin() {
    Run& run = *hooked;
    if (!inputs_plain(run)) return ncar::set_frame_end(nullptr);
    ncar::flush_outputs();
    if (rt::log_errno() != 0 || !run.joined_records.bytes) return;
    run.out = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    run.err = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    ::signal(SIGPIPE, SIG_IGN);
    // Three memory files a frame wait for the join.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    run.started = true;
    main_outputs_aside(run);
    ncar::leave_out_fills(true);
    // The contouring work space is rebuilt before it is read: a frame's
    // process starts with it zero instead of sharing the main process's.
    fresh_in_forks(&work_area(), sizeof(Area));
    array_roles::set_handler(at_tag);
    ncar::set_frame_end(main_frame_end);
    std::atexit(at_exit);
    join_records(run, std::string_view(read_file(run.main_meta)).substr(run.head_bytes));  // the first frame
    run.meta_bytes = ::lseek(run.target_fd, 0, SEEK_CUR);
    ::ftruncate(run.main_meta, 0);
    // The places the field of a frame's first fill is handed in.
    std::size_t largest = 0;
    for (const auto& piece : array_roles::pieces(array_roles::Role::scratch)) largest = std::max(largest, piece.second);
    if (largest > 0) {
        void* places = ::mmap(nullptr, 2 * largest, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (places != MAP_FAILED) run.handed.bytes = static_cast<unsigned char*>(places), run.handed.size = largest;
    }
    open_frame(run);
}

}  // namespace

// A frame's process that cannot set itself up: the main process starts
// the run again.
[[noreturn]] void frame_process_failed(Run& run) {
    __atomic_or_fetch(&run.state[run.frame], frame_unsound, __ATOMIC_RELEASE);
    count_ended(run, std::size_t(run.frame));
    ::_exit(1);
}

// The graphics close of the run: in the main process the join (or, before
// the frames started, the close and the copy of the metafile).
void close_graphics(Run& run) {
    if (run.frame >= 0 || !run.prepared) {
        ncar::close_graphics_guarded();
        return;
    }
    if (run.started) {
        if (fork_at_the_end(run)) return ncar::close_graphics_guarded();
        join_all(run);
    }
    ncar::close_graphics_guarded();
    ncar::flush_outputs();
    const std::string bytes = read_file(run.main_meta);  // after the head joined
    if (bytes.size() > run.head_bytes)
        write_all(run.target_fd, bytes.data() + run.head_bytes, bytes.size() - run.head_bytes);
    ::close(run.target_fd);
    run.prepared = false;
}

// The frames start at the first frame's end (begin).
void start(Run& run) {
    if (!run.prepared || run.gks_fd < 0) return;
    ncar::flush_outputs();
    // The frames' states, then the count of those ended.
    void* state = ::mmap(nullptr, most_frames + sizeof(std::uint32_t), PROT_READ | PROT_WRITE,
                         MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (state == MAP_FAILED) return;
    run.state = static_cast<unsigned char*>(state);
    run.ended_count = reinterpret_cast<std::uint32_t*>(run.state + most_frames);
    constexpr std::size_t joined_bytes = 2048 * record;
    void* joined = ::mmap(nullptr, joined_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (joined == MAP_FAILED) return;
    fresh_in_forks(joined, joined_bytes);
    run.joined_records.bytes = static_cast<unsigned char*>(joined);
    run.joined_records.size = joined_bytes;
    // The metafile's head goes in now: a metafile that cannot take it stops
    // the run here, as GKS's own open would.
    const std::string head = read_file(run.main_meta);
    join_records(run, head);
    run.head_bytes = head.size();
    run.meta_bytes = ::lseek(run.target_fd, 0, SEEK_CUR);
    hooked = &run;
    ncar::set_frame_end(begin);
}

}  // namespace frames
