/*
 * Advances the plot frame after raising and logging the caller's count: 0 logs 1.
 */
#include "fram.h"

#include "ncar.h"
#include "rt/fmt.h"

void fram(int& ncount) {
    ncount += 1;
    rt::fmt_write(6, "(' frame advance no.',i4)", {ncount});
    ncar::frame();
}
