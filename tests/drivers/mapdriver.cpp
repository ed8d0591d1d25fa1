// Test driver for the drawing library: draws map panels of a small
// synthetic sub-domain (an edge continent, an island, a flag hole at sea)
// on the workstation it is linked with.
//
//   mapdriver layout NPERFR LOCBAR IPALET NPANELS LALOLB LALOGR [GRAY [QQ QLO QHI]]
//       NPANELS panels of the field, frames ended as the panel counter
//       returns to 0 and at the end; IPALET -9..20 or 100..102. The
//       interval and the palette range are automatic unless given.
//   mapdriver colors GRAY P1 P2 ...
//       selects the palettes in turn (colour table only, no drawing).
//   mapdriver arrows
//       one arrow map panel with arrows and the legend.
//   mapdriver reopen
//       opens the workstation twice, then draws one frame.
// MAPDRIVER_GRID=IIxJJ changes the sub-domain size (61x41);
// MAPDRIVER_BARE_FILL=K fills the field once more after panel K of the
// layout run, then a triangle in the fill colour that fill left in GKS;
// MAPDRIVER_WORKERS=FILE writes FRAME_WORKERS as the process that ends
// the layout run sees it ("-" when unset or empty) and the id of that
// process's parent to FILE;
// MAPDRIVER_HOLD=DIR: a frame's process, at its first panel, makes the
// file DIR/drawing-N (N: the panel's number) and waits until it is
// removed (at most two minutes), so that a test sees which frames draw
// at once;
// MAPDRIVER_STOP_ONE=K: a run drawing in one process (FRAME_WORKERS 1, as
// in a run started again) stops after panel K with an error line;
// MAPDRIVER_TITLE replaces the panels' titles; MAPDRIVER_INPUT=FILE: so
// does the first line of FILE, read as the run starts through a text unit
// (an input of the run); MAPDRIVER_RECORD=FILE
// writes the recorded texts, mappings and colour-bar boxes of the layout
// run to FILE, one per line, in fractional frame coordinates:
//   text FX FY SIZE ANGLE CENTRE |TEXT|
//   set VL VR VB VT WL WR WB WT
//   bar XA XB YA YB
// and the lines of record_lines.h (marks of the laid-out boxes, frames).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "arrow1.h"
#include "colbar.h"
#include "colors.h"
#include "conrec.h"
#include "contur.h"
#include "fram.h"
#include "horplt.h"
#include "legend1.h"
#include "mod_plot.h"
#include "ncar.h"
#include "opngks.h"
#include "../record_lines.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace {

// The boxes of the frame the driver draws.
FrameRecord frame;

void hold_frame(const char* dir, int panel) {
    const std::string path = std::string(dir) + "/drawing-" + std::to_string(panel);
    if (std::FILE* f = std::fopen(path.c_str(), "w")) std::fclose(f);
    for (int n = 0; n < 12000 && ::access(path.c_str(), F_OK) == 0; ++n) ::usleep(10000);
}

void fill_grid(int ii, int jj) {
    using namespace mod_plot;
    mod_plot::ii = ii;
    mod_plot::jj = jj;
    ii1 = ii - 1;
    jj1 = jj - 1;
    plon.alloc(ii, jj);
    plat.alloc(ii, jj);
    coast.alloc(ii, jj);
    depths.alloc(rt::Bounds(0, ii), rt::Bounds(0, jj));
    for (int j = 0; j <= jj; ++j) {
        for (int i = 0; i <= ii; ++i) {
            float d = 100.0f;
            if (i <= 10 && j >= 28) d = 0.0f;  // continent at the edge
            const float r2 = float((i - 40) * (i - 40) + (j - 20) * (j - 20));
            if (r2 <= 16.0f) d = 0.0f;  // island (model land)
            depths(i, j) = d;
        }
    }
    for (int j = 1; j <= jj; ++j) {
        for (int i = 1; i <= ii; ++i) {
            plon(i, j) = 100.0f + 0.5f * float(i - 1);
            plat(i, j) = -10.0f + 0.5f * float(j - 1);
            const float r2 = float((i - 40) * (i - 40) + (j - 20) * (j - 20));
            // The coast mask's island is smaller than the model's.
            coast(i, j) = (depths(i, j) > 0.0f || (r2 > 9.0f && r2 <= 16.0f)) ? 1.0f : 0.0f;
        }
    }
}

std::vector<float> field(int ii, int jj) {
    std::vector<float> a(std::size_t(ii) * jj, 0.0f);
    for (int j = 1; j <= jj; ++j) {
        for (int i = 1; i <= ii; ++i) {
            float v = 15.0f + 14.0f * std::sin(float(i) / 9.0f) * std::cos(float(j) / 7.0f);
            if (mod_plot::depths(i, j) <= 0.0f) v = rt::flag;
            if (i >= 50 && i <= 55 && j >= 5 && j <= 9) v = rt::flag;  // hole at sea
            a[(i - 1) + std::size_t(j - 1) * ii] = v;
        }
    }
    return a;
}

// Writes the texts and mappings recorded since the last call, then starts
// a new record.
void write_record(std::FILE* f) {
    write_record_lines(f);
    ncar::record_start();
}

void start(int gray, int ipalet) {
    opngks();
    colopt.nbase = 0;
    colopt.ibase.fill(0);
    colors(gray, ipalet);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    int ii = 61, jj = 41;
    if (const char* g = std::getenv("MAPDRIVER_GRID")) std::sscanf(g, "%dx%d", &ii, &jj);
    int ncount = 0;
    if (mode == "layout" && argc >= 8) {
        perframe.nperfr = std::atoi(argv[2]);
        perframe.locbar = std::atoi(argv[3]);
        const int ipalet = std::atoi(argv[4]);
        const int npanels = std::atoi(argv[5]);
        const int lalolb = std::atoi(argv[6]);
        const int lalogr = std::atoi(argv[7]);
        const int gray = argc > 8 ? std::atoi(argv[8]) : 0;
        const bool fixed = argc > 11;
        const char* bare = std::getenv("MAPDRIVER_BARE_FILL");
        const char* hold = std::getenv("MAPDRIVER_HOLD");
        bool held = false;
        const int bare_fill = bare ? std::atoi(bare) : 0;
        const char* stop_one = std::getenv("MAPDRIVER_STOP_ONE");
        const char* workers = std::getenv("FRAME_WORKERS");
        const int stop_at = stop_one && workers && std::string(workers) == "1" ? std::atoi(stop_one) : 0;
        std::FILE* record = nullptr;
        if (const char* f = std::getenv("MAPDRIVER_RECORD")) record = std::fopen(f, "w");
        std::string input_title;
        if (const char* f = std::getenv("MAPDRIVER_INPUT")) {
            if (!rt::text_open(20, f, rt::TextMode::read) || !rt::text_read(20, input_title))
                rt::io_error(std::string("cannot read ") + f);
            rt::text_close(20);
        }
        fill_grid(ii, jj);
        const std::vector<float> a = field(ii, jj);
        start(gray, ipalet >= 2 && ipalet <= 20 ? ipalet : (ipalet == 1 ? 1 : 2));
        rt::Array1<float> cntrs;
        int maxpal = 0;
        colors_no(cntrs, maxpal);
        int nquad = 0;
        if (record) ncar::record_start();
        for (int n = 0; n < npanels; ++n) {
            float qq, qlo = 0, qhi = 0;
            if (fixed) {
                qq = float(std::atof(argv[9]));
                qlo = float(std::atof(argv[10]));
                qhi = float(std::atof(argv[11]));
            } else if (ipalet >= 2 && ipalet <= 20) {
                qq = contur_colors(a.data(), ii, ii - 1, jj - 1, rt::nint(cntrs(ipalet)));
                const float c = float(rt::nint((conrng.amn + conrng.amx) * 0.5f / qq)) * qq;
                qlo = c - qq * 0.5f * cntrs(ipalet);
                qhi = c + qq * 0.5f * cntrs(ipalet);
            } else {
                qq = contur(a.data(), ii, ii - 1, jj - 1);
            }
            char title[64];
            std::snprintf(title, sizeof title, "panel %d palette %d", n + 1, ipalet);
            const char* own = !input_title.empty() ? input_title.c_str() : std::getenv("MAPDRIVER_TITLE");
            colbar_save = ColbarSave{};
            horplt(a.data(), mod_plot::plon.data(), mod_plot::plat.data(), ii, jj, ii - 1, jj - 1, qlo, qhi, qq, 0,
                   own ? own : title, 0.0f, nquad, true, lalolb, lalogr, ipalet, frame);
            if (hold && !held && ncar::fills_checked()) {
                held = true;
                hold_frame(hold, n + 1);
            }
            if (record && ipalet > 1)
                std::fprintf(record, "bar %.5f %.5f %.5f %.5f\n", colbar_save.xa_s, colbar_save.xb_s,
                             colbar_save.ya_s, colbar_save.yb_s);
            if (record) write_record(record);
            if (bare_fill == n + 1) {
                conrec(a.data(), ii, ii - 1, jj - 1, qlo, qhi, qq, 1, -1, 0, ipalet);
                const float x[3] = {2.0f, 12.0f, 7.0f}, y[3] = {2.0f, 2.0f, 9.0f};
                ncar::fill_area(3, x, y);
            }
            if (stop_at == n + 1) {
                rt::fmt_write(6, "(a,i0)", {"error - stopped after panel ", n + 1});
                rt::stop("(stopped)");
            }
            if (nquad == 0) fram(ncount);
        }
        if (nquad != 0) fram(ncount);
        if (record) std::fclose(record);
        rt::close_graphics();
        if (const char* f = std::getenv("MAPDRIVER_WORKERS")) {
            if (std::FILE* o = std::fopen(f, "w")) {
                const char* w = std::getenv("FRAME_WORKERS");
                std::fprintf(o, "%s %ld\n", w && *w ? w : "-", static_cast<long>(::getppid()));
                std::fclose(o);
            }
        }
        rt::stop_success("(normal)");
    }
    if (mode == "colors" && argc >= 3) {
        const int gray = std::atoi(argv[2]);
        opngks();
        for (int k = 3; k < argc; ++k) colors(gray, std::atoi(argv[k]));
        rt::close_graphics();
        rt::stop_success("(normal)");
    }
    if (mode == "arrows") {
        perframe.nperfr = 1;
        perframe.locbar = 10;
        fill_grid(ii, jj);
        std::vector<float> work(std::size_t(ii) * jj, 0.0f);
        start(0, 2);
        int nquad = 0;
        horplt(work.data(), mod_plot::plon.data(), mod_plot::plat.data(), ii, jj, ii - 1, jj - 1, 1.0f, 1.0f, 2.0f,
               0, "arrows", 0.0f, nquad, true, 5, 5, 0, frame);
        for (int j = 4; j < jj - 2; j += 6)
            for (int i = 4; i < ii - 2; i += 6) {
                const float du = 2.0f * std::cos(float(i + j) / 10.0f) * float(i) / 20.0f;
                const float dv = 2.0f * std::sin(float(i + j) / 10.0f) * float(i) / 20.0f;
                arrow1(float(i) - du, float(j) - dv, float(i) + du, float(j) + dv, 4.0f);
            }
        legend1(50.0f, 36.0f, 10.0f, 4.0f, frame);
        fram(ncount);
        rt::close_graphics();
        rt::stop_success("(normal)");
    }
    if (mode == "reopen") {
        opngks();
        opngks();
        perframe.nperfr = 1;
        fill_grid(ii, jj);
        const std::vector<float> a = field(ii, jj);
        start(0, 0);
        int nquad = 0;
        horplt(a.data(), mod_plot::plon.data(), mod_plot::plat.data(), ii, jj, ii - 1, jj - 1, 0, 0, 5, 0, "lines",
               0.0f, nquad, true, 5, 5, 0, frame);
        fram(ncount);
        rt::close_graphics();
        rt::stop_success("(normal)");
    }
    std::fprintf(stderr, "usage: mapdriver layout|colors|arrows ...\n");
    return 2;
}
