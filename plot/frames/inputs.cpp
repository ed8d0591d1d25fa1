// The run's inputs on the side-by-side route: every file the run opens to
// read (rt/inputs.h tells each open) and the deck, as each was when the
// run read it. A run started again in one process reads them anew, so the
// frames go side by side only while every input is a plain file (one
// given through a pipe, a named FIFO or a terminal would give that second
// read nothing or make it wait), and a run starts again only while each is
// still the file it read, unchanged.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "frames_state.h"
#include "rt/env_files.h"

namespace frames {

namespace {

Input identity(std::string name, const struct stat& st) {
    return {std::move(name), st.st_dev, st.st_ino, st.st_size, st.st_mtim, S_ISREG(st.st_mode)};
}

bool same(const Input& a, const Input& b) {
    return a.plain && b.plain && a.dev == b.dev && a.ino == b.ino && a.size == b.size &&
           a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec;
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

void input_opened(Run& run, int fd, const std::string& name) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) st = {};
    keep(run, identity(name, st));
}

// The deck (standard input) as the route is taken.
void deck_read(Run& run) {
    struct stat st{};
    if (::fstat(0, &st) == 0) keep(run, identity("", st));
}

bool inputs_plain(const Run& run) {
    return std::all_of(run.inputs.begin(), run.inputs.end(), [](const Input& i) { return i.plain; }) &&
           later_inputs_plain();
}

// The first input that is no longer the file the run read: removed,
// replaced, grown, emptied or written to (or not a plain file); none when
// every input can be read again.
const Input* input_changed(const Run& run) {
    for (const Input& input : run.inputs) {
        struct stat st{};
        const int got = input.name.empty() ? ::fstat(0, &st) : ::stat(input.name.c_str(), &st);
        if (got != 0 || !same(input, identity(input.name, st))) return &input;
    }
    return nullptr;
}

std::string input_named(const Input& input) {
    return input.name.empty() ? std::string("the deck (standard input)") : input.name;
}

}  // namespace frames
