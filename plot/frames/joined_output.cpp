// The frames' outputs joined into the run's, in frame order: the metafile's
// records (metafile_join.cpp) written in blocks, the log a frame's lines at
// a time as one process writes it, and the error text.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frames_state.h"

namespace frames {

namespace {

// The joined records not yet written to the metafile.
void flush_records(Run& run) {
    if (run.joined_records.used == 0) return;
    const bool written = write_all(run.target_fd, reinterpret_cast<const char*>(run.joined_records.bytes),
                                   run.joined_records.used);
    run.joined_records.used = 0;
    if (!written) start_again(run);
}

// A frame's log that the log cannot take: one process would have stopped
// inside that frame, at the write that failed, its metafile closed there.
// The log is set back to where the frame's lines began (a file: what went
// into it of them is taken back or written again alike) and the run starts
// again in one process from that frame on, which meets the failure where
// one process does.
[[noreturn]] void log_lost(Run& run, off_t before, off_t at, off_t size, bool appends) {
    if (appends && size >= 0)
        (void)!::ftruncate(run.out, size);
    else if (at >= 0)
        ::lseek(run.out, at, SEEK_SET);
    run.log_bytes = before;
    start_again(run);
}

}  // namespace

FileBytes::FileBytes(int fd) {
    struct stat st{};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        size = std::size_t(st.st_size);
        map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) map = nullptr;
    }
    if (!map) copy = read_file(fd), size = copy.size();
}

FileBytes::~FileBytes() {
    if (map) ::munmap(map, size);
}

// Joins metafile bytes (whole records) into the run's metafile.
void join_records(Run& run, std::string_view bytes) {
    if (bytes.size() % record != 0) start_again(run);
    for (std::size_t at = 0; at < bytes.size(); at += record) {
        if (run.joined_records.used + record > run.joined_records.size) flush_records(run);
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        if (!join_record(run.join, p, run.joined_records.bytes + run.joined_records.used)) start_again(run);
        run.joined_records.used += record;
    }
    flush_records(run);
}

// The log as one process writes it, a frame's lines at a time.
void write_log(Run& run, std::string_view text) {
    if (text.empty()) return;
    const off_t before = run.log_bytes;
    run.log_bytes += off_t(text.size());
    struct stat st{};
    const bool file = ::fstat(run.out, &st) == 0 && S_ISREG(st.st_mode);
    const int flags = ::fcntl(run.out, F_GETFL);
    const off_t at = file ? ::lseek(run.out, 0, SEEK_CUR) : -1;
    if (!write_all(run.out, text.data(), text.size()))
        log_lost(run, before, at, file ? st.st_size : -1, flags >= 0 && (flags & O_APPEND) != 0);
}

void write_errors(Run& run, std::string_view text) {
    run.err_bytes += off_t(text.size());
    write_all(run.err, text.data(), text.size());
}

// Joins a frame's log, error text and metafile to those of the run, written
// at once, so that a run stopped keeps what was joined.
void append(Run& run, Frame& f) {
    join_records(run, FileBytes(f.meta).view());
    write_log(run, FileBytes(f.log).view());
    write_errors(run, FileBytes(f.err).view());
    close_frame(f);
    run.meta_bytes = ::lseek(run.target_fd, 0, SEEK_CUR);
}

}  // namespace frames
