// Wall-clock seconds from a 32-bit clock count (milliseconds of the
// monotonic clock, wrapping at 2^31), continued across wrap-arounds and
// held still across small backward steps.
#include "wtime.h"

#include <chrono>
#include <cstdint>

namespace {

// The clock: count, count rate and maximum count.
bool injected = false;
int inj_count = 0, inj_rate = 1, inj_max = 0;

constexpr int sys_rate = 1000;
constexpr int sys_max = 2147483647;

int clock_count() {
    if (injected) return inj_count;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    return static_cast<int>(static_cast<std::int64_t>(ms) % (std::int64_t(sys_max) + 1));
}
int clock_rate() { return injected ? inj_rate : sys_rate; }
int clock_max() { return injected ? inj_max : sys_max; }

// Kept from call to call.
int lcount = -1;
int iover = -1;
int icount = 0;
int ncount = 0;
double persec = 0.0;
double offsec = 0.0;
double offset = 0.0;

}  // namespace

double wtime() {
    int count = clock_count();
    if (count < lcount) {
        // int64: lcount - count cannot overflow there.
        if (std::int64_t(lcount) - count < ncount)
            count = lcount;  // a slight step back: no time passes
        else {
            iover = iover + 1;  // wrapped around
            offset = offset + offsec;
        }
    }
    lcount = count;

    if (iover == 0) {
        // The difference is taken in 32-bit integers (wrapping).
        const auto d = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) -
                                                 static_cast<std::uint32_t>(icount));
        return d * persec;
    }
    if (iover > 0) return count * persec + offset;

    icount = clock_count();
    const int rate = clock_rate();
    const int max = clock_max();
    ncount = max / 100;
    persec = 1.0 / rate;
    offsec = max * persec;
    offset = -icount * persec;
    iover = 0;
    return 0.0;
}

void wtime_set_clock(int count, int rate, int max) {
    injected = true;
    inj_count = count;
    inj_rate = rate;
    inj_max = max;
}

void wtime_use_system_clock() { injected = false; }

void wtime_reset() {
    lcount = -1;
    iover = -1;
}
