// What the units of the side-by-side route share: the route's record (the
// main process's decision and state, the frames forked, the hand-over of a
// run started again) and the routines one unit calls in another. The record
// has one instance (route.cpp); every routine that reads or writes it is
// handed it.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "metafile_join.h"

namespace frames {

constexpr const char* output_variable = "NCARG_GKS_OUTPUT";
constexpr const char* workers_variable = "FRAME_WORKERS";
// Set (to any value), GKS writes a generic CGM without NCAR's records of
// 1440 bytes, which the join cannot take: one process draws.
constexpr const char* generic_cgm_variable = "NCARG_GKS_GENCGM";
// Set for a run started again in one process: the descriptor of the memory
// file that hands the run over (hand_over_name). Any other value is ignored.
constexpr const char* resume_variable = "FRAME_RESUME";
constexpr const char* hand_over_name = "frame-resume";

constexpr int most_frames = 1 << 20;

// Per frame, written by its process: ended at the frame's end, whether its
// checks failed, and that it took the field handed to it; by its process or
// by the main process: that its end was counted (ended_count).
constexpr unsigned char frame_ended = 1, frame_unsound = 2, frame_took_field = 4, frame_counted = 8;

// A frame's outputs, and its process (pid -1: the main process drew the
// frame whole, it had no fill).
struct Frame {
    pid_t pid = -1;
    int log = -1, err = -1, meta = -1;
    int status = 0;
    bool reaped = false;
};

// A file the run opened to read (name empty: the deck, standard input),
// as it was when it was opened: a run started again reads it anew, which
// gives what the run read only while it is still that file, unchanged.
// Its change time, which the system sets at every write and which no
// user can set back, tells a file rewritten in place with its size and
// modification time kept; its links and mode tell what else changed it.
// Where the change time could not tell a later write (a time ahead of the
// clock), a digest of the file's bytes as it was opened does.
struct Input {
    std::string name;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime{}, ctime{};
    nlink_t links = 0;
    mode_t mode = 0;
    bool plain = false;  // a plain file (not a pipe, a FIFO, a terminal...)
    bool digested = false;
    std::uint64_t digest = 0;
};

// A run started again in one process: the log and error text it takes over,
// and how much of them the frames joined before had written (the frames
// joined and the bytes), which it does not write again. Until it takes
// them over it writes into memory files of its own (its standard output
// and error): how much it wrote there up to the first frame's end, and up
// to the start of the frame it is drawing.
struct HandOver {
    bool read = false;  // the variable was looked at (once)
    bool valid = false;
    int out = -1, err = -1;
    long frames = 0;
    off_t log_bytes = 0, err_bytes = 0;
    // The metafile, holding the frames joined (meta_bytes); until the run
    // takes it over, GKS writes into a memory file (Run::main_meta).
    int meta = -1;
    off_t meta_bytes = 0;
    off_t head_log = 0, head_err = 0;
    off_t frame_log = 0, frame_err = 0;
    long frames_seen = 0;
    // The inputs of the run before it, as it read them: each must still be
    // that file where this run opens it and where it takes over.
    std::vector<Input> inputs;
};

// A file open for writing that the process was started with: the
// caller's (GNU time -o FILE, exec 3>file).
struct CallerFile {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
};

// The route's one record: the main process's decision and state, the
// frames, the run's inputs and the hand-over of a run started again.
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
    // The caller's files open for writing when the route is taken
    // (open_descriptors): the run never writes through them.
    std::vector<CallerFile> caller_files;
    unsigned char* state = nullptr;
    // The frames counted as ended (by their processes, or for them), in
    // memory shared with the frames' processes: a frame's process waits on it
    // until fewer than `workers` frames before its own are still drawn.
    std::uint32_t* ended_count = nullptr;
    std::vector<Frame> frames;
    // The frame the main process is drawing into the frame's own files
    // until its process is forked, at the frame's first fill.
    Frame pending;
    bool open = false;
    int live = 0;
    // The join: the log and the error text are written as frames are joined.
    std::size_t joined = 0;  // frames joined
    off_t log_bytes = 0, err_bytes = 0;  // written so far (log: also those lost)
    off_t meta_bytes = 0;  // the metafile up to the end of the frames joined
    // The records joined and not yet written, in memory that the frames'
    // processes do not share.
    struct {
        unsigned char* bytes = nullptr;
        std::size_t size = 0, used = 0;
    } joined_records;
    // The field a frame's fill draws, handed to the frame's process in
    // memory shared with it: two places, each free again once the frame
    // last handed one there has taken it.
    struct {
        unsigned char* bytes = nullptr;
        std::size_t size = 0;  // of each place
        long user[2] = {-1, -1};
    } handed;
    Join join;
    // In a frame's process: its frame.
    int frame = -1;
    // The files the run opened to read, in the order they were opened, and
    // a digest of the bytes the deck gave (a deck removed while the run
    // reads it has its change time set, and is still the deck it read).
    std::vector<Input> inputs;
    std::uint64_t deck_digest = 0xcbf29ce484222325u;
    HandOver hand_over;
};

// descriptors.cpp
int memory_file(const char* name);
std::string fd_path(int fd);
bool write_all(int fd, const char* p, std::size_t n);
std::string read_file(int fd);
// A file the run has open for reading: a frame's process reads it through
// a description of its own, from where the main process was at the fork.
struct OpenFile {
    int fd = -1;
    off_t at = 0;
    int fd_flags = 0;
};
int open_descriptors(Run& run);
std::vector<OpenFile> open_files(Run& run);
bool files_reopen(Run& run);
void reopen(Run& run, const OpenFile& f);
void close_frame(Frame& f);

// joined_output.cpp
void join_records(Run& run, std::string_view bytes);
void write_log(Run& run, std::string_view text);
void write_errors(Run& run, std::string_view text);
void append(Run& run, Frame& f);
// A frame's output file read in place: mapped, not copied into the main
// process's memory (the frames' processes share its pages, so that every
// page it writes is copied); read into memory where it cannot be mapped.
struct FileBytes {
    std::string copy;
    void* map = nullptr;
    std::size_t size = 0;
    explicit FileBytes(int fd);
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    std::string_view view() const { return map ? std::string_view(static_cast<const char*>(map), size) : copy; }
};

// inputs.cpp
void input_opened(Run& run, int fd, const std::string& name);
void deck_read(Run& run);
void deck_line(Run& run, const std::string& line, bool cr, bool newline);
bool inputs_plain(const Run& run);
const Input* input_changed(const Run& run);
const Input* handed_input_changed(const Run& run);
std::string input_named(const Input& input);
std::string changed_line(const Input& input);
std::string inputs_text(const Run& run);
bool read_inputs_text(const std::string& text, std::vector<Input>& inputs);

// decision.cpp
long workers_asked(const std::string& value);
bool prepare(Run& run);
void opened(Run& run);

// processes.cpp
[[noreturn]] void frame_process_failed(Run& run);
void close_graphics(Run& run);
void start(Run& run);

// start_again.cpp
void read_hand_over(Run& run);
[[noreturn]] void read_otherwise(Run& run, const Input& input);
bool hand_over_at_load(Run& run);
void resume(Run& run);
[[noreturn]] void metafile_not_opened();
[[noreturn]] void start_again(Run& run);

}  // namespace frames
