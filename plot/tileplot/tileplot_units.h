// The cell plot program's units: what the environment and the deck head
// set, the label layout, the work arrays of the run, and the steps of a
// run: start-up and deck head (tileplot_head), the sub-domain's grid
// (tileplot_grid), the workstation and the map (tileplot_map), the layers
// of a frame (tileplot_draw) and the frames with the end of the run
// (tileplot_frames).
#pragma once

#include <string>

#include "program_io.h"
#include "rt/array.h"
#include "rt/chars.h"

namespace tileplot {

using rt::Array1;
using rt::Array2;
using rt::fixed_length;
// The programs' shared text, log and stop helpers (program_io.h).
using program_io::fail;
using program_io::log_flush;
using program_io::read_plain_line;
using program_io::trim;

constexpr int max_cells = 10000;  // screen cells across and up, at most
constexpr int in_unit = 14, over_unit = 15;

// ------------------------------------------------------ program settings

// What the environment and the deck head set, fixed for the run.
struct Settings {
    std::string flnm, flnm2, region, proj, jlts;  // input and overlay files, region, projection, limits
    int kover = 0, lpalet = 0;                    // contour overlay (1) and its palette
    program_io::TrackSettings tracks;
    float cenlon = 0, cenlat = 0, rotmap = 0;
    float plm1[2] = {0, 0}, plm2[2] = {0, 0}, plm3[2] = {0, 0}, plm4[2] = {0, 0};
    int iicell = 0, jjcell = 0, magnfy = 1, lalogr = 0, locbar = 0, kpalet = 0;
    float lablon = 0, lablat = 0;
    Array1<float> cntrs;  // palette sizes
    int maxpal = 0;
    int iimag = 0, jjmag = 0;  // the magnified sub-domain
};

// Label layout (user coordinates of the map).
struct Labels {
    float csb = -1.2f, csn = -0.9f;
    float xplab = 0, yplab = 0, xlab0 = 0, ylab0 = 0, xlab1 = 0, ylab1 = 0, xlab2 = 0, ylab2 = 0;
    bool region_label = true;  // the label point lies on the map
};

// Work arrays, kept for the run. kcell holds the screen cell of every
// magnified point (the projection does not change from frame to frame).
struct Cells {
    Array2<float> work, plon_m, plat_m, ip_m, a_m, acell;
    Array2<int> icell, lcell, kcell;
    int ii_data = 0, jj_data = 0;  // the last sub-domain column and row that hold data
};

// ------------------------------------------------------------ deck head

// The plot-data module's start, the log unit and the palette sizes.
void start_up(Settings& st);
// The overlay type (OVERLAY) and the track file, read once, now.
void read_environment(Settings& st);
void deck_head(Settings& st);

// ------------------------------------------------------------- set-up

// The sub-domain's grid, bathymetry and sea mask; the grid and the mask
// magnified once for the run.
void grid_setup(const Settings& st, Cells& c);
void open_workstation();
// The colour table, the projection and its limits; the places of the
// texts beside the map.
Labels map_setup(const Settings& st);
// The screen cell of every magnified point, once: the projection and the
// cell layout are the same for every frame.
void project_points(const Settings& st, Cells& c);
// The input file, and the overlay file with its mapping.
void open_files(const Settings& st);

// ------------------------------------------------------------- frames

// A frame's layers, in the order they are drawn.
void draw_cells(const Settings& st, Cells& c, float qq, float qqmn);
void draw_land();
void draw_texts(const Settings& st, const Labels& lb, const std::string& plabel, float qq);
void draw_colour_bar(const Settings& st, float qqmn, float qqmx, float qq);
// A frame for every record the deck names, until a negative record number.
void frames(const Settings& st, const Labels& lb, Cells& c);
// Graphics closed, the normal end.
[[noreturn]] void finish();

}  // namespace tileplot
