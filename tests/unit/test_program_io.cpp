// The plot programs' shared deck and log helpers: which variable names the
// track file, its echo line and what is read from it at its first use;
// trailing blanks cut.
#include <cstdlib>
#include <string>
#include <vector>

#include "plotfix.h"
#include "program_io.h"

namespace {

struct Env {
    const char* tracks;
    const char* tracks_xy;
};

void set_or_unset(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

}  // namespace

TEST(ProgramIo, TrackFileFromTheEnvironment) {
    const std::string path = plotfix::write_file("program_io_track.txt", "2 2\n3 3\n");
    const char* const file = path.c_str();
    struct Case {
        Env env;
        bool ltrack, ltrack_xy;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {{nullptr, nullptr}, false, false, {}},
        {{"   ", "  "}, false, false, {}},
        {{file, nullptr}, true, false, {"tracks   file: " + path}},
        {{nullptr, file}, true, true, {"tracksxy file: " + path}},
        {{"", file}, true, true, {"tracksxy file: " + path}},
        // TRACKS wins: TRACKS_XY is not looked at, not even read.
        {{file, "/nonexistent/track.txt"}, true, false, {"tracks   file: " + path}},
        // Named, not yet opened: a run that draws no track never reads it.
        {{"/nonexistent/track.txt", nullptr}, true, false, {"tracks   file: /nonexistent/track.txt"}},
    };
    for (const Case& c : cases) {
        set_or_unset("TRACKS", c.env.tracks);
        set_or_unset("TRACKS_XY", c.env.tracks_xy);
        plotfix::Log log;
        const program_io::TrackSettings t = program_io::read_track_settings();
        const std::vector<std::string> lines = log.lines();
        SCOPED_TRACE(std::string(c.env.tracks ? c.env.tracks : "-") + " " + (c.env.tracks_xy ? c.env.tracks_xy : "-"));
        EXPECT_EQ(t.ltrack, c.ltrack);
        EXPECT_EQ(t.ltrack_xy, c.ltrack_xy);
        EXPECT_EQ(lines, c.log);
        EXPECT_EQ(t.flnmtr.size(), 240u);
        if (c.ltrack && c.log[0].ends_with(path)) {
            EXPECT_EQ(program_io::trim(t.flnmtr), path);
            EXPECT_EQ(program_io::track_file(t).lines.size(), 2u);
        }
    }
    unsetenv("TRACKS");
    unsetenv("TRACKS_XY");
}

TEST(ProgramIo, TrimCutsTrailingBlanksOnly) {
    EXPECT_EQ(program_io::trim("  a b  "), "  a b");
    EXPECT_EQ(program_io::trim("   "), "");
    EXPECT_EQ(program_io::trim(""), "");
}
