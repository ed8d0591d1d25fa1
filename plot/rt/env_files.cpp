#include "rt/env_files.h"

#include "rt/chars.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace rt {

std::string_view env_file_trim(const EnvFile& file, std::string_view value) {
    return file.trim_leading ? trim_blanks(value) : trim_right(value);
}

std::string env_file(std::string_view variable) {
    for (const EnvFile& file : env_files)
        if (variable == file.variable) return std::string(env_file_trim(file, env_value(file.variable, file.maxlen)));
    // Only the table's variables name files: another is a fault of the caller.
    stop("error - " + std::string(variable) + " names no file of the environment");
}

}  // namespace rt
