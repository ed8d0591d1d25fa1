// Minimal text units: replaced by the full implementation.
#include "rt/units.h"

#include <cstdio>

namespace rt {
void text_write(int, std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}
void text_flush_all() { std::fflush(stdout); }
}  // namespace rt
