// The files the environment names: each variable, the longest name it may
// hold and how its value is trimmed. The files' readers take their names
// through env_file; the side-by-side route, which must know what a run
// started again would read, walks the same table.
#pragma once

#include <string>
#include <string_view>

namespace rt {

struct EnvFile {
    const char* variable;
    int maxlen;         // a longer value stops the run, naming the variable
    bool trim_leading;  // blanks cut on both sides (else trailing blanks only)
};

// The palette file, the layer-label file (or NONE, CONTOUR_NL), the track
// files, the mixed and boundary layer files.
inline constexpr EnvFile env_files[] = {
    {"PALETTE", 256, true},     {"CROSS_LABEL", 240, false}, {"TRACKS", 240, false},
    {"TRACKS_XY", 240, false},  {"MIXED_LAYER", 240, false}, {"BND_LAYER", 240, false},
};

// A value as the file's reader takes it.
std::string_view env_file_trim(const EnvFile& file, std::string_view value);

// The file name that the variable (one of env_files) gives, trimmed; ""
// when it is unset or blank. A value longer than its limit stops the run
// with a message naming the variable, on the log and on standard error.
std::string env_file(std::string_view variable);

}  // namespace rt
