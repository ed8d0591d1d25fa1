#include "conrec.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "interval_levels.h"
#include "ncar.h"
#include "records.h"
#include "rt/array.h"
#include "rt/fmt.h"
#include "rt/fortran.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace {

// Every second level is labelled.
constexpr int label_interval = 2;

// CONPACK's work arrays, kept from call to call.
constexpr int lrwk = 99910;
constexpr int liwk = 999100;
float rwork[lrwk];
int iwork[liwk];

// Area-scan lists.
int iarea[64];
int igrup[64];

void level_ids(int i, int aia, int aib) {
    ncar::cpseti("PAI", i);
    ncar::cpseti("AIA", aia);
    ncar::cpseti("AIB", aib);
}

float level_value(int i) {
    ncar::cpseti("PAI", i);
    return ncar::cpgetr("CLV");
}

// The range of the points of z(k, *), 1..m by 1..n, that have a finite
// value (neither the flag nor a void): lo > hi where none has. One pass
// without branches, four points at a time in lanes of their own, which
// the compiler keeps in one vector register.
void field_range(const float* z, int k, int m, int n, float& lo, float& hi) {
    constexpr int lanes = 4;
    float l[lanes], h[lanes];
    for (int q = 0; q < lanes; ++q) l[q] = INFINITY, h[q] = -INFINITY;
    // A finite value: neither the flag, nor above the voids' bound (nor
    // infinite), nor below the lowest real, nor not a number.
    auto take = [](float v, float& l, float& h) {
        const bool value = v != rt::flag && v <= rt::spval_half && v >= -FLT_MAX;
        const float a = value ? v : INFINITY, b = value ? v : -INFINITY;
        l = a < l ? a : l;
        h = b > h ? b : h;
    };
    for (int j = 1; j <= n; ++j) {
        const float* row = z + std::int64_t(j - 1) * k;
        int i = 0;
        for (; i + lanes <= m; i += lanes)
            for (int q = 0; q < lanes; ++q) take(row[i + q], l[q], h[q]);
        for (; i < m; ++i) take(row[i], l[0], h[0]);
    }
    lo = std::min(std::min(l[0], l[1]), std::min(l[2], l[3]));
    hi = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
}

// z itself, or, when it holds a data void (above 2^99: an archive's sea
// point without a value), a copy with flag there, so that CONPACK's one
// special value leaves the point unfilled as it does land.
const float* without_voids(const float* z, int k, int m, int n, std::vector<float>& copy) {
    if (m < 1 || n < 1) return z;
    // Row by row, each row scanned whole, so that the scan runs as vectors.
    int voids = 0;
    for (int j = 1; j <= n && voids == 0; ++j) {
        const float* row = z + std::int64_t(j - 1) * k;
        for (int i = 0; i < m; ++i) voids += row[i] > rt::spval_half;
    }
    if (voids == 0) return z;
    copy.assign(z, z + std::int64_t(k) * (n - 1) + m);  // what CONPACK reads of z(k, n)
    for (float& v : copy)
        if (v > rt::spval_half) v = rt::flag;
    return copy.data();
}

// A field CONPACK takes for constant (its range within about a millionth of
// its magnitude) drawn at an interval that resolves it, one interval or
// more across its range: the field less its minimum, which is exact for
// every value, at the levels CONPACK would pick less the minimum (exact for
// every level within the field's range), each level set as CONPACK sets
// the levels it picks and labelled with its own value. The lines and bands
// then lie where they would lie on the field itself. A field whose whole
// range lies within one interval stays as CONPACK leaves it: the rounding
// of a constant field around a round value draws no level through it.
struct Shifted {
    std::vector<float> field;
    std::vector<IntervalLevel> levels;
};

const float* shifted_field(const float* z, int k, int m, int n, float flo, float fhi, float finc, bool lines,
                           Shifted& sh) {
    float lo, hi;
    field_range(z, k, m, n, lo, hi);
    // The difference is exact where the values lie within a factor of two
    // of each other, as those of a field CONPACK takes for constant do.
    if (!(lo < hi) || !(lo > 0.0f ? hi <= 2.0f * lo : hi < 0.0f && lo >= 2.0f * hi)) return z;
    if (!(finc <= hi - lo)) return z;
    sh.levels = interval_levels(lo, hi, flo, fhi, finc, label_interval);
    if (sh.levels.empty()) return z;
    sh.field.assign(z, z + std::int64_t(k) * (n - 1) + m);
    for (float& v : sh.field)
        if (!rt::no_value(v) && std::isfinite(v)) v -= lo;
    std::vector<float> values;
    for (const IntervalLevel& l : sh.levels) values.push_back(l.value);
    const std::vector<std::string> texts = level_texts(values);
    ncar::cpseti("CLS", 0);
    ncar::cprect(sh.field.data(), k, m, n, rwork, lrwk, iwork, liwk);
    ncar::cpseti("NCL", int(sh.levels.size()));
    for (std::size_t i = 0; i < sh.levels.size(); ++i) {
        ncar::cpseti("PAI", int(i) + 1);
        ncar::cpsetr("CLV", sh.levels[i].value - lo);
        ncar::cpseti("CLU", sh.levels[i].labelled ? 3 : 1);
        ncar::cpsetc("CLD", "$$$$$$$$$$$$$$$$");
        ncar::cpseti("CLC", -1);
        ncar::cpseti("LLC", -1);
        ncar::cpsetr("CLL", 0.0f);
        ncar::cpseti("AIA", int(i) + 2);
        ncar::cpseti("AIB", int(i) + 1);
        if (lines && sh.levels[i].labelled) ncar::cpsetc("LLT", texts[i]);
    }
    return sh.field.data();
}

}  // namespace

namespace {

Area* reserved = nullptr;

}  // namespace

// In huge pages where the system offers them: a fill brings in its area map
// with few page faults.
void area_reserve() {
    if (reserved) return;
    reserved = static_cast<Area*>(rt::big_alloc(sizeof(Area)));
    if (reserved) return;
    const unsigned long long limit = rt::memory_limit().bytes >> 20;
    const std::string text = "error - the contouring work space of " +
                             std::to_string((sizeof(Area) + (1u << 20) - 1) >> 20) + " MB cannot be had" +
                             (limit > 0 ? " (the process's memory limit is " + std::to_string(limit) + " MB)" : "");
    rt::text_write(6, text);
    rt::stop(text);
}

Area& work_area() {
    if (!reserved) area_reserve();
    return *reserved;
}

float* area_scratch(int m, int n, int planes) {
    if (std::int64_t(m) * n * planes <= Area::lmap)
        return ::new (static_cast<void*>(work_area().store)) float[std::size_t(m) * std::size_t(n) * std::size_t(planes)];
    static rt::Array3<float> kept;
    if (kept.extent(1) != m || kept.extent(2) != n || kept.extent(3) < planes) kept.alloc(m, n, planes);
    return kept.data();
}

namespace {

// Limits and an interval that CONPACK can form levels from.
bool levels_formable(float flo, float fhi, float finc) {
    if (std::isnan(finc) || finc <= 0.0f) return true;  // CONPACK chooses the levels
    return std::isfinite(finc) && std::isfinite(flo) && std::isfinite(fhi) && finc >= FLT_MIN;
}

}  // namespace

bool levels_apart(float flo, float fhi, float finc, float lo, float hi) {
    if (!levels_formable(flo, fhi, finc)) return false;
    if (!(finc > 0.0f)) return true;
    if (flo == 0.0f && fhi == 0.0f) return true;  // levels at multiples of finc: CONPACK checks its range
    if (lo <= hi) {
        // The step of the values themselves: the spacing below their
        // largest magnitude, of the values the levels reach (the field's
        // range within the levels' own; values beyond lie in the first or
        // the last band).
        const float a = std::min(std::max(lo, flo), fhi), b = std::max(std::min(hi, fhi), flo);
        const float big = std::max(std::fabs(a), std::fabs(b));
        return !(finc < big - std::nextafter(big, 0.0f));
    }
    const float big = std::max(std::fabs(flo), std::fabs(fhi));
    if (finc < std::nextafter(big, INFINITY) - big) return false;
    // The levels as CONPACK forms them; it keeps at most 256.
    float prev = flo;
    for (int i = 1; i <= 256; ++i) {
        const float v = flo + float(i) * finc;
        if (v > fhi) break;
        if (!(v > prev)) return false;
        prev = v;
    }
    return true;
}

namespace {

[[noreturn]] void levels_fault(float flo, float fhi, float finc, std::string_view what) {
    std::string map(what);
    while (!map.empty() && map.back() == ' ') map.pop_back();
    while (!map.empty() && map.front() == ' ') map.erase(map.begin());
    const std::string of = map.empty() ? std::string("a map") : "\"" + map + "\"";
    rt::fmt_stop(6, "(/a,a,a,1pe11.3,a,1pe11.3,a,1pe11.3/)",
                 {"error - contour levels of ", of, " cannot be told apart in 32-bit reals: interval", finc,
                  " from", flo, " to", fhi});
}

// Levels that 32-bit reals round to one value (past a power of two, where
// the steps double) bound no band: CONPACK refuses an area map whose equal
// levels carry other identifiers. A run of them is drawn as one level: the
// band below its first level under it, and over it, up to the next level,
// the band of the last level whose exact value (flo + (i-1) finc, with
// limits) lies at or below the run's value, the band that holds that value.
template <class ValueOf>
void join_equal_levels(int ncl, bool limits, float flo, float finc, const ValueOf& value_of) {
    for (int first = 1; first < ncl;) {
        const float v = value_of(first);
        int last = first;
        while (last < ncl && value_of(last + 1) == v) ++last;
        if (last > first) {
            int above = first;
            for (int i = first + 1; i <= last; ++i)
                if (!limits || double(flo) + double(i - 1) * double(finc) <= double(v)) above = i;
            ncar::cpseti("PAI", first);
            const int aib = ncar::cpgeti("AIB");
            ncar::cpseti("PAI", above);
            const int aia = ncar::cpgeti("AIA");
            for (int i = first; i <= last; ++i) level_ids(i, aia, aib);
            // The band over the run, up to the next level.
            if (last < ncl) {
                ncar::cpseti("PAI", last + 1);
                ncar::cpseti("AIB", aia);
            }
        }
        first = last + 1;
    }
}

}  // namespace

void check_field_levels(const float* z, int k, int m, int n, float flo, float fhi, float finc,
                        std::string_view what) {
    float lo, hi;
    if (flo != 0.0f || fhi != 0.0f || !(finc > 0.0f) || !std::isfinite(finc)) {
        // Levels apart at their own values are apart wherever a field's
        // values lie: the field is scanned only where they are not.
        if (levels_apart(flo, fhi, finc, INFINITY, -INFINITY)) return;
        field_range(z, k, m, n, lo, hi);
        if (!levels_apart(flo, fhi, finc, lo, hi)) levels_fault(flo, fhi, finc, what);
        return;
    }
    field_range(z, k, m, n, lo, hi);
    if (!(lo < hi)) return;  // no value, or a constant field: no levels
    // CONPACK's levels: multiples of finc over the field's range, at most
    // 256 of them from the first at or above the minimum; the same test as
    // with limits, those levels' range taken for the limits.
    const float first = static_cast<float>(std::ceil(double(lo) / double(finc)) * double(finc));
    if (first > hi) return;
    const float last = static_cast<float>(std::min(double(hi), double(first) + 255.0 * double(finc)));
    if (!levels_apart(first, last, finc, lo, hi)) levels_fault(first, hi, finc, what);
}

void conrec(const float* field, int k, int m, int n, float flo, float fhi, float finc, int nset, int nhilo,
            int ndash, int ipalet, int* label_map) {
    // The callers check their levels against their fields (the colour
    // bar's ramp has its map's levels); levels CONPACK cannot form at all
    // stop here.
    if (!levels_formable(flo, fhi, finc)) levels_fault(flo, fhi, finc, "");
    const bool limits = flo != 0.0f || fhi != 0.0f;
    std::vector<float> copy;
    const float* z = without_voids(field, k, m, n, copy);
    const bool lines = ipalet < 2;

    ncar::cpsetr("SPV", rt::flag);
    ncar::cpseti("PAI", -2);
    ncar::cpseti("CLU", 0);
    if (nset > 0) ncar::cpseti("SET", 0);
    ncar::cpseti("CLS", 50);
    ncar::cpsetr("CIS", finc);
    ncar::cpseti("RWC", 500);

    if (lines) {
        ncar::cpseti("LIS", label_interval);
        ncar::cpseti("LLP", ipalet == -9 ? 0 : 2);
        ncar::cpsetr("RC1", 0.1f);
        ncar::cpsetr("HLW", 0.002f);
        // The white space around a line label keeps the line off its text:
        // a minus sign lies on the line's axis and, closer to the line's
        // end than this, reads as part of the line.
        ncar::cpsetr("LLW", 0.006f);
        ncar::cpsetr("CWM", 0.9f);
        ncar::cpseti("LLO", 1);
        ncar::cpsetc("ILT", " ");
        if (nhilo < 0) ncar::cpsetc("HLT", " ");
    }

    if (flo == 0.0f && fhi == 0.0f) {
        ncar::cpsetr("CMN", 1.0f);
        ncar::cpsetr("CMX", 0.0f);
    } else {
        ncar::cpsetr("CMN", flo);
        ncar::cpsetr("CMX", fhi);
    }

    // No interval is what the range scan gives a constant field, and one
    // whose levels 32-bit reals cannot tell apart: it has no level.
    if (finc == 0.0f) return;

    ncar::cprect(z, k, m, n, rwork, lrwk, iwork, liwk);
    ncar::cppkcl(z, rwork, iwork);
    int ncl = ncar::cpgeti("NCL");
    Shifted shifted;
    if (finc > 0.0f && ncar::cpgeti("CFF") != 0) {
        z = shifted_field(z, k, m, n, flo, fhi, finc, lines, shifted);
        if (!shifted.levels.empty()) ncl = int(shifted.levels.size());
    }
    if (ncl < 1) return;
    // The value of level i: the field's own, also where it is contoured
    // less its minimum. Each is read from CONPACK once, where one is asked
    // for.
    std::vector<float> values;
    auto value_of = [&](int i) {
        if (values.empty())
            for (int l = 1; l <= ncl; ++l)
                values.push_back(shifted.levels.empty() ? level_value(l) : shifted.levels[std::size_t(l) - 1].value);
        return values[std::size_t(i) - 1];
    };
    // Levels CONPACK chose itself (a negative interval) over a field
    // constant but for rounding fall together (and would end the run in
    // its area map): the field is drawn as a constant one, with nothing.
    if (!(finc > 0.0f))
        for (int i = 2; i <= ncl; ++i)
            if (!(value_of(i) > value_of(i - 1))) return;

    if (ndash != 0) {
        const int a = std::abs(ndash);
        for (int i = 1; i <= ncl; ++i) {
            if (ndash > 0 || value_of(i) < 0.0f) {
                ncar::cpseti("PAI", i);
                ncar::cpseti("CLD", 64 * a + rt::mod(a, 64));
            }
        }
    }

    // A fill without lines draws nothing but filled areas: a run whose
    // frames are drawn by processes of their own leaves it out of its main
    // process.
    const bool drawn = lines || ncar::fill_wanted(field);
    int* const iam = area_map();
    if (drawn) ncar::arinam(iam, Area::lmap);

    if (ipalet >= 100) {
        int c;
        if (cellplot_build)
            c = ipalet == 100 ? 3 : 2;
        else
            c = ipalet == 100 ? 3 : (ipalet == 101 ? 2 : 4);
        if (ncl != 2) {
            rt::fmt_write(6, "(a,i3,a,i5)", {"WARNING - ipalet =", ipalet, " should have num=2, not num=", ncl});
            ncar::tape_spoil();  // a tape of this drawing would leave the line out
        }
        // Levels beyond the second take no part in the area map (CONPACK
        // leaves out a level whose two identifiers are 0).
        for (int i = 3; i <= ncl; ++i) level_ids(i, 0, 0);
        level_ids(1, c, 0);
        if (ncl >= 2) level_ids(2, 0, c);
        join_equal_levels(ncl, limits, flo, finc, value_of);
        if (drawn) ncar::cpclam(z, rwork, iwork, iam);
    } else if (ipalet >= 1) {
        for (int i = 1; i <= ncl; ++i) level_ids(i, 0, 0);

        int izero = -1;
        if (ipalet == 1) {
            float prev = 0.0f;
            for (int i = 1; i <= ncl; ++i) {
                const float v = value_of(i);
                if (v == 0.0f || v == -prev) izero = i;
                prev = v;
            }
        }

        range.fflo = 1e20f;
        range.ffhi = -1e20f;
        const int b1 = colopt.ibase(1, ipalet);
        const int b2 = colopt.ibase(2, ipalet);
        for (int i = 1; i <= ncl; ++i) {
            const float v = value_of(i);
            int g;
            if (ipalet == 1) {
                if (b2 - b1 == 2) {
                    if ((i - izero) % 2 != 0) continue;
                    g = v >= 0.0f ? 1 : 2;
                } else if (b2 - b1 == 1) {
                    if (v >= 0.0f) continue;
                    g = 1;
                } else {
                    if (v < 0.0f) continue;
                    g = 1;
                }
            } else {
                g = i;
            }
            const int c = std::min(b1 + g, b2);
            // The band above the lowest level gets its colour from the
            // lowest level itself, so that the level takes part in the area
            // map and values below it stay unfilled.
            ncar::cpseti("PAI", i);
            ncar::cpseti("AIA", c);
            float next = v;
            if (i < ncl) {
                ncar::cpseti("PAI", i + 1);
                ncar::cpseti("AIB", c);
                next = value_of(i + 1);
            }
            range.fflo = std::min({range.fflo, v, next});
            range.ffhi = std::max({range.ffhi, v, next});
        }
        join_equal_levels(ncl, limits, flo, finc, value_of);
        if (drawn) ncar::cpclam(z, rwork, iwork, iam);
    }

    if (lines) ncar::cplbam(z, rwork, iwork, iam);

    if (!drawn) return;
    ncar::arscam(iam, work_area().xwork, work_area().ywork, Area::nwork, iarea, igrup, 64, shade);

    if (lines) {
        ncar::cpcldm(z, rwork, iwork, iam);
        ncar::cplbdr(z, rwork, iwork);
        if (label_map) ncar::cplbam(z, rwork, iwork, label_map);
    } else {
        ncar::fill_drawn();
    }
}

extern "C" int shade(float* xcs, float* ycs, int* ncs, int* iarea_, int* igrup_, int* ngrups) {
    ncar::Callback callback;
    for (int j = 0; j < *ngrups; ++j) {
        if (igrup_[j] == 3 && iarea_[j] > 0) {
            ncar::set_fill_colour(iarea_[j]);
            ncar::fill_area(*ncs, xcs, ycs);
        }
    }
    return 0;
}
