// Wall-clock seconds since the first call, from a 32-bit clock count that
// may wrap around or step back slightly.
#pragma once

// Seconds since the first call (0.0 on that call).
double wtime();

// Test hooks. wtime_set_clock makes every following clock read return
// count, with the given count rate and maximum count, until it is called
// again or wtime_use_system_clock() restores the real clock.
// wtime_reset() puts wtime back into its program-start state (the next
// call is a first call).
void wtime_set_clock(int count, int rate, int max);
void wtime_use_system_clock();
void wtime_reset();
