// Island removal: every land point (exactly 0.0) of the window 1..ii1 by
// 1..jj1 that is not 8-connected through land to land on the window's edge
// becomes sea of depth film. depth has the sub-domain shape (ii, jj) of
// mod_plot. Logs the count.
#pragma once

// The sizes ii, jj, ii1, jj1 are those of mod_plot, set by the caller.
#include "mod_plot.h"

void tabbrix(float* depth, float film);
