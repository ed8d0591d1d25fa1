// Archive readers of the main model: array-file archives (".a" data with
// its ".b" header, read on unit 14) and packed archives, filling mod_plot
// with every record cut to the sub-domain; and the equation of state that
// gives the densities of archives that carry none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rt/array.h"

// Entry: a name ending in ".a" or ".b" is an array-file archive (getdata,
// each record's range checked against its header line), any other name a
// packed archive (getdatp; time(2) = time(3) = time(1), artype = 1).
// time: model days of the first, second and last record read; artype 1 to
// 4 (instantaneous, mean, std., diff); initl true opens the files first and
// reads the bathymetry and grid last; kkin: the number of layers read.
void getdat(std::string_view flnm, double time[3], int& artype, bool initl, bool& icegln, int& iexpt,
            int& yrflag, int& kkin);
// The array-file reader checks the records of the layers below the first
// as it reads them but holds them back: getdat_layer(k) reads layer k's
// records again into their fields (and its density, when the archive
// carries none), once; getdat_held(k) says whether that is still to do.
// The thickness is held apart: getdat_thickness(k) reads it into dp(k)
// (the hold then ends), getdat_thickness(k, plane) into a plane of the
// sub-domain's size (the hold stays).
bool getdat_held(int k);
void getdat_layer(int k);
bool getdat_thickness_held(int k);
void getdat_thickness(int k, float* target = nullptr);
// The same without the range check of each record.
void getdatb(std::string_view flnm, double time[3], int& artype, bool initl, bool& icegln, int& iexpt,
             int& yrflag, int& kkin);

// Array-file archive reader. work (idm, jdm): scratch for one full-grid record.
void getdata(std::string_view flnm, double time[3], int& artype, bool lrange, bool initl, bool& icegln,
             int& iexpt, int& yrflag, int& kkin, rt::Array2<float>& work);

// Reads the next record of array I/O unit iunit into work; with lrange its
// range must agree with hminb, hmaxb within 1e-4 (relative); with lzero
// every value above 2^99 becomes 0.0.
void getfld(rt::Array2<float>& work, int iunit, float hminb, float hmaxb, bool lzero, bool lrange);

// Snaps each of the three times to a whole hour when within 0.15 hour of it.
void time_hour(double time[3]);

// Packed archive reader. util: item buffer of at least idm*jdm + 14
// two-character items (2*(idm*jdm + 14) chars); work (idm, jdm): the full
// grid each field is decoded into, zeroed by the caller.
void getdatp(std::string_view flnm, double& time, bool initl, bool& icegln, int& iexpt, int& yrflag, int& kkin,
             std::vector<char>& util, rt::Array2<float>& work);

// One field record of a packed archive (both models): a header line
// (columns 4-11 the name, 12-91 nstep, model day, thet, the extents i, j
// and the item count lgth), then lgth two-character items, 40 to a line.
struct PackedField {
    std::string name;  // 8 characters
    std::string rest;  // 80 characters
    int nstep = 0;
    double time = 0.0;
    float thet = 0.0f;
    int i = 0, j = 0, lgth = 0;
};
// Reads the next header line of unit 14 into name and rest; false at end of file.
bool packed_header(PackedField& f);
// The archive readers' stops: the log flushed, graphics closed, then the
// stop for the message the reader wrote on the log (rt::stop), with the
// short stop text after it when one is given ("(e-o-f)").
[[noreturn]] void archive_stop(int lp, std::string_view message, std::string_view text = "");

// Reads the numbers of the header line (nstep also into mod_plot), checks
// i <= imax, j <= jmax and lgth against util (stop with "error in ROUTINE
// - field ..."), reads the items into util and echoes the header line. An
// end of file, or fewer than six numbers, stops with "(e-o-f)", after the
// unexpected-end line when eof_message. again: a record read a second
// time, checked the same way but neither echoed nor taken into nstep.
void packed_body(PackedField& f, std::vector<char>& util, int imax, int jmax, const char* routine,
                 bool eof_message, bool again = false);

// The values of a decoded record (f.i by f.j at a, leading dimension ld):
// a base and a scale that read well can still decode beyond a 32-bit real.
// A value that is not a finite number stops the run naming the record
// ("error in ROUTINE - field ...").
void packed_values_check(const PackedField& f, const std::vector<char>& util, const float* a, int ld,
                         const char* routine);
// The same for the n values at a once multiplied by the reader's factor:
// a value that decodes finite can still pass a 32-bit real with it.
void packed_factor_check(const PackedField& f, const std::vector<char>& util, const float* a, std::size_t n,
                         float factor, const char* routine);

// Equation of state: th3d = sigma(temp, saln) - thbase for the fit sigver
// (1-8, 46, 48), over no by mo points (column order). A void temperature
// (2^100) or a salinity above 2^99 gives the data void. An unknown sigver
// gives 0.0 everywhere (the readers stop before, see th3d_known).
void th3d_p(const float* temp, const float* saln, float* th3d, int no, int mo, int sigver, float thbase);
// True when sigver names one of the ten fits.
bool th3d_known(int sigver);

void th3d_p1(const float* temp, const float* saln, float* th3d, int no, int mo, float thbase);
void th3d_p2(const float* temp, const float* saln, float* th3d, int no, int mo, float thbase);
void th3d_p3(const float* temp, const float* saln, float* th3d, int no, int mo, float thbase);
void th3d_p4(const float* temp, const float* saln, float* th3d, int no, int mo, float thbase);
void th3d_p5(const float* temp, const float* saln, float* th3d, int no, int mo, float thbase);
void th3d_p6(const float* temp, const float* saln, float* th3d, int no, int mo, float thbase);
void th3d_p7(const float* temp, const float* saln, float* th3d, int no, int mo, float thbase);
void th3d_p8(const float* temp, const float* saln, float* th3d, int no, int mo, float thbase);
void th3d_p46(const float* temp, const float* saln, float* th3d, int no, int mo, float thbase);
void th3d_p48(const float* temp, const float* saln, float* th3d, int no, int mo, float thbase);
