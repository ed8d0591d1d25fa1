// Ending a run. Every end of a program goes through these: the log is
// flushed, the stop text (or number) is written as one line on standard
// error, graphics are closed when a workstation is open, and the process
// exits: status 0 only for the normal ends, 1 for every error stop.
#pragma once

#include <string_view>

namespace rt {

// Error stop without a text.
[[noreturn]] void stop();
// Stop with a text: "(normal)" and "(normal: no cross-sections)" exit 0,
// every other text exits 1.
[[noreturn]] void stop(std::string_view text);
// Stop with a number (always an error stop).
[[noreturn]] void stop_code(int n);
// Success end of a utility, with an optional text.
[[noreturn]] void stop_success(std::string_view text = "");

// The workstation open registers the routine that closes graphics; it must
// itself do nothing when GKS is not open. close_graphics() calls it (and is
// a no-op while none is registered); every stop calls close_graphics().
void set_graphics_closer(void (*closer)());
void close_graphics();

}  // namespace rt
