// The lines of a drawing record as the test drivers write them, in
// fractional frame coordinates:
//   text FX FY SIZE ANGLE CENTRE |TEXT|
//   set VL VR VB VT WL WR WB WT
//   mark WHAT X0 X1 Y0 Y1      (a map panel's box, a colour bar's box, the
//                               background box under a label block or legend;
//                               "range": the field's minimum and maximum that
//                               a range line shows, to nine digits, and 1 where
//                               the map is drawn as a constant field, then 0;
//                               "interval": the interval that the interval
//                               line drawn next shows, to nine digits, then 0;
//                               "key": a colour bar's qlo, qhi and qinc, to
//                               nine digits, then 0)
//   frame
#pragma once

#include <cstdio>

#include "ncar.h"

inline void write_record_lines(std::FILE* f) {
    for (const ncar::Event& e : ncar::events()) {
        if (e.kind == ncar::Ev::text)
            std::fprintf(f, "text %.5f %.5f %.4f %.1f %.1f |%s|\n", e.fx, e.fy, e.size, e.angle, e.centre,
                         e.text.c_str());
        else if (e.kind == ncar::Ev::set)
            std::fprintf(f, "set %.5f %.5f %.5f %.5f %g %g %g %g\n", e.v[0], e.v[1], e.v[2], e.v[3], e.v[4], e.v[5],
                         e.v[6], e.v[7]);
        else if (e.kind == ncar::Ev::mark && (e.text == "range" || e.text == "interval" || e.text == "key"))
            std::fprintf(f, "mark %s %.9g %.9g %.9g %.9g\n", e.text.c_str(), e.v[0], e.v[1], e.v[2], e.v[3]);
        else if (e.kind == ncar::Ev::mark)
            std::fprintf(f, "mark %s %.5f %.5f %.5f %.5f\n", e.text.c_str(), e.v[0], e.v[1], e.v[2], e.v[3]);
        else if (e.kind == ncar::Ev::frame)
            std::fprintf(f, "frame\n");
    }
}
