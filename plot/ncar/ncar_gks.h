// GKS: opening and closing, workstation control, primitives and attributes;
// NCAR's GKS parameters (NGSETI, NGSETC).
#pragma once

#include <string_view>

namespace ncar {

// ---- opening and closing -----------------------------------------------------

// GOPKS, GOPWK, GACWK through the Fortran entries (integer connection
// identifiers, as NCAR's own OPNGKS uses them). GKS's error lines for a
// workstation that cannot be opened are not printed: the caller checks
// ws_open() and reports it.
void gopks(int errfil, int bufa);
// NCAR Graphics' path variables no longer than its buffers (else a stop
// naming the variable); gopks checks them first.
void check_variables();
void gopwk(int wkid, int conid, int wtype);
void gacwk(int wkid);
// GKS operating state: 0 closed, 1 open, 2 workstation open, 3 active, ...
int op_state();
// Is workstation 1 open?
bool ws_open(int wkid = 1);
// NCAR's CLSGKS (deactivate and close workstation 1, close GKS).
void clsgks();
// The guarded close: CLSGKS only while GKS is open and workstation 1 really
// opened (a failed GOPWK leaves nothing to close). Every workstation open
// registers it with rt::set_graphics_closer.
void close_graphics_guarded();
// Checks once, after the workstation opens, that NCAR Graphics' own data
// (PLOTCHAR's character data in its database directory) can be read; stops
// the run with a message otherwise.
void check_installation();
// The connection-identifier element IU(6) of NCAR's utility record IUTLCM.
int& iutlcm_iu6();
// NGSETI, NGSETC.
void ngseti(std::string_view name, int value);
void ngsetc(std::string_view name, std::string_view value);
// GUWK: update workstation wkid (regfl 1: perform).
void guwk(int wkid, int regfl);

// ---- colours -----------------------------------------------------------------

// Defines a colour index on workstation wkid from float fractions 0..1.
void set_colour(int wkid, int index, float r, float g, float b);
// GQCR with the realized values (type 1); returns the GKS error indicator.
int inquire_colour_realized(int wkid, int index, float& r, float& g, float& b);

// ---- primitives and attributes -------------------------------------------------

void set_fill_style(int style);   // GSFAIS
void set_fill_colour(int index);  // GSFACI
void fill_area(int n, const float* x, const float* y);  // GFA, world coordinates
void polyline(int n, const float* x, const float* y);   // GPL
void polymarker(int n, const float* x, const float* y); // GPM
void set_marker_type(int type);
void set_marker_colour(int index);
void set_line_width(float scale);
void set_line_colour(int index);
// GSLN: polyline type (1 solid).
void set_line_type(int type);
void set_text_colour(int index);
void set_text_font(int font, int prec);  // GSTXFP
// GSCLIP: clipping indicator (0 off, 1 on).
void set_clip(int clsw);
// Cell array over the rectangle (x1, y1)-(x2, y2), nx by ny colour indices
// stored column by column.
void cell_array(float x1, float y1, float x2, float y2, int nx, int ny, const int* colia);

}  // namespace ncar
