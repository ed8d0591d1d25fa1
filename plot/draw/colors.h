// The colour table of the workstation and its palettes: five fixed entries
// (white, black, two earth colours, light gray), then each palette a run
// selects, added the first time it is selected and kept for the run, with
// one black entry before and after every selection.
#pragma once

#include "records.h"
#include "rt/array.h"

// Sets up the table on the first call and adds palette ipalet, with
// the gray option gray (0: tan earth colours and pastel palette 1). Stops
// the run (graphics closed) on an unknown palette, a palette that would
// pass index 255 (naming its size, the room and the palettes beside it),
// or palette 20 without a palette file or with a fault in it.
// section_room: a section palette is still to be selected; the table keeps
// room for the least its selection takes (its two black entries), so that
// a run whose maps' palette fits beside no section palette stops here,
// before a picture.
void colors(int gray, int ipalet, bool section_room = false);

// The palette routines: ibase points at the palette's column of
// colopt.ibase (ibase[0] = ibase(1,p), ibase[1] = ibase(2,p)).
void rgbcmy(int& nbase, int* ibase);
void pastel(int& nbase, int* ibase);
void gray1(int& nbase, int* ibase, int gray);
void sstpal(int& nbase, int* ibase);
void gaudy(int& nbase, int* ibase);
void twoton(int& nbase, int* ibase);
void fc100(int& nbase, int* ibase);
void ifc100(int& nbase, int* ibase);
void jet20(int& nbase, int* ibase);
void jet20w(int& nbase, int* ibase);
void jet20ww(int& nbase, int* ibase);
void jet100w(int& nbase, int* ibase);
void ncl100wr(int& nbase, int* ibase);
void ncl100rw(int& nbase, int* ibase);
void ncl100wwr(int& nbase, int* ibase);
void ncl100rww(int& nbase, int* ibase);
void hot20(int& nbase, int* ibase);
void hot20i(int& nbase, int* ibase);
void ncl100br(int& nbase, int* ibase);
void ncl100rb(int& nbase, int* ibase);
void fc20(int& nbase, int* ibase);
void palette_in(int& nbase, int* ibase);

// Palette sizes: cntrs(-2:99) (allocated here with those bounds when it is
// not), entries -2 to 20 set; maxpal = 20. Palette 20's size is the line
// count of the file named by PALETTE: its colour lines, at most 249 (0
// when unset or blank, or when the file cannot be opened), read once for
// the run with the palette's colours. A fault in the file stops only a run
// that selects palette 20.
// Needs no workstation.
void colors_no(rt::Array1<float>& cntrs, int& maxpal);

// For a run that selects palette 20, before graphics open: a palette file
// that cannot be opened, holds a line that does not read as three colour
// values, or holds no colour stops the run. Nothing when PALETTE is unset
// or blank (the colour table refuses palette 20 then).
void palette_file_check();
