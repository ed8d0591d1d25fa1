// Array files: binary files of equal-length records, each one full-grid
// field of idm*jdm 32-bit reals padded with the data void to n2drec
// values (a multiple of 4096), in the byte order of this machine.
//
// mod_za keeps the table of array I/O units 1..999 (iarec: the last record
// read, skipped or written; -1 while the unit is free) and the one record
// buffer w that every transfer goes through. An array I/O unit and the
// text unit of the same number are separate connections.
#pragma once

#include <cstdint>
#include <string_view>

#include "rt/array.h"

namespace mod_za {

constexpr int maxunit = 999;

extern int n2drec;              // record length in values
extern rt::Array1<int> iarec;   // (1:999) -1 free, else records transferred
extern rt::Array1<float> w;     // (1:n2drec) the record buffer

// Computes n2drec from mod_xc's idm and jdm, allocates w, marks every unit
// free. Called once, after xcspmd.
void zaiost();

// Opens unit iaunit on the file named by FORnnnA (default fort.nnna);
// "scratch"/"SCRATCH" opens an unnamed temporary file.
void zaiopn(std::string_view cstat, int iaunit);
// Opens unit iaunit on the file named by the environment variable cenv.
void zaiope(std::string_view cenv, std::string_view cstat, int iaunit);
// Opens unit iaunit on the file cfile (trailing blanks dropped).
// cstat "old"/"OLD": read only; "new"/"NEW": write only; else read-write.
void zaiopf(std::string_view cfile, std::string_view cstat, int iaunit);

// lopen = unit is open.
void zaiopi(bool& lopen, int iaunit);
// Closes the unit (keeping its file) and marks it free.
void zaiocl(int iaunit);
// Flushes the unit by closing and reopening its file.
void zaiofl(int iaunit);
// Rewinds: the next record read is record 1.
void zaiorw(int iaunit);
// The number of whole records in the unit's file; -1 when that cannot be
// told (not a regular file).
std::int64_t zaiocn(int iaunit);
// Skips one record (no I/O).
void zaiosk(int iaunit);

// Reads the next record into h (idm by jdm, i fastest) with its minimum and
// maximum. lmask false: every point is read, values equal to 2^100 stay
// out of the range. lmask true: only points with mask != 0 are read (the
// others keep their values) and all of them count; a masked maximum of
// 2^100 stops the run. mask is only looked at when lmask is true (it may
// then be null / of any shape).
void zaiord(float* h, const int* mask, bool lmask, float& hmin, float& hmax, int iaunit);
void zaiord(rt::Array2<float>& h, const rt::Array2<int>& mask, bool lmask, float& hmin, float& hmax,
            int iaunit);
// Reads the next record only to check it, a piece at a time through a small
// buffer: its range as zaiord gives it, and whether every value is finite.
void zaiord_check(float& hmin, float& hmax, bool& finite, int iaunit);
// True when every value of a[0..n-1] is a finite number.
bool all_finite(const float* a, std::int64_t n);
// Reads record irec (from 1) of unit iaunit into h (idm by jdm) again, with
// its range as zaiord gives it; the unit's position is left where it is.
void zaiord_at(float* h, float& hmin, float& hmax, int iaunit, int irec);
// zaiord for levels 1..l of h (idm, jdm, l): level k from the next record,
// its range in hmin[k-1], hmax[k-1].
void zaiord3(float* h, int l, const int* mask, bool lmask, float* hmin, float* hmax, int iaunit);
void zaiord3(rt::Array3<float>& h, int l, const rt::Array2<int>& mask, bool lmask, rt::Array1<float>& hmin,
             rt::Array1<float>& hmax, int iaunit);

// Reads record irec (from 1) of connection iunit (array I/O unit + 1000)
// into a[0..n-1]; ios 0 on success, else the I/O status (-1: end of file).
void zaiordd(float* a, int n, int iunit, int irec, int& ios);

// Writes h as the next record with its minimum and maximum; lmask true:
// points with mask 0 (and the padding) get 2^100. lreal4 has no effect.
void zaiowr(const float* h, const int* mask, bool lmask, float& hmin, float& hmax, int iaunit, bool lreal4);
void zaiowr(const rt::Array2<float>& h, const rt::Array2<int>& mask, bool lmask, float& hmin, float& hmax,
            int iaunit, bool lreal4);
// zaiowr for levels 1..l into consecutive records.
void zaiowr3(const float* h, int l, const int* mask, bool lmask, float* hmin, float* hmax, int iaunit,
             bool lreal4);
void zaiowr3(const rt::Array3<float>& h, int l, const rt::Array2<int>& mask, bool lmask,
             rt::Array1<float>& hmin, rt::Array1<float>& hmax, int iaunit, bool lreal4);

// Writes a[0..n-1] as record irec of connection iunit; ios as for zaiordd.
void zaiowrd(const float* a, int n, int iunit, int irec, int& ios);

// For tests only: closes every unit and frees w, so that zaiost can run
// again (e.g. with another grid size).
void zaio_reset();
// For tests only: take the range of unmasked reads with the 16-byte vector
// loop even where the processor has AVX2 (both must give the same result).
void zaio_use_sse(bool on);

}  // namespace mod_za
