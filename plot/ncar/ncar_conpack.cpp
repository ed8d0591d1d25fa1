// CONPACK (see ncar_conpack.h).
#include "ncar_conpack.h"
#include "ncar_layer.h"
#include "ncar_record.h"
#include "ncar_timing.h"

#include <ncarg/ncargC.h>

namespace ncar {

namespace {

// CPCLDM's line routine: the library's CPDRPL, with every piece it draws
// recorded with its level.
extern "C" int recorded_drpl(float* xcs, float* ycs, int* ncs, int* iai, int* iag, int* nai) {
    Callback callback;
    if (recording()) {
        bool drawn = true;
        // CPDRPL draws nothing of a piece with a negative area identifier, so the record leaves it
        // out too: iai of 3 and -1 gives no event.
        for (int i = 0; i < *nai; ++i)
            if (iai[i] < 0) drawn = false;
        if (drawn) {
            Event& e = add(Ev::contour);
            int pai = 0;
            c_cpgeti(const_cast<char*>("PAI"), &pai);
            e.ival = pai;
            // CLV is an array parameter read at the index PAI, so there is a level to fetch only
            // from 1 up.
            if (pai >= 1) c_cpgetr(const_cast<char*>("CLV"), &e.value);
            add_points(e, *ncs, xcs, ycs);
        }
    }
    // Reached with the arrays unchanged whether recording or not, so a recorded run draws the same
    // lines.
    return cpdrpl_(xcs, ycs, ncs, iai, iag, nai);
}

}  // namespace

void cpseti(std::string_view name, int value) {
    Timed timed;
    // The C call takes a writable, zero-ended name, which a string_view cannot promise; the local
    // copy can.
    std::string n = cstr(name);
    c_cpseti(n.data(), value);
}

void cpsetr(std::string_view name, float value) {
    Timed timed;
    std::string n = cstr(name);
    c_cpsetr(n.data(), value);
}

void cpsetc(std::string_view name, std::string_view value) {
    Timed timed;
    std::string n = cstr(name), v = cstr(value);
    c_cpsetc(n.data(), v.data());
}

int cpgeti(std::string_view name) {
    Timed timed;
    std::string n = cstr(name);
    int v = 0;
    c_cpgeti(n.data(), &v);
    return v;
}

std::string cpgetc(std::string_view name) {
    Timed timed;
    std::string n = cstr(name);
    // One byte longer than the length passed, so a full value still ends in a zero.
    char buf[257] = {0};
    c_cpgetc(n.data(), buf, 256);
    // Fortran pads text with blanks, so the tail is cut; an all-blank value comes back empty.
    std::string v(buf);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
}

float cpgetr(std::string_view name) {
    Timed timed;
    std::string n = cstr(name);
    float v = 0;
    c_cpgetr(n.data(), &v);
    return v;
}

// Comes before the calls below, which find their set-up in rwrk and iwrk: pass them the same z and
// work arrays, unaltered in between.
void cprect(const float* z, int kz, int mz, int nz, float* rwrk, int lrwk, int* iwrk, int liwk) {
    Timed timed;
    c_cprect(const_cast<float*>(z), kz, mz, nz, rwrk, lrwk, iwrk, liwk);
}

void cppkcl(const float* z, float* rwrk, int* iwrk) {
    Timed timed;
    c_cppkcl(const_cast<float*>(z), rwrk, iwrk);
}

void cpclam(const float* z, float* rwrk, int* iwrk, int* iam) {
    Timed timed;
    c_cpclam(const_cast<float*>(z), rwrk, iwrk, iam);
}

void cplbam(const float* z, float* rwrk, int* iwrk, int* iam) {
    Timed timed;
    c_cplbam(const_cast<float*>(z), rwrk, iwrk, iam);
}

void cplbdr(const float* z, float* rwrk, int* iwrk) {
    Timed timed;
    c_cplbdr(const_cast<float*>(z), rwrk, iwrk);
}

void cpcldm(const float* z, float* rwrk, int* iwrk, int* iam) {
    Timed timed;
    // Label boxes put into iam by cplbam carry negative identifiers, which is how the lines stay
    // clear of the labels.
    c_cpcldm(const_cast<float*>(z), rwrk, iwrk, iam, recorded_drpl);
}

}  // namespace ncar
