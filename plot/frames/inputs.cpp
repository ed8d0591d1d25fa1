// The run's inputs on the side-by-side route: every file the run opens to
// read (rt/inputs.h tells each open) and the deck, as each was when the
// run read it. A run started again in one process reads them anew, so the
// frames go side by side only while every input is a plain file (one
// given through a pipe, a named FIFO or a terminal would give that second
// read nothing or make it wait), and a run starts again only while each is
// still the file it read, unchanged; so does the run started again, at
// each of them it opens and where it takes over.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "frames_state.h"
#include "rt/env_files.h"
#include "rt/units.h"

namespace frames {

namespace {

Input identity(std::string name, const struct stat& st) {
    Input input;
    input.name = std::move(name);
    input.dev = st.st_dev, input.ino = st.st_ino, input.size = st.st_size;
    input.mtime = st.st_mtim, input.ctime = st.st_ctim;
    input.links = st.st_nlink, input.mode = st.st_mode;
    input.plain = S_ISREG(st.st_mode);
    return input;
}

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The deck's change time is not asked: it is set when the deck is removed,
// which leaves the run its file; the bytes it gave are (deck_unchanged).
bool same(const Input& a, const Input& b) {
    return a.plain && b.plain && a.dev == b.dev && a.ino == b.ino && a.size == b.size && same_time(a.mtime, b.mtime) &&
           (a.name.empty() || same_time(a.ctime, b.ctime));
}

// FNV-1a, 64 bits.
constexpr std::uint64_t digest_start = 0xcbf29ce484222325u;

std::uint64_t digest(std::uint64_t h, const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 0x100000001b3u;
    return h;
}

// The digest of a file's bytes, read through the descriptor from its
// start (its place is left as it is). False where it cannot be read.
bool file_digest(int fd, std::uint64_t& h) {
    h = digest_start;
    char buf[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buf, sizeof buf, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        h = digest(h, buf, std::size_t(got));
        at += got;
    }
}

// Whether the file holds the bytes it held when the run opened it, where
// the run took their digest.
bool digest_kept(const Input& input, int fd) {
    std::uint64_t h = 0;
    return !input.digested || (file_digest(fd, h) && h == input.digest);
}

bool digest_kept(const Input& input) {
    if (!input.digested) return true;
    const int fd = ::open(input.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    const bool kept = digest_kept(input, fd);
    ::close(fd);
    return kept;
}

// Whether the deck still holds the bytes it gave, from where it began.
bool deck_unchanged(const Run& run) {
    std::uint64_t h = digest_start;
    char buf[1 << 16];
    for (std::uint64_t done = 0, total = rt::text_input_bytes(); done < total;) {
        const ssize_t got = ::pread(0, buf, std::size_t(std::min<std::uint64_t>(sizeof buf, total - done)),
                                    run.deck_start + off_t(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        h = digest(h, buf, std::size_t(got));
        done += std::uint64_t(got);
    }
    return h == run.deck_digest;
}

// Whether the frames may go side by side: FRAME_WORKERS asks for 2 or
// more and the deck is a file. Only then are the inputs' change times
// waited for.
bool side_by_side_asked() {
    const char* workers = std::getenv(workers_variable);
    struct stat deck{};
    return workers && workers_asked(workers) >= 2 && ::fstat(0, &deck) == 0 && S_ISREG(deck.st_mode);
}

// The system stamps a write with its clock's coarse time, cut to the grain
// of the file system's time stamps, so a file written in the grain it is
// opened in could be written again within that grain and keep its change
// time: the read waits until the grain has passed. That is the clock's
// tick (a few milliseconds), and where the change time has no fraction
// of a second (whole_seconds: a file system whose time stamps are whole
// seconds) the rest of that second; only for a file written just then and
// only where frames are asked to go side by side. A time ahead of the
// clock by more is not waited for: false then, the change time does not
// tell a later write.
bool past_the_change(const struct stat& st, bool whole_seconds) {
    if (!S_ISREG(st.st_mode) || !side_by_side_asked()) return true;
    struct timespec tick{}, now{};
    if (::clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0) return true;
    const long tick_ns = tick.tv_sec * 1000000000L + tick.tv_nsec;
    const bool second = whole_seconds && st.st_ctim.tv_nsec == 0;
    // The grain's end, which the clock must reach (a tick: pass).
    const struct timespec end = second ? timespec{st.st_ctim.tv_sec + 1, 0} : st.st_ctim;
    for (int waits = 0; waits < 20; ++waits) {
        if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return true;
        const long long left_ns = (long long)(end.tv_sec - now.tv_sec) * 1000000000LL + (end.tv_nsec - now.tv_nsec);
        if (second ? left_ns <= 0 : left_ns < 0) return true;
        if (left_ns > (second ? 1000000000L : 0L) + 2 * tick_ns) return false;
        const long pause_ns = second ? std::max(1000000L, long(std::min(left_ns, 999999999LL))) : 1000000L;
        const struct timespec pause{0, pause_ns};
        ::nanosleep(&pause, nullptr);
    }
    return false;
}

// The input recorded under the name of this file that it no longer is,
// where every input recorded under it differs from it (none: the name was
// not recorded, or this file is one recorded under it; one whose digest
// the run took must still give that digest through fd).
const Input* recorded_otherwise(const std::vector<Input>& inputs, const Input& input, int fd) {
    const Input* other = nullptr;
    for (const Input& i : inputs) {
        if (i.name != input.name) continue;
        if (same(i, input) && digest_kept(i, fd)) return nullptr;
        other = &i;
    }
    return other;
}

void keep(Run& run, Input input) {
    const bool known = std::any_of(run.inputs.begin(), run.inputs.end(),
                                   [&](const Input& i) { return i.name == input.name && same(i, input); });
    if (!known) run.inputs.push_back(std::move(input));
}

// The files the environment names that the run opens later, at their first
// use, each name as its reader takes it. None of them may be anything but
// a plain file or absent.
bool later_inputs_plain() {
    for (const rt::EnvFile& file : rt::env_files) {
        const char* v = std::getenv(file.variable);
        if (!v) continue;
        const std::string path(rt::env_file_trim(file, v));
        struct stat st{};
        if (!path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
    }
    return true;
}

}  // namespace

// A run started again stops where it opens an input of the run before it
// that is no longer the file that run read.
void input_opened(Run& run, int fd, const std::string& name) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) st = {};
    const bool told = past_the_change(st, true);
    Input input = identity(name, st);
    if (!told) input.digested = file_digest(fd, input.digest);
    if (run.hand_over.valid)
        if (const Input* was = recorded_otherwise(run.hand_over.inputs, input, fd)) read_otherwise(run, *was);
    keep(run, std::move(input));
}

void deck_line(Run& run, const std::string& line, bool cr, bool newline) {
    run.deck_digest = digest(run.deck_digest, line.data(), line.size());
    if (cr) run.deck_digest = digest(run.deck_digest, "\r", 1);
    if (newline) run.deck_digest = digest(run.deck_digest, "\n", 1);
}

// The deck (standard input) as the route is taken.
void deck_read(Run& run) {
    struct stat st{};
    if (::fstat(0, &st) != 0) return;
    past_the_change(st, false);
    keep(run, identity("", st));
}

bool inputs_plain(const Run& run) {
    return std::all_of(run.inputs.begin(), run.inputs.end(), [](const Input& i) { return i.plain; }) &&
           later_inputs_plain();
}

namespace {

// The first input that is no longer the file the run read: removed,
// replaced, grown, emptied or written to (or not a plain file); none when
// every input can be read again.
const Input* changed_among(const std::vector<Input>& inputs) {
    for (const Input& input : inputs) {
        struct stat st{};
        const int got = input.name.empty() ? ::fstat(0, &st) : ::stat(input.name.c_str(), &st);
        if (got != 0 || !same(input, identity(input.name, st)) || !digest_kept(input)) return &input;
    }
    return nullptr;
}

}  // namespace

const Input* input_changed(const Run& run) {
    if (const Input* changed = changed_among(run.inputs)) return changed;
    for (const Input& input : run.inputs)
        if (input.name.empty() && !deck_unchanged(run)) return &input;
    return nullptr;
}

// In a run started again: the first input of the run before it that is
// no longer the file that run read.
const Input* handed_input_changed(const Run& run) { return changed_among(run.hand_over.inputs); }

std::string input_named(const Input& input) {
    return input.name.empty() ? std::string("the deck (standard input)") : input.name;
}

// What changed an input the run opened by its name that is still that
// file, of its size and modification time, but whose change time moved:
// its links (another name of it removed or added), its mode, or, where
// neither did, its contents (empty then).
std::string what_changed(const Input& input) {
    struct stat st{};
    if (input.name.empty() || ::stat(input.name.c_str(), &st) != 0) return "";
    Input now = identity(input.name, st);
    now.ctime = input.ctime;
    if (!same(input, now) || !digest_kept(input)) return "";
    const bool links = now.links != input.links, mode = now.mode != input.mode;
    const char* named = "its links: a name of it made or removed";
    return links && mode ? std::string("its mode and ") + named : links ? named : mode ? "its mode" : "";
}

std::string changed_line(const Input& input) {
    const std::string what = what_changed(input);
    if (!what.empty())
        return "error - frames: the run cannot start again in one process: " + input_named(input) +
               " changed after the run read it (" + what + ")";
    return "error - frames: the run cannot start again in one process: " + input_named(input) +
           " is no longer the file it read (removed, replaced or written to)";
}

// The record handed to a run started again: a line of numbers for each
// input, then its name on a line of its own (its length given first, as a
// name may hold any byte but NUL).
std::string inputs_text(const Run& run) {
    std::string text;
    for (const Input& i : run.inputs) {
        char line[320];
        std::snprintf(line, sizeof line, "%llu %llu %lld %lld %ld %lld %ld %llu %u %d %d %llu %zu\n",
                      static_cast<unsigned long long>(i.dev), static_cast<unsigned long long>(i.ino),
                      static_cast<long long>(i.size), static_cast<long long>(i.mtime.tv_sec), i.mtime.tv_nsec,
                      static_cast<long long>(i.ctime.tv_sec), i.ctime.tv_nsec,
                      static_cast<unsigned long long>(i.links), static_cast<unsigned>(i.mode), i.plain ? 1 : 0,
                      i.digested ? 1 : 0, static_cast<unsigned long long>(i.digest), i.name.size());
        text += line + i.name + "\n";
    }
    return text;
}

bool read_inputs_text(const std::string& text, std::vector<Input>& inputs) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t eol = text.find('\n', at);
        if (eol == std::string::npos) return false;
        unsigned long long dev = 0, ino = 0, links = 0, digest = 0;
        long long size = 0, msec = 0, csec = 0;
        long mnsec = 0, cnsec = 0;
        unsigned mode = 0;
        int plain = 0, digested = 0;
        std::size_t length = 0;
        char rest = 0;
        if (std::sscanf(text.substr(at, eol - at).c_str(), "%llu %llu %lld %lld %ld %lld %ld %llu %u %d %d %llu %zu %c",
                        &dev, &ino, &size, &msec, &mnsec, &csec, &cnsec, &links, &mode, &plain, &digested, &digest,
                        &length, &rest) != 13 ||
            length > text.size() - eol - 1 || eol + 1 + length >= text.size() || text[eol + 1 + length] != '\n')
            return false;
        Input i;
        i.name = text.substr(eol + 1, length);
        i.dev = dev_t(dev), i.ino = ino_t(ino), i.size = off_t(size);
        i.mtime = {time_t(msec), mnsec}, i.ctime = {time_t(csec), cnsec};
        i.links = nlink_t(links), i.mode = mode_t(mode);
        i.plain = plain != 0;
        i.digested = digested != 0, i.digest = std::uint64_t(digest);
        inputs.push_back(std::move(i));
        at = eol + 2 + length;
    }
    return true;
}

}  // namespace frames
