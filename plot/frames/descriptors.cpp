// The run's files and descriptors on the side-by-side route: memory files,
// whole reads and writes, the descriptors open when the route is taken
// (among them the caller's files open for writing), and the files open for
// reading that every frame's process reads through descriptions of its own.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "frames_state.h"
#include "rt/fmt.h"
#include "rt/stop.h"

namespace frames {

namespace {

// The files open for writing that the process was started with (the
// caller's): the run never writes through them, so the frames' processes
// leave them as they are. They are those open for writing when the route
// is taken: the run opens none of its own before its workstation.
bool callers(const Run& run, int fd, const struct stat& st) {
    return std::any_of(run.caller_files.begin(), run.caller_files.end(), [&](const CallerFile& c) {
        return c.fd == fd && c.dev == st.st_dev && c.ino == st.st_ino;
    });
}

bool ours(const Run& run, int fd) {
    const Frame& p = run.pending;
    if (fd == p.log || fd == p.err || fd == p.meta) return true;
    if (fd <= 2 || fd == run.main_meta || fd == run.gks_fd || fd == run.target_fd ||
        fd == run.out || fd == run.err)
        return true;
    for (const Frame& f : run.frames)
        if (fd == f.log || fd == f.err || fd == f.meta) return true;
    return false;
}

}  // namespace

int memory_file(const char* name) {
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) {
        rt::fmt_stop(6, "(a,a)", {"error - frames: cannot make a memory file: ", std::strerror(errno)});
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

// The descriptors open now (-1: /proc cannot tell); the caller's files
// open for writing are noted on the way.
int open_descriptors(Run& run) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return -1;
    const int own = ::dirfd(dir);
    int n = 0;
    run.caller_files.clear();
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        ++n;
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (!end || *end != '\0' || end == e->d_name || fd == own || fd <= 2) continue;
        struct stat st{};
        const int fl = ::fcntl(int(fd), F_GETFL);
        if (fl >= 0 && (fl & O_ACCMODE) != O_RDONLY && ::fstat(int(fd), &st) == 0)
            run.caller_files.push_back({int(fd), st.st_dev, st.st_ino});
    }
    ::closedir(dir);
    return n - 1;  // the directory's own
}

// The run's files open for reading. A file the run opened for writing (the
// programs write none but the log and the metafile) would be written by two
// processes: the run starts again in one.
std::vector<OpenFile> open_files(Run& run) {
    std::vector<OpenFile> files;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) start_again(run);
    const int own = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long n = std::strtol(e->d_name, &end, 10);
        if (!end || *end != '\0' || end == e->d_name || n == own || ours(run, int(n))) continue;
        const int fd = int(n);
        struct stat st{};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const int fl = ::fcntl(fd, F_GETFL);
        if (fl >= 0 && (fl & O_ACCMODE) != O_RDONLY && callers(run, fd, st)) continue;
        if (fl < 0 || (fl & O_ACCMODE) != O_RDONLY) {
            ::closedir(dir);
            start_again(run);
        }
        files.push_back({fd, ::lseek(fd, 0, SEEK_CUR), ::fcntl(fd, F_GETFD)});
    }
    ::closedir(dir);
    return files;
}

// Whether a frame's process could reopen the deck and each file open for
// reading now (through /proc/self/fd, which asks the file's own mode): a
// file opened for the run by another user (a deck the run's user may not
// read by its name) could not be.
bool files_reopen(Run& run) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return false;
    const int own = ::dirfd(dir);
    bool all = true;
    while (const dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long n = std::strtol(e->d_name, &end, 10);
        if (!end || *end != '\0' || end == e->d_name || n == own || (n != 0 && ours(run, int(n)))) continue;
        struct stat st{};
        const int fl = ::fcntl(int(n), F_GETFL);
        if (::fstat(int(n), &st) != 0 || !S_ISREG(st.st_mode) || fl < 0 || (fl & O_ACCMODE) != O_RDONLY) continue;
        const int fd = ::open(fd_path(int(n)).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            all = false;
            break;
        }
        ::close(fd);
    }
    ::closedir(dir);
    return all;
}

void reopen(Run& run, const OpenFile& f) {
    const int fd = ::open(fd_path(f.fd).c_str(), O_RDONLY);
    if (fd < 0 || ::lseek(fd, f.at, SEEK_SET) != f.at || ::dup2(fd, f.fd) < 0) frame_process_failed(run);
    ::close(fd);
    ::fcntl(f.fd, F_SETFD, f.fd_flags);
}

void close_frame(Frame& f) {
    for (int* fd : {&f.log, &f.err, &f.meta})
        if (*fd >= 0) ::close(*fd), *fd = -1;
}

}  // namespace frames
