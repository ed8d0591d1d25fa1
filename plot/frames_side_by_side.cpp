// Frames of a metafile run drawn side by side. Most of a run's time goes into filling the
// areas of its maps. The run's own process (the main process) goes through
// the run leaving the fills out (but for the first frame, which it draws
// itself); at the start of every later frame it forks a process that draws
// that frame in full into a log, an error text and a
// metafile of its own and ends at the frame's end (the last one goes on to
// the end of the run). The main process
// joins them in frame order, so that the log, the error text, the metafile
// and the exit status are those of a run drawing everything in one process,
// byte for byte. FRAME_WORKERS is the number of frames drawn at once; unset
// or 1, the run draws everything in one process (the processes together hold
// about twice the memory of one, and a batch job keeps to its one processor).
//
// What keeps the join exact: a fill leaves nothing behind but GKS's fill
// colour, and every process checks that nothing fills an area in that colour
// before it is set anew and that each fill drawn left nothing else changed
// (ncar::frames_unsound). The metafile's records are written from one
// buffer: the bytes a record's elements leave unwritten are those of the
// record before, which the join takes from the joined record before. When a
// check fails, the run starts again drawing everything in one process, on
// its deck from where it began, its log and error text going on where the
// main process's left off. Every process reads the deck (a file) and the
// run's other open files through descriptions of its own.
#include "frames_side_by_side.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "conrec.h"
#include "ncar.h"
#include "rt/array.h"
#include "rt/fmt.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace {

constexpr const char* output_variable = "NCARG_GKS_OUTPUT";
constexpr const char* workers_variable = "FRAME_WORKERS";
// Set (to any value), GKS writes a generic CGM without NCAR's records of
// 1440 bytes, which the join cannot take: one process draws.
constexpr const char* generic_cgm_variable = "NCARG_GKS_GENCGM";
// Set for a run started again in one process: the descriptor of the memory
// file that hands the run over (hand_over_name). Any other value is ignored.
constexpr const char* resume_variable = "FRAME_RESUME";
constexpr const char* hand_over_name = "frame-resume";

// An NCAR CGM record: a 4-byte header (the count of data bytes, flags)
// and the elements.
constexpr std::size_t record = 1440;
constexpr int most_frames = 1 << 20;

// Per frame, written by its process: ended at the frame's end, and whether
// its checks failed.
constexpr unsigned char frame_ended = 1, frame_unsound = 2;

struct Frame {
    pid_t pid = -1;
    int log = -1, err = -1, meta = -1;
    int status = 0;
    bool reaped = false;
};

// The elements of the records joined so far: where the next record's data
// goes on.
struct Elements {
    enum { header, length, data } want = header;
    std::size_t left = 0;  // data bytes of the partition still to come
    bool more = false;     // another partition follows
    bool pad = false;      // the partition has an odd length
};

// A run started again in one process: the log and error text it takes over,
// and how much of them the frames joined before had written (the frames
// joined and the bytes), which it does not write again.
struct HandOver {
    bool valid = false;
    int out = -1, err = -1;
    long frames = 0;
    off_t log_bytes = 0, err_bytes = 0;
    int own_log = -1, own_err = -1;  // where it writes until then
    long frames_seen = 0;
};
HandOver hand_over;

struct Run {
    // The main process's decision and state.
    bool prepared = false, started = false;
    int workers = 1;
    std::size_t most_waiting = 0;  // frames forked and not yet joined, at most
    std::string target;        // the metafile's name
    bool had_output_variable = false;
    std::string output_value;  // NCARG_GKS_OUTPUT as the run found it
    int target_fd = -1;
    off_t deck_start = 0;      // where the deck begins in standard input
    int main_meta = -1;        // the main process's own metafile (memory file)
    std::size_t head_bytes = 0;  // of it joined before the first frame's end
    int gks_fd = -1;           // GKS's descriptor of the metafile
    int out = -1, err = -1;    // the log and the error text of the run
    unsigned char* state = nullptr;
    std::vector<Frame> frames;
    Frame pending;  // the frame being forked
    int live = 0;
    // The join: the log and the error text are written as frames are joined.
    std::size_t joined = 0;  // frames joined
    off_t log_bytes = 0, err_bytes = 0;  // written so far (log: also those lost)
    std::vector<unsigned char> last;  // the record joined last
    // The records joined and not yet written, in memory that the frames'
    // processes do not share.
    struct {
        unsigned char* bytes = nullptr;
        std::size_t size = 0, used = 0;
    } joined_records;
    Elements elements;
    // In a frame's process: its frame.
    int frame = -1;
};
Run run;

int memory_file(const char* name) {
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) {
        rt::fmt_write(6, "(a,a)", {"error - frames: cannot make a memory file: ", std::strerror(errno)});
        rt::stop();
    }
    return fd;
}

std::string fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

std::string read_file(int fd);

// A frame's output file read in place: mapped, not copied into the main
// process's memory (the frames' processes share its pages, so that every
// page it writes is copied); read into memory where it cannot be mapped.
struct FileBytes {
    std::string copy;
    void* map = nullptr;
    std::size_t size = 0;
    explicit FileBytes(int fd) {
        struct stat st{};
        if (::fstat(fd, &st) == 0 && st.st_size > 0) {
            size = std::size_t(st.st_size);
            map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
            if (map == MAP_FAILED) map = nullptr;
        }
        if (!map) copy = read_file(fd), size = copy.size();
    }
    ~FileBytes() {
        if (map) ::munmap(map, size);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    std::string_view view() const { return map ? std::string_view(static_cast<const char*>(map), size) : copy; }
};

std::string read_file(int fd) {
    std::string s;
    char buf[1 << 16];
    ::lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        s.append(buf, std::size_t(r));
    }
    return s;
}

// FRAME_WORKERS: a whole number of processes (digits only, at least 1);
// any other value is ignored with a warning, and one process draws.
int workers() {
    const char* v = std::getenv(workers_variable);
    if (!v || !*v) return 1;
    const std::string value = v;
    const bool digits = std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    const long n = digits ? std::strtol(v, nullptr, 10) : 0;
    if (n < 1) {
        rt::fmt_write(6, "(a,a,a)",
                      {"warning - FRAME_WORKERS = \"", value,
                       "\" is not a whole number of processes: ignored, the frames are drawn in one process"});
        return 1;
    }
    return int(std::min(n, 64L));
}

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

// The descriptors open now.
int open_descriptors() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return -1;
    int n = 0;
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.') ++n;
    ::closedir(dir);
    return n - 1;  // the directory's own
}

// What the frames need of the system: /proc (each process reopens the
// run's files through /proc/self/fd, a run started again executes
// /proc/self/exe with /proc/self/cmdline) and descriptors for at least two
// frames waiting to be joined (three memory files each) besides those of
// the run and of a start again. The frames waiting are kept to what the
// descriptors allow.
bool system_suffices() {
    if (::access("/proc/self/exe", X_OK) != 0 || ::access("/proc/self/cmdline", R_OK) != 0) return false;
    const int open_now = open_descriptors();
    if (open_now < 0) return false;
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
// a pipe or from a terminal is read by one), the metafile is a plain file
// (or none yet) this process can open, no file-size limit is set (the
// pictures would meet it in other places), the system has what the frames
// need and the log has taken everything so far.
bool frames_shareable() {
    read_hand_over();
    if (hand_over.valid) return false;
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
    run.had_output_variable = v != nullptr;
    run.output_value = v ? v : "";
    run.target = v ? v : "gmeta";
    if (run.target.empty() || run.target[0] == '|') return false;
    struct stat target{};
    if (::stat(run.target.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) return false;
    if (!system_suffices()) return false;
    ncar::flush_outputs();
    return rt::log_errno() == 0 && !std::ferror(stdout);
}

// ---- the join ------------------------------------------------------------------

[[noreturn]] void start_again();

// The joined records not yet written to the metafile.
void flush_records() {
    if (run.joined_records.used == 0) return;
    const bool written = write_all(run.target_fd, reinterpret_cast<const char*>(run.joined_records.bytes),
                                   run.joined_records.used);
    run.joined_records.used = 0;
    if (!written) start_again();
}

// Joins metafile bytes (whole records): the bytes a record's elements
// leave unwritten are those of the record joined before.
void join_records(std::string_view bytes) {
    if (bytes.size() % record != 0) start_again();
    Elements& e = run.elements;
    for (std::size_t at = 0; at < bytes.size(); at += record) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        const std::size_t count = std::size_t(p[0]) << 8 | p[1];
        if (count > record - 4) start_again();
        if (run.joined_records.used + record > run.joined_records.size) flush_records();
        unsigned char* const rec = run.joined_records.bytes + run.joined_records.used;
        if (run.last.empty())
            std::copy(p, p + record, rec);
        else
            std::copy(run.last.begin(), run.last.end(), rec);
        std::copy(p, p + 4, rec);
        std::size_t i = 4;
        const std::size_t end = 4 + count;
        while (i < end) {
            if (e.want == Elements::header) {
                if (i + 2 > end) start_again();
                const unsigned h = unsigned(p[i]) << 8 | p[i + 1];
                rec[i] = p[i], rec[i + 1] = p[i + 1];
                i += 2;
                const unsigned len = h & 31u;
                if (len == 31) {
                    e.want = Elements::length;
                } else {
                    e.want = Elements::data, e.left = len, e.more = false, e.pad = len % 2 != 0;
                }
            } else if (e.want == Elements::length) {
                if (i + 2 > end) start_again();
                const unsigned w = unsigned(p[i]) << 8 | p[i + 1];
                rec[i] = p[i], rec[i + 1] = p[i + 1];
                i += 2;
                e.want = Elements::data, e.left = w & 0x7fffu, e.more = (w & 0x8000u) != 0,
                e.pad = (w & 1u) != 0;
            }
            if (e.want == Elements::data) {
                const std::size_t take = std::min(e.left, end - i);
                std::copy(p + i, p + i + take, rec + i);
                i += take;
                e.left -= take;
                if (e.left > 0) break;  // the partition goes on in the next record
                if (e.pad && i < end) ++i;  // the pad byte is left as it was
                e.want = e.more ? Elements::length : Elements::header;
            }
        }
        run.joined_records.used += record;
        run.last.assign(rec, rec + record);
    }
    flush_records();
}

void reap(Frame& f, int status) {
    f.status = status;
    f.reaped = true;
    --run.live;
}

// Waits for the process pid (-1: any frame's process); its pid.
pid_t wait_for(pid_t pid, int& status) {
    pid_t got;
    do got = ::waitpid(pid, &status, 0);
    while (got < 0 && errno == EINTR);
    if (got < 0) start_again();
    return got;
}

void reap_pid(pid_t pid, int status) {
    for (Frame& f : run.frames)
        if (f.pid == pid && !f.reaped) reap(f, status);
}

void reap_any() {
    int status = 0;
    const pid_t pid = wait_for(-1, status);
    reap_pid(pid, status);
}

// Reaps the frames' processes that have ended, without waiting.
void reap_ended() {
    for (;;) {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid <= 0) return;
        reap_pid(pid, status);
    }
}

// A frame's log that the log cannot take: one process would have stopped
// inside that frame, at the write that failed, its metafile closed there.
// The log is set back to where the frame's lines began (a file: what went
// into it of them is taken back or written again alike) and the run starts
// again in one process from that frame on, which meets the failure where
// one process does.
[[noreturn]] void log_lost(off_t before, off_t at, off_t size, bool appends) {
    if (appends && size >= 0)
        (void)!::ftruncate(run.out, size);
    else if (at >= 0)
        ::lseek(run.out, at, SEEK_SET);
    run.log_bytes = before;
    start_again();
}

// The log as one process writes it, a frame's lines at a time.
void write_log(std::string_view text) {
    if (text.empty()) return;
    const off_t before = run.log_bytes;
    run.log_bytes += off_t(text.size());
    struct stat st{};
    const bool file = ::fstat(run.out, &st) == 0 && S_ISREG(st.st_mode);
    const int flags = ::fcntl(run.out, F_GETFL);
    const off_t at = file ? ::lseek(run.out, 0, SEEK_CUR) : -1;
    if (!write_all(run.out, text.data(), text.size()))
        log_lost(before, at, file ? st.st_size : -1, flags >= 0 && (flags & O_APPEND) != 0);
}

void write_errors(std::string_view text) {
    run.err_bytes += off_t(text.size());
    write_all(run.err, text.data(), text.size());
}

void close_frame(Frame& f) {
    for (int* fd : {&f.log, &f.err, &f.meta})
        if (*fd >= 0) ::close(*fd), *fd = -1;
}

void kill_frames_after(std::size_t k) {
    for (++k; k < run.frames.size(); ++k)
        if (!run.frames[k].reaped) ::kill(run.frames[k].pid, SIGKILL);
    while (run.live > 0) reap_any();
}

// Joins a frame's log, error text and metafile to those of the run, written
// at once, so that a run stopped keeps what was joined.
void append(Frame& f) {
    join_records(FileBytes(f.meta).view());
    write_log(FileBytes(f.log).view());
    write_errors(FileBytes(f.err).view());
    close_frame(f);
}

// Joins the frames whose processes ended at their frame's end, in order,
// up to the first that has not ended yet or did not end at its frame's end.
void join_ready() {
    while (run.joined < run.frames.size()) {
        Frame& f = run.frames[run.joined];
        if (!f.reaped) return;
        const unsigned char s = run.state[run.joined];
        if ((s & frame_unsound) != 0) start_again();
        if ((s & frame_ended) == 0) return;
        append(f);
        ++run.joined;
    }
}

// The end of the main process: every frame joined, the run ends as the
// process of its last frame ended.
[[noreturn]] void join_all() {
    if (ncar::frames_unsound()) start_again();
    for (;;) {
        join_ready();
        if (run.joined == run.frames.size()) start_again();  // no process went on to the end
        Frame& f = run.frames[run.joined];
        if (!f.reaped) {
            int status = 0;
            wait_for(f.pid, status);
            reap(f, status);
            continue;
        }
        // join_ready stopped at a frame that did not end at its frame's end:
        // the process that ended the run.
        join_records(FileBytes(f.meta).view());
        write_log(FileBytes(f.log).view());
        const std::string errors = read_file(f.err);
        close_frame(f);
        kill_frames_after(run.joined);
        ::close(run.target_fd);
        const int status = WIFEXITED(f.status) ? WEXITSTATUS(f.status) : 1;
        write_errors(errors);
        if (WIFSIGNALED(f.status)) {
            ::signal(WTERMSIG(f.status), SIG_DFL);
            ::raise(WTERMSIG(f.status));
        }
        ::_exit(status);
    }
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

// ---- the processes ---------------------------------------------------------------

// The end of a frame in its process.
void frame_process_end() {
    ncar::flush_outputs();
    run.state[run.frame] = frame_ended | (ncar::frames_unsound() ? frame_unsound : 0);
    ::_exit(0);
}

// A file the run has open for reading: a frame's process reads it through
// a description of its own, from where the main process was at the fork.
struct OpenFile {
    int fd = -1;
    off_t at = 0;
    int fd_flags = 0;
};

bool ours(int fd) {
    const Frame& p = run.pending;
    if (fd == p.log || fd == p.err || fd == p.meta) return true;
    if (fd <= 2 || fd == run.main_meta || fd == run.gks_fd || fd == run.target_fd ||
        fd == run.out || fd == run.err)
        return true;
    for (const Frame& f : run.frames)
        if (fd == f.log || fd == f.err || fd == f.meta) return true;
    return false;
}

// The files open for writing that the process was started with: the
// caller's (GNU time -o FILE, exec 3>file). The run never writes through
// them, so the frames' processes leave them as they are.
struct CallerFile {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
};
std::vector<CallerFile> caller_files;

[[maybe_unused]] const bool caller_files_found = [] {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return false;
    const int own = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long n = std::strtol(e->d_name, &end, 10);
        if (!end || *end != '\0' || end == e->d_name || n == own || n <= 2) continue;
        struct stat st{};
        const int fl = ::fcntl(int(n), F_GETFL);
        if (fl >= 0 && (fl & O_ACCMODE) != O_RDONLY && ::fstat(int(n), &st) == 0)
            caller_files.push_back({int(n), st.st_dev, st.st_ino});
    }
    ::closedir(dir);
    return true;
}();

bool callers(int fd, const struct stat& st) {
    return std::any_of(caller_files.begin(), caller_files.end(), [&](const CallerFile& c) {
        return c.fd == fd && c.dev == st.st_dev && c.ino == st.st_ino;
    });
}

// The run's files open for reading. A file the run opened for writing (the
// programs write none but the log and the metafile) would be written by two
// processes: the run starts again in one.
std::vector<OpenFile> open_files() {
    std::vector<OpenFile> files;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) start_again();
    const int own = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long n = std::strtol(e->d_name, &end, 10);
        if (!end || *end != '\0' || end == e->d_name || n == own || ours(int(n))) continue;
        const int fd = int(n);
        struct stat st{};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const int fl = ::fcntl(fd, F_GETFL);
        if (fl >= 0 && (fl & O_ACCMODE) != O_RDONLY && callers(fd, st)) continue;
        if (fl < 0 || (fl & O_ACCMODE) != O_RDONLY) {
            ::closedir(dir);
            start_again();
        }
        files.push_back({fd, ::lseek(fd, 0, SEEK_CUR), ::fcntl(fd, F_GETFD)});
    }
    ::closedir(dir);
    return files;
}

// A frame's process that cannot set itself up: the main process starts
// the run again.
[[noreturn]] void frame_process_failed() {
    run.state[run.frame] = frame_unsound;
    ::_exit(1);
}

void reopen(const OpenFile& f) {
    const int fd = ::open(fd_path(f.fd).c_str(), O_RDONLY);
    if (fd < 0 || ::lseek(fd, f.at, SEEK_SET) != f.at || ::dup2(fd, f.fd) < 0) frame_process_failed();
    ::close(fd);
    ::fcntl(f.fd, F_SETFD, f.fd_flags);
}

// Forks the process of the frame starting now.
void fork_frame() {
    const std::size_t n = run.frames.size();
    if (n >= std::size_t(most_frames)) start_again();
    reap_ended();
    join_ready();
    while (run.live >= run.workers || run.frames.size() - run.joined >= run.most_waiting) {
        reap_any();
        join_ready();
    }
    ncar::flush_outputs();
    const pid_t main_pid = ::getpid();
    Frame& f = run.pending;
    f = Frame{};
    f.log = memory_file("log");
    f.err = memory_file("err");
    f.meta = memory_file("gmeta");
    const off_t at = ::lseek(0, 0, SEEK_CUR);
    const std::vector<OpenFile> files = open_files();
    // The frame's process starts with the program's scratch memory zero:
    // the main process keeps its pages to itself.
    const ncar::MemoryPieces scratch = ncar::frame_scratch();
    for (const auto& [p, bytes] : scratch) rt::fresh_in_forks(p, bytes);
    const pid_t pid = ::fork();
    for (const auto& [p, bytes] : scratch) rt::shared_in_forks(p, bytes);
    if (pid < 0) start_again();
    if (pid == 0) {
        run.frame = int(n);
        run.started = false;
        // A frame's process ends with the main process (also when that is
        // killed).
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != main_pid) frame_process_failed();
        const int deck = ::open(fd_path(0).c_str(), O_RDONLY);
        if (deck < 0 || ::lseek(deck, at, SEEK_SET) != at || ::dup2(deck, 0) < 0 || ::dup2(f.log, 1) < 0 ||
            ::dup2(f.err, 2) < 0 || ::dup2(f.meta, run.gks_fd) < 0)
            frame_process_failed();
        ::close(deck);
        for (const OpenFile& file : files) reopen(file);
        ncar::leave_out_fills(false);
        ncar::check_fills(true);
        ncar::set_frame_end(frame_process_end);
        area_forget();  // its fills make area maps of their own
        return;
    }
    f.pid = pid;
    ++run.live;
    run.frames.push_back(f);
    f = Frame{};
}

void main_frame_end() {
    if (ncar::frames_unsound()) start_again();
    fork_frame();
}

void at_exit() {
    if (run.started && run.frame < 0) join_all();
}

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

// The frames start at the end of the first frame, which the main process
// draws itself: the archive's fields that every frame reads are derived in
// place by then, so that no frame's process shares pages the main process
// writes them into. The log and the error text of the run are kept aside,
// the main process's go nowhere.
void begin() {
    ncar::flush_outputs();
    if (rt::log_errno() != 0 || !run.joined_records.bytes) return;
    run.out = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    run.err = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::close(null);
    ::signal(SIGPIPE, SIG_IGN);
    // Three memory files a frame wait for the join.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    run.started = true;
    ncar::leave_out_fills(true);
    ncar::set_frame_end(main_frame_end);
    std::atexit(at_exit);
    join_records(std::string_view(read_file(run.main_meta)).substr(run.head_bytes));  // the first frame
    ::ftruncate(run.main_meta, 0);
    fork_frame();
}

}  // namespace

namespace frames_side_by_side {

// Before GKS opens the workstation: whether the frames are drawn side by
// side; if so, GKS writes into a memory file.
bool prepare() {
    if (!frames_shareable()) return false;
    run.target_fd = ::open(run.target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (run.target_fd < 0) return false;  // GKS's own open reports it
    run.main_meta = memory_file("gmeta");
    ::setenv(output_variable, fd_path(run.main_meta).c_str(), 1);
    run.prepared = true;
    return true;
}

// After GKS opened the workstation: the variable as it was, and GKS's
// descriptor of the metafile.
void opened() {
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

// The graphics close of the run: in the main process the join (or, before
// the frames started, the close and the copy of the metafile).
void close_graphics() {
    if (run.frame >= 0 || !run.prepared) {
        ncar::close_graphics_guarded();
        return;
    }
    if (run.started) join_all();
    ncar::close_graphics_guarded();
    ncar::flush_outputs();
    const std::string bytes = read_file(run.main_meta);  // after the head joined
    if (bytes.size() > run.head_bytes)
        write_all(run.target_fd, bytes.data() + run.head_bytes, bytes.size() - run.head_bytes);
    ::close(run.target_fd);
    run.prepared = false;
}

// A run started again in one process takes over its log and error text
// where the frames started (resume_here).
void resume() {
    read_hand_over();
    if (hand_over.valid) ncar::set_frame_end(resume_here);
}


// The frames start at the first frame's end (begin).
void start() {
    if (!run.prepared || run.gks_fd < 0) return;
    ncar::flush_outputs();
    void* state = ::mmap(nullptr, most_frames, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (state == MAP_FAILED) return;
    run.state = static_cast<unsigned char*>(state);
    constexpr std::size_t joined_bytes = 2048 * record;
    void* joined = ::mmap(nullptr, joined_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (joined == MAP_FAILED) return;
    rt::fresh_in_forks(joined, joined_bytes);
    run.joined_records.bytes = static_cast<unsigned char*>(joined);
    run.joined_records.size = joined_bytes;
    // The metafile's head goes in now: a metafile that cannot take it stops
    // the run here, as GKS's own open would.
    const std::string head = read_file(run.main_meta);
    join_records(head);
    run.head_bytes = head.size();
    ncar::set_frame_end(begin);
}

}  // namespace frames_side_by_side
