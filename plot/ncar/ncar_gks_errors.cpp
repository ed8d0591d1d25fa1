// GKS's error handler and the metafile's flush, both reached through the
// linker's wraps (--wrap=gerhnd_, --wrap=flswks_, plot/CMakeLists.txt).
//
// An input/output error on a workstation (GKS error 304) ends the run once
// the call in progress returns, with one message instead of a GKS error line
// for every primitive that follows (the errors after it are not printed);
// errors while a workstation is being opened are reported by the open; all
// others go to GKS's own handler.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "ncar_layer.h"
#include "rt/fmt.h"
#include "rt/stop.h"

extern "C" {
void __real_gerhnd_(int* errnr, int* fctid, int* errfil);
void __wrap_gerhnd_(int* errnr, int* fctid, int* errfil);
long __real_flswks_(void* a, void* b, void* c, void* d);
long __wrap_flswks_(void* a, void* b, void* c, void* d);
}

namespace ncar {

namespace {

// GKS error 304: input/output error while sending data to a workstation
// (a metafile on a full file system, a lost display).
constexpr int gks_io_error = 304;

// The message of error 304, with the cause of the failed write when the
// system gave one ("File too large", "No space left on device").
std::string output_failed_text(int cause) {
    std::string text = "error - the graphics output cannot be written (GKS error 304: input/output error)";
    if (cause != 0) text += std::string(": ") + std::strerror(cause);
    return text;
}

struct GksErrors {
    bool output_failed = false;  // a workstation could not take its output
    std::string output_failed_said;  // its message
    int quiet = 0;               // GKS errors are recorded, not printed
    int quiet_errors = 0;        // errors met while quiet
    std::string flush_said;      // the flush's message said last
};
GksErrors errors;

[[noreturn]] void output_failed_stop() {
    const std::string text = errors.output_failed_said;
    rt::fmt_write(6, "(/a/)", {text});
    rt::stop(text);
}

}  // namespace

void stop_if_output_failed() {
    if (errors.output_failed && !rt::stopping()) output_failed_stop();
}

QuietGks::QuietGks() { ++errors.quiet; }
QuietGks::~QuietGks() { --errors.quiet; }

}  // namespace ncar

extern "C" void __wrap_gerhnd_(int* errnr, int* fctid, int* errfil) {
    const int cause = errno;  // of the failed write, for error 304
    ncar::frames_gks_error();
    if (ncar::errors.quiet > 0) {
        ++ncar::errors.quiet_errors;
        return;
    }
    if (*errnr == ncar::gks_io_error && !ncar::errors.output_failed) {
        ncar::errors.output_failed_said = ncar::output_failed_text(cause);
        rt::set_library_failure(ncar::errors.output_failed_said);
        ncar::errors.output_failed = true;
    }
    if (ncar::errors.output_failed) return;
    __real_gerhnd_(errnr, fctid, errfil);
}

// The metafile's flush (GKS's CGM output): on a disk that is full NCAR prints
// "Seek failed" at every record it tries to flush; the run says it once.
// Its standard error is caught around each flush (in a memory file of the
// call's own: no descriptor stays open) and a text said before is dropped.
extern "C" long __wrap_flswks_(void* a, void* b, void* c, void* d) {
    const int caught = ::memfd_create("flswks", MFD_CLOEXEC);
    const int saved = caught >= 0 ? ::fcntl(2, F_DUPFD_CLOEXEC, 3) : -1;
    if (saved < 0) {
        if (caught >= 0) ::close(caught);
        return __real_flswks_(a, b, c, d);
    }
    ::dup2(caught, 2);
    const long r = __real_flswks_(a, b, c, d);
    // The error of a failed write, kept through the calls below for the
    // error handler GKS may call next.
    const int cause = errno;
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    const off_t n = ::lseek(caught, 0, SEEK_CUR);
    if (n > 0) {
        std::string text(std::size_t(n), '\0');
        if (::pread(caught, text.data(), text.size(), 0) == n && text != ncar::errors.flush_said) {
            (void)!::write(2, text.data(), text.size());
            ncar::errors.flush_said = text;
        }
    }
    ::close(caught);
    errno = cause;
    return r;
}
