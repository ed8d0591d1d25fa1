#include "arrow1.h"

#include <algorithm>
#include <cmath>

#include "ncar.h"

void arrow1(float xaa, float yaa, float xbb, float ybb, float fullgth) {
    // A zero reference length has no scale: nothing to draw.
    if (fullgth == 0.0f) return;
    const float d = std::sqrt((xbb - xaa) * (xbb - xaa) + (ybb - yaa) * (ybb - yaa));
    const float headsz = 0.2f * fullgth;
    const float q = 0.5f * fullgth / std::max(fullgth, d);

    // Shaft: 2.4q times the vector, centred on its midpoint.
    const float xa = xaa * (0.5f + 1.2f * q) + xbb * (0.5f - 1.2f * q);
    const float xb = xbb * (0.5f + 1.2f * q) + xaa * (0.5f - 1.2f * q);
    const float ya = yaa * (0.5f + 1.2f * q) + ybb * (0.5f - 1.2f * q);
    const float yb = ybb * (0.5f + 1.2f * q) + yaa * (0.5f - 1.2f * q);
    const float dx = xb - xa, dy = yb - ya;

    // Barbs: one for about every reference length beyond the first, out and
    // back to the left of the shaft, 0.2 of its length.
    const int n = static_cast<int>(std::min(10.0f, 0.5f / q - 0.5f));
    for (int k = 0; k < n; ++k) {
        const float f = 0.1f * float(k);
        const float px = xa + f * dx, py = ya + f * dy;
        ncar::frstpt(px, py);
        ncar::vector(px - 0.2f * dy, py + 0.2f * dx);
        ncar::vector(px, py);
    }

    ncar::frstpt(xa, ya);
    ncar::vector(xb, yb);

    const float len = std::sqrt(dx * dx + dy * dy);
    if (len > 0.0f) {
        const float s = 1.2f * headsz / len;
        ncar::vector(xb - (dx - 0.4f * dy) * s, yb - (dy + 0.4f * dx) * s);
        ncar::vector(xb - (dx + 0.4f * dy) * s, yb - (dy - 0.4f * dx) * s);
        ncar::vector(xb, yb);
    }
}
