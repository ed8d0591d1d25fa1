#include "rt/stop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rt/units.h"

namespace rt {

namespace {
void (*g_closer)() = nullptr;
void (*g_library_flush)() = nullptr;
std::string g_library_failure;
bool g_stopping = false;   // a stop has begun
bool g_own_exit = false;   // the exit in progress is a stop's own
int g_status = 1;          // the status of the stop in progress

void write_err(std::string_view line) {
    std::string s(line);
    s += '\n';
    (void)!::write(2, s.data(), s.size());
}

void flush_library() {
    if (g_library_flush) g_library_flush();
}

// Flushes the log; false (errno set) when standard output cannot take it.
bool flush_log() {
    text_flush_all();
    flush_library();
    errno = 0;
    const bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout) && log_errno() == 0;
    if (ok) return true;
    if (log_errno() != 0)
        errno = log_errno();
    else if (errno == 0)
        errno = EIO;
    return false;
}


// The second exit handler, registered while the first closes graphics: an
// exit from inside that close ends here, not with the library's status.
void exit_again() {
    flush_log();
    ::_exit(g_stopping ? (g_status == 0 ? 1 : g_status) : 1);
}

// Runs at every exit. A stop's own exit passes; an exit from inside the
// graphics library (or from inside the close of a stop) is the library's:
// the log is flushed, the line written, graphics closed when they can be,
// and the process ends with status 1.
void at_exit() {
    if (g_own_exit) return;
    if (!g_stopping && library_depth == 0) return;  // a plain return from main
    std::atexit(exit_again);
    const std::string why = g_library_failure.empty() ? "error - the graphics library ended the run" : g_library_failure;
    const bool was_stopping = g_stopping;
    g_stopping = true;
    g_status = 1;
    library_depth = 0;
    if (!was_stopping) {
        text_flush(6);
        flush_library();  // the library's own message first
        std::fputc('\n', stdout);
        std::fwrite(why.data(), 1, why.size(), stdout);
        std::fputs("\n\n", stdout);
        close_graphics();
    }
    const bool log_ok = flush_log();
    write_err(why);
    if (!log_ok) write_err(log_failure(errno));
    ::_exit(1);
}

// Start of every program that links this layer: the standard descriptors
// are checked before any file is opened (a closed one would be handed to
// the next file opened, and the log or the deck would go to or come from
// that file), and the exit handler is registered.
struct StartUp {
    StartUp() {
        const bool in_closed = ::fcntl(0, F_GETFD) == -1 && errno == EBADF;
        const bool out_closed = ::fcntl(1, F_GETFD) == -1 && errno == EBADF;
        const bool err_closed = ::fcntl(2, F_GETFD) == -1 && errno == EBADF;
        // Keep the numbers taken: standard input reads as closed, standard
        // error goes nowhere.
        if (in_closed) {
            const int fd = ::open("/dev/null", O_RDONLY);
            if (fd > 0) ::dup2(fd, 0), ::close(fd);
            std_input_closed();
        }
        if (out_closed) {
            const int fd = ::open("/dev/null", O_WRONLY);
            if (fd > 1) ::dup2(fd, 1), ::close(fd);
        }
        if (err_closed) {
            const int fd = ::open("/dev/null", O_WRONLY);
            if (fd > 2) ::dup2(fd, 2), ::close(fd);
        }
        if (out_closed) {
            write_err("error - standard output is closed: the log cannot be written");
            ::_exit(1);
        }
        // A write past the process's file-size limit fails with "File too
        // large" and is reported as a full disk is, instead of the signal
        // ending the process without a word.
        std::signal(SIGXFSZ, SIG_IGN);
        std::atexit(at_exit);
    }
};
StartUp g_start_up;

[[noreturn]] void finish(std::string_view cause, std::string_view text, int status) {
    g_stopping = true;
    g_status = status;
    close_graphics();
    const bool log_ok = flush_log();
    if (!cause.empty()) write_err(cause);
    // A normal end whose log was lost is no normal end: only the failure
    // is reported.
    if (!text.empty() && (log_ok || status != 0)) write_err(text);
    if (!log_ok) {
        write_err(log_failure(errno));
        status = 1;
    }
    g_own_exit = true;
    std::exit(status);
}
}  // namespace

void set_graphics_closer(void (*closer)()) { g_closer = closer; }

void close_graphics() {
    if (g_closer) g_closer();
}

std::string log_failure(int err) {
    return std::string("error - the log (standard output) cannot be written: ") + std::strerror(err);
}

bool stopping() { return g_stopping; }

void set_library_flush(void (*flush)()) { g_library_flush = flush; }

void set_library_failure(std::string_view text) { g_library_failure = std::string(text); }

void stop() { finish("", "", 1); }

void stop(std::string_view message) { finish("", message, 1); }

void stop(std::string_view cause, std::string_view text) { finish(cause, text, 1); }

void stop_code(int n) { finish("", std::to_string(n), 1); }

void stop_success(std::string_view text) { finish("", text, 0); }

}  // namespace rt
