// Test driver: draws vertical section panels of a synthetic section into a
// CGM metafile (NCARG_GKS_OUTPUT, else "gmeta").
//
//   xsecdriver NSECFR NPANELS KPALET [TOPSEC DEPTH [QQISO [SHIFT]]]
//       NPANELS panels of the same section, frames ended as the panel
//       counter returns to 0 and at the end.
// XSECDRIVER_NPERFR sets the maps per frame (the colour bar's label size);
// XSECDRIVER_TITLE the field name of the panels' titles (else "temp.");
// XSECDRIVER_RECORD=FILE writes, per panel, "bar XA XB YA YB" (or "panel"
// without a bar) and then the texts and mappings it drew, in fractional
// frame coordinates:
//   text FX FY SIZE ANGLE CENTRE |TEXT|
//   set VL VR VB VT WL WR WB WT
//   label N X Y X Y ...       (a contour label's box: N corners)
//   line N X Y X Y ...        (a polyline or a run of pen moves drawn)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "colbar.h"
#include "colors.h"
#include "fram.h"
#include "ncar.h"
#include "records.h"
#include "rt/stop.h"
#include "xsecij.h"

namespace {

void write_points(std::FILE* f, const char* what, const std::vector<float>& x, const std::vector<float>& y) {
    std::fprintf(f, "%s %zu", what, x.size());
    for (std::size_t k = 0; k < x.size(); ++k) std::fprintf(f, " %.5f %.5f", x[k], y[k]);
    std::fprintf(f, "\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) rt::stop("usage: xsecdriver NSECFR NPANELS KPALET [TOPSEC DEPTH [QQISO [SHIFT]]]");
    const int nsecfr = std::atoi(argv[1]), npanels = std::atoi(argv[2]), kpalet = std::atoi(argv[3]);
    const float topsec = argc > 5 ? float(std::atof(argv[4])) : 0.0f;
    const float depth = argc > 5 ? float(std::atof(argv[5])) : 1000.0f;
    const float qqiso = argc > 6 ? float(std::atof(argv[6])) : 0.0f;
    const float shift = argc > 7 ? float(std::atof(argv[7])) : 0.0f;  // taken off the panel field

    ncar::gopks(6, 0);
    ncar::gopwk(1, 2, 1);
    ncar::gacwk(1);
    rt::set_graphics_closer(ncar::close_graphics_guarded);
    colors(0, std::abs(kpalet));

    // A zonal section of 41 points: a seamount in the middle, five layers
    // whose interfaces dome over it, a mixed layer of 60 m, a boundary
    // layer of 30 m; temperature falling with depth.
    const int ia = 1, ib = 41, ja = 10, jb = 10, m = 41, kk = 5, kuv = 80, iuv = 41;
    std::vector<float> p(std::size_t(iuv) * (kk + 1)), dpbl(iuv, 30.0f), dpml(iuv, 60.0f);
    std::vector<float> uv(std::size_t(iuv) * kuv), th(std::size_t(iuv) * kuv);
    auto P = [&](int n, int k) -> float& { return p[(n - 1) + std::size_t(k - 1) * iuv]; };
    for (int n = 1; n <= m; ++n) {
        const float x = float(n - 21) / 6.0f;
        const float bottom = 900.0f - 550.0f * std::exp(-x * x);
        const float dome = 80.0f * std::exp(-x * x);
        P(n, 1) = 0.0f;
        const float base[5] = {0, 100, 250, 450, 700};
        for (int k = 2; k <= kk; ++k) P(n, k) = std::min(base[k - 1] - dome, bottom);
        P(n, kk + 1) = bottom;
    }
    for (int l = 1; l <= kuv; ++l) {
        const float d = topsec + depth * float(kuv - l) / float(kuv - 1);  // level 1 deepest
        for (int i = 1; i <= iuv; ++i) {
            uv[(i - 1) + std::size_t(l - 1) * iuv] = 4.0f + 20.0f * std::exp(-d / 300.0f) + 0.05f * float(i) - shift;
            th[(i - 1) + std::size_t(l - 1) * iuv] = 24.0f + 3.0f * (1.0f - std::exp(-d / 400.0f));
        }
    }
    std::vector<std::string> crlabl(99);
    for (int k = 1; k <= kk; ++k) crlabl[std::size_t(k - 1)] = std::to_string(k);

    if (const char* n = std::getenv("XSECDRIVER_NPERFR")) perframe.nperfr = std::atoi(n);
    const char* ctitle = std::getenv("XSECDRIVER_TITLE") ? std::getenv("XSECDRIVER_TITLE") : "temp.";
    std::FILE* record = nullptr;
    if (const char* f = std::getenv("XSECDRIVER_RECORD")) record = std::fopen(f, "w");
    int nquad = 0, ncount = 0;
    std::vector<std::pair<float, float>> pen;
    auto pen_end = [&] {
        if (pen.size() > 1) {
            std::vector<float> x, y;
            for (auto [a, b] : pen) x.push_back(a), y.push_back(b);
            write_points(record, "line", x, y);
        }
        pen.clear();
    };
    for (int n = 0; n < npanels; ++n) {
        if (record) ncar::record_start();
        xsecij({.p = p.data(), .kk = kk, .dpbl = dpbl.data(), .dpml = dpml.data(), .xlonlat0 = 26.5f,
                .xlonlat1 = 26.5f, .plotbl = true, .plotml = true, .th = th.data(), .ctitle = ctitle, .uv = uv.data(),
                .iuv = iuv, .kuv = kuv, .ia = ia, .ib = ib, .ja = ja, .jb = jb, .topsec = topsec, .depth = depth,
                .date = "jan 15 2001", .kpalet = kpalet, .nsecfr = nsecfr, .qqiso = qqiso, .crlabl = crlabl},
               nquad);
        if (record) {
            if (xsecij_has_bar())
                std::fprintf(record, "bar %.5f %.5f %.5f %.5f\n", colbar_save.xa_s, colbar_save.xb_s,
                             colbar_save.ya_s, colbar_save.yb_s);
            else
                std::fprintf(record, "panel\n");
            for (const ncar::Event& e : ncar::events()) {
                if (e.kind == ncar::Ev::text)
                    std::fprintf(record, "text %.5f %.5f %.4f %.1f %.1f |%s|\n", e.fx, e.fy, e.size, e.angle, e.centre,
                                 e.text.c_str());
                else if (e.kind == ncar::Ev::set)
                    std::fprintf(record, "set %.5f %.5f %.5f %.5f %g %g %g %g\n", e.v[0], e.v[1], e.v[2], e.v[3],
                                 e.v[4], e.v[5], e.v[6], e.v[7]);
                else if (e.kind == ncar::Ev::mark && e.text == "label")
                    write_points(record, "label", e.xs, e.ys);
                if (e.kind == ncar::Ev::line) {
                    std::vector<float> fx, fy;
                    for (std::size_t k = 0; k < e.xs.size(); ++k)
                        fx.push_back(ncar::event_fx(e, e.xs[k])), fy.push_back(ncar::event_fy(e, e.ys[k]));
                    write_points(record, "line", fx, fy);
                }
                // A run of pen moves: a move and the draws after it.
                if (e.kind == ncar::Ev::move || e.kind == ncar::Ev::line) pen_end();
                if (e.kind == ncar::Ev::move) pen.assign(1, {e.fx, e.fy});
                if (e.kind == ncar::Ev::draw) pen.push_back({e.fx, e.fy});
            }
            pen_end();
            ncar::record_stop();
        }
        if (nquad == 0) fram(ncount);
    }
    if (record) std::fclose(record);
    if (nquad != 0) fram(ncount);
    ncar::clsgks();
    return 0;
}
