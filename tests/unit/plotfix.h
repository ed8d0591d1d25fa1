// Shared set-up for the drawing-library tests: a metafile workstation in a
// scratch directory (NCAR Graphics needs one for every drawing call), the
// colour table reset, log capture and filters over the recorded calls.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "colors.h"
#include "ncar.h"
#include "rt/chars.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace plotfix {

// The scratch folder of the process's metafile, removed when the process
// that made it ends (not when a child forked by a test ends).
inline std::string scratch_dir;
inline pid_t scratch_owner = 0;
inline void remove_scratch_dir() {
    std::error_code ec;
    if (!scratch_dir.empty() && ::getpid() == scratch_owner) std::filesystem::remove_all(scratch_dir, ec);
}

// Opens GKS with a CGM workstation writing into a scratch file, once per
// process; the guarded close is registered as the workstations do.
inline void open_workstation() {
    if (ncar::ws_open(1)) return;
    if (scratch_dir.empty()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "plottest.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) tmpl = std::filesystem::temp_directory_path().string();
        else scratch_dir = tmpl, scratch_owner = ::getpid(), std::atexit(remove_scratch_dir);
        setenv("NCARG_GKS_OUTPUT", (tmpl + "/gmeta").c_str(), 1);
    }
    ncar::gopks(6, 0);
    ncar::gopwk(1, 2, 1);
    ncar::gacwk(1);
    rt::set_graphics_closer(ncar::close_graphics_guarded);
}

inline void reset_colours() {
    colopt.nbase = 0;
    colopt.ibase.fill(0);
    cellplot_build = false;
}

// start_with_palette(ipalet): the workstation open and a fresh colour table
// holding one palette (its log lines dropped). subdomain(ni, nj): mod_plot
// sizes set and plon, plat, coast, depths allocated. (Defined below.)

// Captures what the log (standard output) receives.
struct Log {
    Log() {
        rt::text_flush_all();
        std::fflush(stdout);
        testing::internal::CaptureStdout();
    }
    std::vector<std::string> lines() {
        rt::text_flush_all();
        std::fflush(stdout);
        const std::string s = testing::internal::GetCapturedStdout();
        std::vector<std::string> out;
        std::istringstream in(s);
        std::string l;
        while (std::getline(in, l)) out.push_back(l);
        return out;
    }
};

inline std::vector<ncar::Event> of_kind(ncar::Ev kind) {
    std::vector<ncar::Event> out;
    for (const auto& e : ncar::events())
        if (e.kind == kind) out.push_back(e);
    return out;
}

inline std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& e : of_kind(ncar::Ev::text)) out.push_back(e.text);
    return out;
}

inline std::string trim(const std::string& s) { return std::string(rt::trim_blanks(s)); }

// Colour index defined last for each index in the recorded calls.
struct Rgb {
    float r = -1, g = -1, b = -1;
};
inline std::vector<Rgb> colour_table() {
    std::vector<Rgb> t(256);
    for (const auto& e : of_kind(ncar::Ev::colour))
        if (e.ival >= 0 && e.ival < 256) t[e.ival] = Rgb{e.r, e.g, e.b};
    return t;
}

// Point-in-polygon for recorded polygons, (fx, fy) in fractional frame
// coordinates (the points of an event are in the world coordinates of the
// mapping recorded with it: AREAS hands fills over in fractional ones).
inline bool inside(const ncar::Event& e, float fx, float fy) {
    bool in = false;
    const std::size_t n = e.xs.size();
    std::vector<float> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = ncar::event_fx(e, e.xs[i]);
        y[i] = ncar::event_fy(e, e.ys[i]);
    }
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        if ((y[i] > fy) != (y[j] > fy) && fx < (x[j] - x[i]) * (fy - y[i]) / (y[j] - y[i]) + x[i]) in = !in;
    }
    return in;
}

// The colour index of the last fill covering the point (x, y) of the
// mapping in force now, -1 when no fill covers it.
inline int fill_at(float x, float y) {
    const float fx = ncar::cufx(x), fy = ncar::cufy(y);
    int c = -1;
    for (const auto& e : of_kind(ncar::Ev::fill))
        if (inside(e, fx, fy)) c = e.ival;
    return c;
}

// Writes a text file into the scratch directory and returns its path.
inline std::string write_file(const std::string& name, const std::string& text) {
    const char* out = std::getenv("NCARG_GKS_OUTPUT");
    std::string dir = out ? std::string(out) : "/tmp/x";
    dir = dir.substr(0, dir.rfind('/'));
    const std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
}

}  // namespace plotfix

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace plotfix {

// Runs f in a child process with the log and standard error going to
// files: the exit status, the log and the stop text it left.
struct Child {
    int status = -1;
    std::string log, err;
};

inline std::string slurp(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

inline Child run_child(const std::function<void()>& f) {
    const std::string log = write_file("child.log", ""), err = write_file("child.err", "");
    rt::text_flush_all();
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(log.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) std::_Exit(99);
        f();
        rt::text_flush_all();
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Child c;
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    c.log = slurp(log);
    c.err = slurp(err);
    return c;
}

}  // namespace plotfix

#include "mod_plot.h"

namespace plotfix {

inline void start_with_palette(int ipalet) {
    open_workstation();
    reset_colours();
    Log log;
    colors(0, ipalet);
    log.lines();
}

inline void subdomain(int ni, int nj) {
    using namespace mod_plot;
    ii = ni;
    jj = nj;
    ii1 = ni - 1;
    jj1 = nj - 1;
    plon.alloc(ni, nj);
    plat.alloc(ni, nj);
    coast.alloc(ni, nj);
    depths.alloc(rt::Bounds(0, ni), rt::Bounds(0, nj));
}

}  // namespace plotfix
