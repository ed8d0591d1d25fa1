#include "rt/stop.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "rt/units.h"

namespace rt {

namespace {
void (*g_closer)() = nullptr;

[[noreturn]] void finish(std::string_view text, int status) {
    close_graphics();
    text_flush_all();
    std::fflush(stdout);
    if (!text.empty()) {
        std::string line(text);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    std::fflush(stderr);
    std::exit(status);
}
}  // namespace

void set_graphics_closer(void (*closer)()) { g_closer = closer; }

void close_graphics() {
    if (g_closer) g_closer();
}

void stop() { finish("", 1); }

void stop(std::string_view text) {
    const bool normal = text == "(normal)" || text == "(normal: no cross-sections)";
    finish(text, normal ? 0 : 1);
}

void stop_code(int n) { finish(std::to_string(n), 1); }

void stop_success(std::string_view text) { finish(text, 0); }

}  // namespace rt
