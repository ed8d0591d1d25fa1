#include "legend1.h"

#include "arrow1.h"
#include "ncar.h"
#include "records.h"
#include "rt/fmt.h"

void legend1(float x, float y, float thresh, float fullgth) {
    const float csn = perframe.nperfr == 4 ? -0.63f : -0.9f;
    const ncar::Mapping m = ncar::getset();
    const float e = (m.wt - m.wb) * 0.012f / (m.vt - m.vb) * 2.5f;

    const float rows[3][3] = {{y + e, fullgth, 2.0f * thresh},
                              {y, 0.5f * fullgth, thresh},
                              {y - e, 0.25f * fullgth, 0.5f * thresh}};
    for (const auto& row : rows) {
        arrow1(x - row[1], row[0], x + row[1], row[0], fullgth);
        ncar::pcloqu(x + 1.5f * fullgth, row[0], rt::fmt_string("(f5.2,' cm/s')", {row[2]}), csn, 0.0f, -1.0f);
    }
}
