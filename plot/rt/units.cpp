// Text units 1..999 on C stdio. Unit 5 is standard input, unit 6 standard
// output; both stay connected for the whole run. A read unit remembers the
// offsets of the last lines it has handed out so that backspace can step
// back (further back, it counts lines again from the start of the file).
#include "rt/units.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rt/inputs.h"
#include "rt/stop.h"

namespace rt {

namespace {

constexpr std::size_t kept_offsets = 4096;

struct TextUnit {
    std::FILE* f = nullptr;
    std::string name;
    TextMode mode = TextMode::read;
    bool writing = false;           // last transfer was a write (scratch units do both)
    bool at_eof = false;            // the last read met the end of the file
    long pos = 0;                   // file offset of the next line
    std::size_t next = 0;           // index (0-based) of the next line to read
    std::size_t lo = 0, seen = 0;   // lines whose offsets are kept: lo .. seen-1
    std::vector<long> offsets;      // offset of line k at k % kept_offsets
    std::vector<std::string> kept;  // standard input and streams: the lines read, for backspace
    // A read unit on a pipe, a FIFO or a device cannot go back by file
    // position: like standard input it keeps every line it has read, so that
    // a reader can go back to a line it passed.
    bool stream = false;
    // A file opened for reading is read a block at a time into rbuf; lines
    // are cut out of it at their newlines (rpos..rend: not yet handed out).
    bool blocks = false;
    std::vector<char> rbuf;
    std::size_t rpos = 0, rend = 0;
    bool cr_dropped = false;  // the last line read ended in a carriage return, taken off
};

TextUnit g_units[max_unit + 1];
bool g_std_ready = false;
bool g_stdin_closed = false;
std::uint64_t g_stdin_bytes = 0;  // bytes standard input has given

void std_units() {
    if (g_std_ready) return;
    g_std_ready = true;
    g_units[5].f = stdin;
    g_units[5].name = "stdin";
    g_units[5].mode = TextMode::read;
    g_units[6].f = stdout;
    g_units[6].name = "stdout";
    g_units[6].mode = TextMode::write;
    g_units[6].writing = true;
}

TextUnit& unit_of(int unit) {
    if (unit < 1 || unit > max_unit) io_error("text unit " + std::to_string(unit) + " outside 1.." + std::to_string(max_unit));
    std_units();
    return g_units[unit];
}

TextUnit& open_unit(int unit) {
    TextUnit& u = unit_of(unit);
    if (!u.f) io_error("text unit " + std::to_string(unit) + " is not open");
    return u;
}

std::string shown_name(const TextUnit& u) { return u.f == stdin ? std::string("standard input") : u.name; }

[[noreturn]] void read_failed(TextUnit& u) {
    const int e = errno;
    std::clearerr(u.f);
    io_error("cannot read " + shown_name(u) + ": " + (e == EISDIR ? std::string("is a directory") : std::strerror(e)));
}

[[noreturn]] void line_too_long(const TextUnit& u) {
    io_error("a line of " + shown_name(u) + " is longer than " + std::to_string(max_line) + " characters");
}

// get_line of a unit read in blocks.
long get_block_line(TextUnit& u, std::string& line) {
    line.clear();
    long n = 0;
    for (;;) {
        if (u.rpos == u.rend) {
            if (u.rbuf.empty()) u.rbuf.resize(std::size_t(1) << 16);
            u.rpos = 0;
            u.rend = std::fread(u.rbuf.data(), 1, u.rbuf.size(), u.f);
            if (u.rend == 0) {
                if (std::ferror(u.f)) read_failed(u);
                break;
            }
        }
        const char* b = u.rbuf.data() + u.rpos;
        const std::size_t avail = u.rend - u.rpos;
        const char* nl = static_cast<const char*>(std::memchr(b, '\n', avail));
        const std::size_t take = nl ? std::size_t(nl - b) : avail;
        if (line.size() + take > max_line) line_too_long(u);
        line.append(b, take);
        u.rpos += take;
        n += static_cast<long>(take);
        if (nl) {
            ++u.rpos;
            ++n;
            break;
        }
    }
    u.cr_dropped = !line.empty() && line.back() == '\r';
    if (u.cr_dropped) line.pop_back();
    return n;
}

// Reads one line of a unit into line and returns the bytes taken; 0 at end
// of file. A last line without a newline still counts as a line. A read
// error or an overlong line stops the run.
long get_line(TextUnit& u, std::string& line) {
    if (u.blocks) return get_block_line(u, line);
    line.clear();
    std::FILE* f = u.f;
    // Characters gather in a local buffer and join the line a block at a
    // time: the archives of the older model are read this way, line by line.
    char block[1024];
    std::size_t k = 0;
    int c;
    long n = 0;
    while ((c = getc_unlocked(f)) != EOF) {
        ++n;
        if (c == '\n') break;
        if (line.size() + k >= max_line) line_too_long(u);
        if (k == sizeof block) {
            line.append(block, k);
            k = 0;
        }
        block[k++] = static_cast<char>(c);
    }
    line.append(block, k);
    if (c == EOF && std::ferror(f)) read_failed(u);
    u.cr_dropped = !line.empty() && line.back() == '\r';
    if (u.cr_dropped) line.pop_back();
    return n;
}

// Records the offset of the next line: the lines lo .. seen-1 are kept, at
// most kept_offsets of them.
void record(TextUnit& u) {
    if (u.offsets.size() < kept_offsets) u.offsets.resize(kept_offsets);
    if (u.next < u.lo || u.next > u.seen) u.lo = u.seen = u.next;  // after a jump: start again here
    u.offsets[u.next % kept_offsets] = u.pos;
    if (u.next == u.seen) ++u.seen;
    if (u.seen - u.lo > kept_offsets) u.lo = u.seen - kept_offsets;
}

// Positions a file unit at the start of line k.
void seek_line(TextUnit& u, std::size_t k) {
    std::fflush(u.f);
    u.writing = false;
    u.at_eof = false;
    u.rpos = u.rend = 0;
    if (k >= u.lo && k < u.seen) {
        u.pos = u.offsets[k % kept_offsets];
        std::fseek(u.f, u.pos, SEEK_SET);
        u.next = k;
        return;
    }
    std::fseek(u.f, 0, SEEK_SET);
    u.pos = 0;
    u.next = 0;
    u.lo = u.seen = 0;
    std::string skip;
    while (u.next < k) {
        record(u);
        const long n = get_line(u, skip);
        if (n == 0) break;
        u.pos += n;
        ++u.next;
    }
}

}  // namespace

bool text_open(int unit, const std::string& path, TextMode mode) {
    TextUnit& u = unit_of(unit);
    if (unit == 5 || unit == 6) return false;  // standard input and output are never reopened
    if (u.f) text_close(unit);
    std::FILE* f = nullptr;
    switch (mode) {
        case TextMode::read: f = std::fopen(path.c_str(), "r"); break;
        case TextMode::write: f = std::fopen(path.c_str(), "w"); break;
        case TextMode::append: f = std::fopen(path.c_str(), "a"); break;
        case TextMode::scratch: f = std::tmpfile(); break;
    }
    if (!f) return false;
    struct stat sb;
    if (::fstat(fileno(f), &sb) == 0 && S_ISDIR(sb.st_mode)) {
        std::fclose(f);
        errno = EISDIR;
        return false;
    }
    u = TextUnit{};
    u.f = f;
    u.name = mode == TextMode::scratch ? std::string() : path;
    u.mode = mode;
    u.writing = mode == TextMode::write || mode == TextMode::append;
    u.blocks = mode == TextMode::read;
    u.stream = mode == TextMode::read && ::fstat(fileno(f), &sb) == 0 && !S_ISREG(sb.st_mode);
    if (mode == TextMode::read) input_opened(fileno(f), path);
    return true;
}

void text_close(int unit) {
    TextUnit& u = unit_of(unit);
    if (unit == 5 || unit == 6 || !u.f) return;
    std::fclose(u.f);
    u = TextUnit{};
}

bool text_is_open(int unit) {
    if (unit < 1 || unit > max_unit) return false;
    std_units();
    return g_units[unit].f != nullptr;
}

std::string text_name(int unit) {
    if (!text_is_open(unit)) return "";
    return g_units[unit].name;
}

bool text_read(int unit, std::string& line) {
    TextUnit& u = open_unit(unit);
    if (u.mode == TextMode::write || u.mode == TextMode::append)
        io_error("text unit " + std::to_string(unit) + " is not open for reading");
    if (unit == 5 || u.stream) {
        if (u.next < u.kept.size()) {
            line = u.kept[u.next++];
            return true;
        }
        if (unit == 5 && g_stdin_closed) io_error("cannot read standard input: it is closed");
        const long n = get_line(u, line);
        if (n == 0) {
            u.at_eof = true;
            return false;
        }
        if (unit == 5) {
            g_stdin_bytes += std::uint64_t(n);
            // The bytes the line took, as they stand in the deck.
            const std::size_t ends = std::size_t(n) - line.size();
            deck_given(line, ends > 0 && u.cr_dropped, ends > std::size_t(u.cr_dropped));
        }
        u.kept.push_back(line);
        u.next = u.kept.size();
        return true;
    }
    if (u.writing) {  // scratch unit: a read after a write goes on from the current place
        std::fflush(u.f);
        u.pos = std::ftell(u.f);
        std::fseek(u.f, u.pos, SEEK_SET);
        u.writing = false;
    }
    const long n = get_line(u, line);
    if (n == 0) {
        u.at_eof = true;
        return false;
    }
    record(u);
    u.pos += n;
    ++u.next;
    return true;
}

void text_backspace(int unit) {
    TextUnit& u = open_unit(unit);
    if (u.mode == TextMode::write || u.mode == TextMode::append)
        io_error("text unit " + std::to_string(unit) + " is not open for reading");
    // After the end of the file was met, the first backspace steps back over
    // the end itself, as in Fortran.
    if (u.at_eof) {
        u.at_eof = false;
        if (unit != 5) std::clearerr(u.f);
        return;
    }
    if (u.next == 0) return;
    if (unit == 5 || u.stream) {
        --u.next;
        return;
    }
    seek_line(u, u.next - 1);
}

void text_rewind(int unit) {
    TextUnit& u = open_unit(unit);
    if (u.mode == TextMode::write || u.mode == TextMode::append)
        io_error("text unit " + std::to_string(unit) + " is not open for reading");
    u.at_eof = false;
    if (unit == 5 || u.stream) {
        u.next = 0;
        return;
    }
    seek_line(u, 0);
}

namespace {

// An open unit that reads a file (not standard input): one that can mark a line.
TextUnit& file_read_unit(int unit) {
    TextUnit& u = open_unit(unit);
    if (unit == 5 || u.mode != TextMode::read) io_error("text unit " + std::to_string(unit) + " is not a file read unit");
    return u;
}

}  // namespace

TextMark text_mark(int unit) {
    const TextUnit& u = file_read_unit(unit);
    return {u.pos, u.next};
}

void text_seek(int unit, const TextMark& mark) {
    TextUnit& u = file_read_unit(unit);
    u.at_eof = false;
    if (u.stream) {  // the line is among those kept
        u.next = mark.line;
        return;
    }
    u.rpos = u.rend = 0;
    std::clearerr(u.f);
    if (std::fseek(u.f, mark.offset, SEEK_SET) != 0) read_failed(u);
    u.pos = mark.offset;
    u.next = mark.line;
}

void text_write(int unit, std::string_view line) {
    TextUnit& u = open_unit(unit);
    if (u.mode == TextMode::read) io_error("text unit " + std::to_string(unit) + " is not open for writing");
    if (!u.writing) {
        // Scratch unit: a write after reads ends the file at the current line,
        // as a sequential write does.
        std::fflush(u.f);
        u.pos = std::ftell(u.f);
        std::fseek(u.f, u.pos, SEEK_SET);
        if (u.pos < 0 || ftruncate(fileno(u.f), u.pos) != 0)
            io_error("text unit " + std::to_string(unit) + " cannot be written");
        u.writing = true;
        u.at_eof = false;
        if (u.seen > u.next) u.seen = u.next;
        if (u.lo > u.seen) u.lo = u.seen;
    }
    std::fwrite(line.data(), 1, line.size(), u.f);
    std::fputc('\n', u.f);
    if (unit == 6 && std::ferror(u.f)) log_failed(errno);
    if (u.mode == TextMode::scratch) {  // a scratch line can be read back after a backspace
        record(u);
        u.pos += static_cast<long>(line.size()) + 1;
        ++u.next;
    }
}

namespace {
// Flushes a unit's stream; a failed write of the log keeps its error as
// the log's failure, for the stop to name (the stream keeps only its error
// flag, and a later flush of the emptied buffer has no error to give).
void flush_stream(std::FILE* f) {
    if (std::fflush(f) != 0 && f == stdout) log_error(errno);
}
}  // namespace

void text_flush(int unit) {
    TextUnit& u = unit_of(unit);
    if (u.f && u.writing) flush_stream(u.f);
}

void text_flush_all() {
    std_units();
    for (int n = 1; n <= max_unit; ++n)
        if (g_units[n].f && g_units[n].writing && n != 5) flush_stream(g_units[n].f);
    flush_stream(stdout);
}

void io_error(std::string_view what) { io_error(what, ""); }

void io_error(std::string_view what, std::string_view stop_text) {
    std::string msg = "error - ";
    msg += what;
    std::fputc('\n', stdout);
    std::fwrite(msg.data(), 1, msg.size(), stdout);
    std::fputs("\n\n", stdout);
    stop(stop_text.empty() ? std::string_view(msg) : stop_text);
}

std::string open_failure(std::string_view name, int err) {
    return "error - can't open " + std::string(name) + ": " + std::strerror(err);
}

void open_error(const std::string& name) {
    const int err = errno;
    io_error("can't open " + name, open_failure(name, err));
}

std::string env_value(const char* name, int maxlen) {
    const char* v = std::getenv(name);
    if (!v) return "";
    const std::size_t n = std::strlen(v);
    if (maxlen >= 0 && n > static_cast<std::size_t>(maxlen))
        io_error("environment variable " + std::string(name) + " longer than " + std::to_string(maxlen) +
                 " characters");
    return std::string(v, n);
}

void std_input_closed() { g_stdin_closed = true; }

std::uint64_t text_input_bytes() { return g_stdin_bytes; }

int g_log_errno = 0;

void log_error(int err) {
    if (g_log_errno == 0) g_log_errno = err != 0 ? err : EIO;
}

void log_failed(int err) {
    if (g_log_errno != 0 && stopping()) return;  // the stop in progress reports it
    log_error(err);
    stop();  // the stop reports the log's failure
}

int log_errno() { return g_log_errno; }

bool env_is_set(const char* name) { return std::getenv(name) != nullptr; }

}  // namespace rt
