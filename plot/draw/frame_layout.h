// The layout of the map panels of one frame, found before a panel of it is
// drawn and the same for every pass of every map of the frame (fill,
// contour lines, arrows, land, tracks, labels). The layout's own places
// (panel centres and sizes by maps per frame, made smaller where a bar
// beside or below would not fit) are kept where every panel of the frame
// fits with its title, row and column labels and bar; otherwise every panel
// of the frame is moved into its part of the frame and, where it still
// does not fit there, made smaller, all alike, as large as that room allows.
#pragma once

#include <cmath>
#include <string_view>
#include <vector>

// A panel's centre, half-size and label sizes.
struct PanelPlace {
    float xmid, ymid, siz, csn, csb;
};

// The layout's own place of panel nquad (negative: the whole frame).
PanelPlace panel_place(int nquad);
float bar_gap(int nperfr);
float bar_width(int nperfr);
// The share g of the map's side that a bar inside the map leaves free
// along it (11 to 14, 21 to 24).
float bar_share(int nperfr);
// Room kept between a colour bar beside the panel and the row labels it
// stands clear of, and between the parts of neighbouring panels.
constexpr float clearance = 0.005f;
// How far the row labels reach beyond the panel's right edge (u: the
// label unit in grid units of a window w wide across a panel pw wide).
float label_reach(float u, float w, float pw, float widest);
// The room a colour bar beside the panel keeps right of it.
float bar_offset(int nperfr, float reach);
// The PLOTCHAR size (magnitude) of a colour bar's labels at nperfr maps a
// frame.
float bar_label_size(int nperfr);
// A bar's box thinner than twice its inset would turn the bar's viewport
// over (a flat sub-domain gives such boxes): a side [a, b] below the
// smallest bar the layouts draw is widened about its centre.
void bar_box_widen(float& a, float& b);
// How far the labels of the bar drawn in the box reach beyond the box's
// far side (right of a vertical bar, below a horizontal one) when they are
// up to six characters long: the room the layout keeps free beside the box.
float colbar_overhang(float xa, float xb, float ya, float yb);

// What the frame's layout needs of its panels besides the maps per frame:
// the label unit, the grid's aspect (r, s), how far the row labels reach
// right and left of a panel, whether there are column labels below it,
// whether its maps carry colour bars, and the place of the bars.
struct FrameParts {
    bool whole;
    float unit;  // the label unit in the frame (offsets of titles and labels)
    float r, s;
    float reach_right, reach_left;
    bool column_labels;
    bool bars;
    int locbar;
};

struct FrameBox {
    float x0, x1, y0, y1;
};

// The least PLOTCHAR size (magnitude) of the frame's texts: the size of
// the smallest labels of the layouts, that still reads on a printed page.
constexpr float legible_size = 0.36f;

// Whether two boxes share more than a sliver (tol) in both directions.
bool overlaps(const FrameBox& a, const FrameBox& b, float tol = 0.0f);

// Whether a box drawn after a text reaches the text's ink: its glyphs'
// strokes reach half a stroke's width past its cell.
bool reaches_ink(const FrameBox& box, const FrameBox& text);
// How far the arrow legend's box keeps clear of the ink of a text drawn
// before it: a pixel and more at 100 dpi, so that a rendering of the
// frame paints no pixel of the text's glyphs over.
constexpr float ink_clearance = 0.0015f;
// The ink of a text whose characters' box (line_box) is cell: the glyphs
// of a metafile's rendering reach a little past the cell's top and bottom,
// brackets further, and the tails of g, j, p, q, y, Q and the comma below
// it; their strokes half a stroke's width beyond.
FrameBox ink_box(const FrameBox& cell, std::string_view text);
// Moves in the one side of the box that clears the text's ink (and a
// quarter of a stroke beyond it) the least way: a box that reaches the
// text by a sliver gives that sliver back.
void clear_of_ink(FrameBox& box, const FrameBox& text);

// A text block stands inside the map's border or off the map, never across
// it: inside, it keeps inset from the border (the box it stands on reaches
// a stroke's width beyond its texts); off it, inset away from it.
constexpr float inset = 0.003f;
// Whether the box lies inside the map's border.
bool on_map(const FrameBox& b, const FrameBox& map);
// Whether the box lies across the map's border.
bool across_border(const FrameBox& b, const FrameBox& map);
// The shift that brings [lo, hi] inside the border [m0, m1] of the map
// (one direction) where it reaches across the map there and is narrow
// enough to fit inside; 0 otherwise.
float border_shift(float lo, float hi, float m0, float m1);

struct PanelLayout {
    PanelPlace place;  // where the panel is drawn
    bool fitted;       // moved or made smaller by the frame's fit
    bool labels_right; // the side the row labels are meant for
    FrameBox room;     // the panel's part of the frame
};

// The layout's half-size as its own rules give it (the size the log
// reports), for a frame with or without bars beside or below the maps.
float layout_size(const FrameParts& f);
// The place the frame's bars are drawn at: a bar inside the map stays
// there where its box (at most half the map across) keeps the bar's least
// side both ways and is longer along the bar than across it; on a smaller
// map it would hide the map or lie the other way, and it stands beside the
// map (upright bars) or below it (flat bars). A bar beside a flat map goes
// below it, a bar below a narrow map beside it.
int bar_place(const FrameParts& f);
// The place of panel n of the frame (n: nquad before the panel).
PanelLayout frame_panel(const FrameParts& f, int n);
// Whether panel n has a neighbour to its right in its row, and which panel
// stands below it (-1: none).
int panel_right_of(const FrameParts& f, int n);
int panel_below(const FrameParts& f, int n);
// The frame x where the texts of panel n on its left side begin, and the
// frame y of the top of its title.
float panel_left_edge(const FrameParts& f, int n);
float panel_title_top(const FrameParts& f, int n);

// A colour bar's part of the frame's record: the room its labels may
// take, which the caller sets before the bar is drawn (NaN: none), the
// frame x they may reach on the right when it stands upright and the
// frame y they may reach down to when it lies flat; and what the bar
// drew: its box, and the box that holds it with its labels.
struct BarRecord {
    float label_right = std::nanf(""), label_bottom = std::nanf("");
    bool drawn = false;
    FrameBox box{}, reach{};
};

// The boxes of the frame being drawn, in fractional frame coordinates: the
// frame's layout as the panel drawn last found it and that panel's place,
// map, row labels and other texts (title, column labels, the label block
// and legend written on it since), and its colour bar with the room its
// labels may take. Its owner (the run that draws the frame) hands it to the
// map panel, which starts it for each panel it draws, and to the label
// block and the arrow legend, which read it and add to it; the map panel
// hands its bar's part to the colour bar.
struct FrameRecord {
    FrameParts parts{};
    PanelLayout place{{0.5f, 0.5f, 0.46f, -0.9f, -1.5f}, false, true, {0.0f, 1.0f, 0.0f, 1.0f}};
    FrameBox map{0.0f, 1.0f, 0.0f, 1.0f};
    std::vector<FrameBox> rows, texts;
    std::vector<FrameBox> row_inks, text_inks;  // the ink (ink_box) of each of rows and texts
    BarRecord bar;
};

// The record's texts, row labels first.
std::vector<FrameBox> frame_texts(const FrameRecord& r);
// The ink of the record's texts, in the same order.
std::vector<FrameBox> frame_inks(const FrameRecord& r);
