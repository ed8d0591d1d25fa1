// Track files over a picture (tracks over a map panel in grid coordinates,
// tracks_cell over a map projection), the bilinear grid-to-geographic
// interpolation, and the track locator lonlat2xy with its conjugate-
// gradient minimiser cg.
//
// cellplot_build (records.h) selects the cell plot program's older track
// grammar.
#include "tracks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "horplt.h"
#include "ncar.h"
#include "records.h"
#include "rt/array.h"
#include "rt/fmt.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace {

// ---------------------------------------------------------------------------
// Settings from the environment.

// What a setting may be: a real setting is always finite; a line width and
// the edge margins are not negative (GKS refuses a negative width), a text
// size is not 0 (PLOTCHAR ends the run on it).
enum class Range { any, not_negative, positive, not_zero };

bool in_range(float v, Range r) {
    if (!std::isfinite(v)) return false;
    switch (r) {
        case Range::any: return true;
        case Range::not_negative: return v >= 0;
        case Range::positive: return v > 0;
        case Range::not_zero: return v != 0;
    }
    return true;
}
bool in_range(int, Range) { return true; }
bool finite(float v) { return std::isfinite(v); }
bool finite(int) { return true; }

// A value of TRACKS_* read free-format from the variable's text; unset or
// blank keeps the default; text that does not read as a number, or a value
// out of the setting's range, stops.
template <class T>
T env_setting(const char* name, T def, Range range = Range::any) {
    const std::string s = rt::env_value(name);
    if (s.find_first_not_of(' ') == std::string::npos) return def;
    T v = def;
    std::string why;
    if (rt::free_parse(s, {rt::FmtTarget(&v)}, &why) != rt::FreeStatus::ok || !finite(v)) {
        rt::fmt_stop(6, "(/a,a,a,a/)", {"error in tracks - cannot read ", name, " = ", s});
    }
    if (!in_range(v, range)) {
        rt::fmt_stop(6, "(/a,a,a,a,a/)", {"error in tracks - ", name, " = ", s, " out of range"});
    }
    return v;
}

constexpr int max_colour = 255;  // highest colour index the workstations keep

// A colour index outside 0..255 gets the default, with a warning.
int checked_colour(int c, int def, std::string_view what) {
    if (c >= 0 && c <= max_colour) return c;
    rt::fmt_write(6, "(a)",
                  {"warning - " + std::string(what) + " colour index " + std::to_string(c) +
                   " outside 0 to 255, using " + std::to_string(def)});
    return def;
}

struct Settings {
    float xedge = 1.0f, yedge = 1.0f;
    float plthick = 3.0f;
    int plcolor = 1, pmcolor = 1, txcolor = 1;
    float txtsize = -0.8f;
};

Settings read_settings(bool margins) {
    Settings s;
    if (margins && !cellplot_build) {
        s.xedge = env_setting("TRACKS_XEDGE", s.xedge, Range::not_negative);
        s.yedge = env_setting("TRACKS_YEDGE", s.yedge, Range::not_negative);
    }
    s.plthick = env_setting("TRACKS_PLTHICK", s.plthick, Range::positive);
    s.plcolor = checked_colour(env_setting("TRACKS_PLCOLOR", s.plcolor), 1, "TRACKS_PLCOLOR");
    s.pmcolor = checked_colour(env_setting("TRACKS_PMCOLOR", s.pmcolor), 1, "TRACKS_PMCOLOR");
    if (!cellplot_build) {
        s.txcolor = checked_colour(env_setting("TRACKS_TXCOLOR", s.txcolor), 1, "TRACKS_TXCOLOR");
        s.txtsize = env_setting("TRACKS_TXTSIZE", s.txtsize, Range::not_zero);
        rt::free_write(6, {"txtsize = ", s.txtsize});
    }
    return s;
}

// The settings the drawing reads, only read: an unreadable one stops (the
// colour warnings come with each drawing).
void check_settings() {
    env_setting("TRACKS_PLTHICK", 3.0f, Range::positive);
    env_setting("TRACKS_PLCOLOR", 1);
    env_setting("TRACKS_PMCOLOR", 1);
    if (!cellplot_build) {
        env_setting("TRACKS_XEDGE", 1.0f, Range::not_negative);
        env_setting("TRACKS_YEDGE", 1.0f, Range::not_negative);
        env_setting("TRACKS_TXCOLOR", 1);
        env_setting("TRACKS_TXTSIZE", -0.8f, Range::not_zero);
    }
}

// ---------------------------------------------------------------------------
// The track file.

constexpr std::size_t line_len = 240;

enum class Kind { blank, comment, marker, lcolour, mcolour, text, data };

Kind kind_of(const std::string& l) {
    if (l.find_first_not_of(" \t") == std::string::npos) return Kind::blank;
    if (l[0] == '#') return Kind::comment;
    const std::string_view h(l.data(), 3);
    if (h == ">>>") return Kind::marker;
    if (h == "+++") return Kind::lcolour;
    if (h == ">+>" && !cellplot_build) return Kind::mcolour;
    if (h == "***") return Kind::text;
    return Kind::data;
}

// Columns 4 to 240 without trailing blanks.
std::string tail(const std::string& l) {
    std::string t = l.substr(3);
    const auto e = t.find_last_not_of(' ');
    t.erase(e == std::string::npos ? 0 : e + 1);
    return t;
}

// The integer after ">>>", "+++" or ">+>", read free-format.
int tail_int(const std::string& l, const std::string& flnm) {
    int v = 0;
    std::string why;
    if (rt::free_parse(tail(l), {rt::FmtTarget(&v)}, &why) != rt::FreeStatus::ok)
        rt::io_error("track file " + flnm + ": cannot read the number in \"" + tail(l) + "\"");
    return v;
}

// The two numbers of a data line, read free-format.
void read_numbers(const std::string& l, const std::string& flnm, float& a, float& b) {
    std::string why;
    if (rt::free_parse(l, {rt::FmtTarget(&a), rt::FmtTarget(&b)}, &why) != rt::FreeStatus::ok)
        rt::io_error("track file " + flnm + ": cannot read a position from \"" +
                     l.substr(0, l.find_last_not_of(' ') + 1) + "\"");
}

// The lines of a track file in turn.
struct Reader {
    const std::vector<std::string>& lines;
    std::size_t at = 0;
    bool eof = false;
    // Next line; after the last one a blank line (eof is set).
    std::string next() {
        if (eof || at == lines.size()) {
            eof = true;
            return std::string(line_len, ' ');
        }
        return lines[at++];
    }
};

// One track-file pass. place() turns the two numbers of a data line into
// the point to draw, or returns false when the point is dropped. A polyline
// is drawn by start() at its first point, to() at each next one (both given
// the point place() has just placed) and end() after its last.
template <class Place, class Start, class To, class End>
void draw_file(const TrackFile& file, const Settings& s, Place place, Start start, To to, End end) {
    const std::string& flnm = file.name;
    ncar::flush();
    ncar::set_line_width(s.plthick);
    ncar::set_line_colour(s.plcolor);
    ncar::set_marker_colour(s.pmcolor);
    if (!cellplot_build) ncar::set_text_colour(s.txcolor);
    ncar::set_line_type(1);
    ncar::flush();

    Reader rd{file.lines};
    const std::string blank(line_len, ' ');
    std::string line_old = blank;
    bool blank_old = true;
    int mcolor_req = s.pmcolor, mcolor_cur = s.pmcolor;
    const float txtsize = cellplot_build ? -0.8f : s.txtsize;

    auto read_pos = [&](const std::string& l, float& x, float& y) {
        float a = 0, b = 0;
        read_numbers(l, flnm, a, b);
        return place(a, b, x, y);
    };
    // The pen flushed, and a polyline in progress ended first.
    auto flush = [&] {
        end();
        ncar::flush();
    };
    auto note_mcolour = [&](const std::string& l) {
        if (kind_of(l) == Kind::mcolour) mcolor_req = checked_colour(tail_int(l, flnm), s.pmcolor, "track marker");
    };
    auto update_mcolour = [&] {
        if (mcolor_req != mcolor_cur) {
            mcolor_cur = mcolor_req;
            flush();
            ncar::set_marker_colour(mcolor_cur);
        }
    };
    auto markers = [&](float x, float y, int type) {
        flush();
        ncar::set_marker_type(type);
        ncar::polymarker(1, &x, &y);
    };

    for (;;) {
        std::string line = rd.next();
        if (rd.eof) break;
        note_mcolour(line);
        const Kind k = kind_of(line);
        if (k != Kind::data) {
            line_old = line;
            blank_old = true;
            continue;
        }
        float x = 0, y = 0;
        if (blank_old) {
            // First point of a run.
            if (!read_pos(line, x, y)) continue;
            std::string nxt = rd.next();
            note_mcolour(nxt);
            if (kind_of(nxt) != Kind::data) {
                // A run of one point.
                const Kind ko = kind_of(line_old);
                if (ko == Kind::blank || ko == Kind::comment) {
                    update_mcolour();
                    markers(x, y, 3);
                    markers(x, y, 4);
                } else if (ko == Kind::marker) {
                    update_mcolour();
                    int type = tail_int(line_old, flnm);
                    if (type < 1 || type > 5) {
                        rt::fmt_write(6, "(a)", {"warning - track marker type " + std::to_string(type) +
                                                 " outside 1 to 5, drawn as the default pair"});
                        markers(x, y, 3);
                        markers(x, y, 4);
                    } else {
                        markers(x, y, type);
                    }
                } else {
                    flush();
                    // Centred at its point, but inside the frame.
                    const std::string text = tail(line_old);
                    ncar::pcloqu(x_in_frame(x, text, txtsize, 0.0f), y, text, txtsize, 0.0f, 0.0f);
                }
                line_old = nxt;
                if (rd.eof) break;
                continue;
            }
            // A polyline starts.
            int colour = s.plcolor;
            if (kind_of(line_old) == Kind::lcolour)
                colour = checked_colour(tail_int(line_old, flnm), s.plcolor, "track line");
            flush();
            ncar::set_line_colour(colour);
            start(x, y);
            line = nxt;
        }
        // The next point of a polyline; a dropped point ends the run.
        if (!read_pos(line, x, y)) {
            line_old = blank;
            blank_old = true;
            continue;
        }
        to(x, y);
        line_old = line;
        blank_old = false;
    }

    end();
    ncar::flush();
    ncar::set_line_width(1.0f);
    ncar::set_line_colour(1);
    ncar::set_marker_colour(1);
    if (!cellplot_build) ncar::set_text_colour(1);
    ncar::set_line_type(1);
    ncar::flush();
}

}  // namespace

// ---------------------------------------------------------------------------

void tracks_check_settings() { check_settings(); }

TrackFile tracks_read(std::string_view flnm) {
    TrackFile file{std::string(flnm), {}};
    if (!rt::text_open(98, file.name, rt::TextMode::read)) rt::io_error("cannot open track file " + file.name, rt::open_failure(file.name, errno));
    for (std::string l; rt::text_read(98, l);) {
        l.resize(line_len, ' ');
        file.lines.push_back(std::move(l));
    }
    rt::text_close(98);
    const std::vector<std::string>& lines = file.lines;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const Kind k = kind_of(lines[n]);
        if (k == Kind::data) {
            float a = 0, b = 0;
            read_numbers(lines[n], file.name, a, b);
        } else if (k == Kind::marker || k == Kind::mcolour) {
            tail_int(lines[n], file.name);
        } else if (k == Kind::lcolour) {
            std::size_t run = 0;
            while (n + 1 + run < lines.size() && kind_of(lines[n + 1 + run]) == Kind::data) ++run;
            if (run != 1) tail_int(lines[n], file.name);
        }
    }
    return file;
}

void tracks(const float* plon, const float* plat, int idm, int jdm, bool lxy, const TrackFile& file) {
    const Settings s = read_settings(true);
    const float xlo = s.xedge, xhi = static_cast<float>(idm) - s.xedge;
    const float ylo = s.yedge, yhi = static_cast<float>(jdm) - s.yedge;
    // On a grid periodic in i, column idm+1 is column 1: consecutive points
    // more than half the width apart are joined across that seam, the line
    // broken at the map's two edges.
    const bool periodic = grid_periodic(plon, idm, jdm);
    const float period = static_cast<float>(idm);
    const ncar::Mapping m = ncar::getset();
    float xp = 0, yp = 0;  // the last point of the polyline
    auto start = [&](float x, float y) {
        ncar::frstpt(x, y);
        xp = x;
        yp = y;
    };
    auto to = [&](float x, float y) {
        if (periodic && std::fabs(x - xp) > 0.5f * period) {
            // The far point moved next to the last one, and the last one
            // next to the far point: each piece is drawn to the edge it
            // crosses.
            const float shift = x > xp ? -period : period;
            const float xa = x + shift, xb = xp - shift;
            const float e1 = xa > xp ? m.wr : m.wl, e2 = xa > xp ? m.wl : m.wr;
            const float t1 = std::clamp((e1 - xp) / (xa - xp), 0.0f, 1.0f);
            const float t2 = std::clamp((e2 - xb) / (x - xb), 0.0f, 1.0f);
            ncar::vector(xp + t1 * (xa - xp), yp + t1 * (y - yp));
            ncar::frstpt(xb + t2 * (x - xb), yp + t2 * (y - yp));
        }
        ncar::vector(x, y);
        xp = x;
        yp = y;
    };
    draw_file(file, s, [&](float a, float b, float& x, float& y) {
        if (lxy) {
            x = a;
            y = b;
        } else {
            lonlat2xy(plon, plat, idm, jdm, a, b, x, y);
        }
        if (!std::isfinite(x) || !std::isfinite(y) || x == 0.0f) return false;
        if (!cellplot_build && (x <= xlo || x >= xhi || y <= ylo || y >= yhi)) return false;
        return true;
    }, start, to, [] {});
}

void tracks_cell(const float* plon, const float* plat, int idm, int jdm, bool lxy, const TrackFile& file) {
    const Settings s = read_settings(false);
    // Polylines go through EZMAP's MAPIT, which breaks a line where it
    // jumps from one side of the map to the other (a track across the
    // longitude where the map's edge lies), and is ended by MAPIQ. The pen
    // takes the position of the point just placed.
    float lon = 0, lat = 0;
    bool drawing = false;
    auto pen = [&](int ifst) {
        if (std::fabs(lon) > 540.0f) lon = std::remainder(lon, 360.0f);
        ncar::mapit(lat, lon, ifst);
        drawing = true;
    };
    auto end = [&] {
        if (drawing) ncar::mapiq();
        drawing = false;
    };
    draw_file(file, s, [&](float a, float b, float& x, float& y) {
        lon = a;
        lat = b;
        if (lxy) xy2lonlat(plon, plat, idm, jdm, a, b, lon, lat);
        ncar::maptra(lat, lon, x, y);
        // MAPTRA gives 1e12 for a point the projection does not show.
        if (!std::isfinite(x) || !std::isfinite(y) || x >= 1.0e12f) return false;
        return true;
    }, [&](float, float) { pen(0); }, [&](float, float) { pen(2); }, end);
}

void xy2lonlat(const float* plon, const float* plat, int idm, int jdm, float xp, float yp, float& xlon,
               float& ylat) {
    const rt::View2<const float> lon(plon, idm, jdm), lat(plat, idm, jdm);
    // Cell corner (ip, jp), limited to 1..idm-1 and 1..jdm-1; a position
    // that is not a number is taken as the first cell.
    int ip = 1, jp = 1;
    if (xp >= 1.0f) ip = xp < static_cast<float>(idm - 1) ? static_cast<int>(xp) : idm - 1;
    if (yp >= 1.0f) jp = yp < static_cast<float>(jdm - 1) ? static_cast<int>(yp) : jdm - 1;
    ip = std::max(ip, 1);
    jp = std::max(jp, 1);
    const float dx = xp - static_cast<float>(ip), dy = yp - static_cast<float>(jp);
    // Longitudes of the corners relative to the first corner, so that a
    // cell across the +-180 seam interpolates in place.
    const float l00 = lon(ip, jp);
    auto unwrap = [l00](float l) {
        float d = l - l00;
        if (!std::isfinite(d)) return l;
        d = std::fmod(d, 360.0f);
        if (d > 180.0f)
            d -= 360.0f;
        else if (d < -180.0f)
            d += 360.0f;
        return l00 + d;
    };
    const float l01 = unwrap(lon(ip, jp + 1));
    const float l10 = unwrap(lon(ip + 1, jp));
    const float l11 = unwrap(lon(ip + 1, jp + 1));
    xlon = (1 - dx) * (1 - dy) * l00 + (1 - dx) * dy * l01 + dx * (1 - dy) * l10 + dx * dy * l11;
    ylat = (1 - dx) * (1 - dy) * lat(ip, jp) + (1 - dx) * dy * lat(ip, jp + 1) +
           dx * (1 - dy) * lat(ip + 1, jp) + dx * dy * lat(ip + 1, jp + 1);
}

// ---------------------------------------------------------------------------
// The track locator.

namespace {

// Longitude distance in degrees, wrapped to 0..180.
inline float londist(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    if (d > 180.0f) d = 360.0f - d;
    return d;
}

}  // namespace

bool grid_periodic(const float* plon, int idm, int jdm) {
    const rt::View2<const float> lon(plon, idm, jdm);
    float lmin = plon[0], lmax = plon[0];
    for (std::size_t n = 0; n < std::size_t(idm) * jdm; ++n) {
        lmin = std::min(lmin, plon[n]);
        lmax = std::max(lmax, plon[n]);
    }
    bool periodic = lmax - lmin > 350.0f;
    if (idm >= 3)
        for (int j = 1; j <= jdm && periodic; ++j)
            if (!(londist(lon(1, j), lon(idm, j)) < londist(lon(1, j), lon(3, j)))) periodic = false;
    return periodic;
}

namespace {

// State kept from call to call: the row latitude ranges and the
// periodicity of the grid, and the last nearest point. The program passes
// one grid; a call with another grid (other arrays or size) sets up anew.
struct Locator {
    bool lfirst = true;
    const float* plon = nullptr;
    const float* plat = nullptr;
    int idm = 0, jdm = 0;
    bool lperiod = false;
    std::vector<float> plat_min, plat_max;  // per row j = 1..jdm
    float plat_minall = 0, plat_maxall = 0;
    int ip = 0, jp = 0;
};
Locator loc;

}  // namespace

void lonlat2xy(const float* plon, const float* plat, int idm, int jdm, float xp, float yp, float& x, float& y) {
    const rt::View2<const float> lon(plon, idm, jdm), lat(plat, idm, jdm);
    auto dist = [&](int i, int j) { return std::fabs(lat(i, j) - yp) + londist(lon(i, j), xp); };

    if (loc.lfirst || plon != loc.plon || plat != loc.plat || idm != loc.idm || jdm != loc.jdm) {
        loc.lfirst = false;
        loc.plon = plon;
        loc.plat = plat;
        loc.idm = idm;
        loc.jdm = jdm;
        loc.lperiod = grid_periodic(plon, idm, jdm);
        loc.plat_min.assign(std::size_t(jdm), 0.0f);
        loc.plat_max.assign(std::size_t(jdm), 0.0f);
        for (int j = 1; j <= jdm; ++j) {
            float a = lat(1, j), b = a;
            for (int i = 2; i <= idm; ++i) {
                a = std::min(a, lat(i, j));
                b = std::max(b, lat(i, j));
            }
            loc.plat_min[j - 1] = a;
            loc.plat_max[j - 1] = b;
        }
        loc.plat_minall = *std::min_element(loc.plat_min.begin(), loc.plat_min.end());
        loc.plat_maxall = *std::max_element(loc.plat_max.begin(), loc.plat_max.end());
        loc.ip = idm / 2;
        loc.jp = jdm / 2;
    }

    x = 0.0f;
    y = 0.0f;
    if (!(yp <= loc.plat_maxall && yp >= loc.plat_minall)) return;

    // Nearest grid point: the previous answer, its column, its row, then
    // every row whose latitude range can hold a closer point.
    int ip = loc.ip, jp = loc.jp;
    float d = dist(ip, jp);
    auto row_passes = [&](int j) {
        return !(loc.plat_min[j - 1] - d > yp || yp > loc.plat_max[j - 1] + d);
    };
    // A candidate at most as far as the best so far replaces it.
    auto consider = [&](int i, int j) {
        const float dd = dist(i, j);
        if (dd <= d) d = dd, ip = i, jp = j;
    };
    const int icol = ip;
    for (int j = 1; j <= jdm; ++j)
        if (row_passes(j)) consider(icol, j);
    const int jrow = jp;
    for (int i = 1; i <= idm; ++i) consider(i, jrow);
    for (int j = 1; j <= jdm; ++j) {
        if (!row_passes(j)) continue;
        if (d == 0.0f) break;
        for (int i = 1; i <= idm; ++i) consider(i, j);
    }
    loc.ip = ip;
    loc.jp = jp;

    // At the edge of the grid: a target farther from the point than one
    // diagonal spacing is off the grid. Otherwise the neighbourhood centre
    // moves inward, so that the 3 by 3 neighbourhood lies on the grid.
    if (ip == 1 || ip == idm || jp == 1 || jp == jdm) {
        int in, jn;
        if (ip == 1) {
            in = 2;
            jn = jp == 1 ? 2 : jp - 1;
        } else if (ip == idm) {
            in = idm - 1;
            jn = jp == 1 ? 2 : jp - 1;
        } else if (jp == 1) {
            in = ip - 1;
            jn = 2;
        } else {
            in = ip - 1;
            jn = jdm - 1;
        }
        const float spacing =
            std::fabs(lat(in, jn) - lat(ip, jp)) + londist(lon(in, jn), lon(ip, jp));
        if (spacing < d) return;
        if (ip == 1)
            ip = 2;
        else if (ip == idm && !loc.lperiod)
            ip = idm - 1;
        if (jp == 1)
            jp = 2;
        else if (jp == jdm)
            jp = jdm - 1;
    }

    // Neighbourhood relative to the target.
    for (int ii = 0; ii <= 2; ++ii) {
        int i = ip + ii - 1;
        if (loc.lperiod) {
            if (i == 0) i = idm;
            if (i == idm + 1) i = 1;
        }
        for (int jj = 0; jj <= 2; ++jj) {
            const int j = jp + jj - 1;
            float a = std::fmod(lon(i, j) - xp, 360.0f);
            if (a < -180.0f)
                a += 360.0f;
            else if (a > 180.0f)
                a -= 360.0f;
            zaecnb.a[ii][jj] = a;
            zaecnb.b[ii][jj] = lat(i, j) - yp;
        }
    }

    double x2[2] = {1.0, 1.0};
    double w[6];
    double err = 0, step = 0;
    int its = 0;
    cg(x2, err, its, step, 0.001, 10, 2, 2, ztecnf, ztecng, ztecnb, ztecnp, w);
    if (its < 0 || !(x2[0] >= -1.0 && x2[0] <= 3.0 && x2[1] >= -1.0 && x2[1] <= 3.0)) {
        x2[0] = 1.0;
        x2[1] = 1.0;
    }
    x = static_cast<float>(ip + x2[0] - 1.0);
    y = static_cast<float>(jp + x2[1] - 1.0);
}

namespace {

// Misfit of the bilinear form of the neighbourhood at fraction (s, t) of
// cell (ci, cj).
double misfit(int ci, int cj, double s, double t) {
    const Zaecnb& z = zaecnb;
    const double A = (1 - s) * (1 - t) * z.a[ci][cj] + (1 - s) * t * z.a[ci][cj + 1] + s * (1 - t) * z.a[ci + 1][cj] +
                     s * t * z.a[ci + 1][cj + 1];
    const double B = (1 - s) * (1 - t) * z.b[ci][cj] + (1 - s) * t * z.b[ci][cj + 1] + s * (1 - t) * z.b[ci + 1][cj] +
                     s * t * z.b[ci + 1][cj + 1];
    return std::sqrt(A * A + B * B);
}

}  // namespace

void ztecnb(double& f, double* g, const double* x) {
    const int ci = x[0] >= 1.0 ? 1 : 0;
    const int cj = x[1] >= 1.0 ? 1 : 0;
    const double s = x[0] - ci, t = x[1] - cj;
    f = misfit(ci, cj, s, t);
    g[0] = (misfit(ci, cj, s + 0.01, t) - misfit(ci, cj, s - 0.01, t)) / 0.02;
    g[1] = (misfit(ci, cj, s, t + 0.01) - misfit(ci, cj, s, t - 0.01)) / 0.02;
}

double ztecnf(const double* x) {
    double f, g[2];
    ztecnb(f, g, x);
    return f;
}

void ztecng(double* g, const double* x) {
    double f;
    ztecnb(f, g, x);
}

void ztecnp(double* y, const double* z) {
    y[0] = z[0];
    y[1] = z[1];
}

// ---------------------------------------------------------------------------
// The minimiser.

namespace {

struct Line {
    const double* x;
    const double* d;
    double* xt;  // trial point
    double* g;   // gradient at the trial point
    int n;
    CgValue value;
    CgGradient gradient;
    CgBoth both;

    void trial(double a) const {
        for (int i = 0; i < n; ++i) xt[i] = x[i] + a * d[i];
    }
    double slope() const {
        double s = 0;
        for (int i = 0; i < n; ++i) s += g[i] * d[i];
        return s;
    }
};

// Value and directional derivative at x + a*d.
void fvd(double a, double& f, double& df, const Line& L) {
    L.trial(a);
    L.both(f, L.g, L.xt);
    df = L.slope();
}

// Minimiser of the cubic through (a, fa) and (b, fb) with slopes da, db;
// NaN when the cubic has no minimum.
double cub(double a, double fa, double da, double b, double fb, double db) {
    const double d1 = da + db - 3.0 * (fa - fb) / (a - b);
    const double disc = d1 * d1 - da * db;
    if (!(disc >= 0.0)) return std::nan("");
    const double d2 = std::copysign(std::sqrt(disc), b - a);
    const double den = db - da + 2.0 * d2;
    if (den == 0.0) return std::nan("");
    return b - (b - a) * (db + d2 - d1) / den;
}

// Line search from fs, ds along L.d starting with trial step t0. On success
// returns true with the accepted step in t. A value at most tt is accepted
// at once.
bool line_search(const Line& L, double fs, double ds, double t0, double tt, double& t) {
    double dmax = 0, xmax = 1;
    for (int i = 0; i < L.n; ++i) {
        dmax = std::max(dmax, std::fabs(L.d[i]));
        xmax = std::max(xmax, std::fabs(L.x[i]));
    }
    auto sufficient = [&](double s, double f) { return f - fs < 0.1 * s * ds; };
    double lo, flo, dlo;  // best step with sufficient decrease
    double hi = 0, fhi = 0, dhi = 0;  // the other end of the bracket
    bool have_hi = false;
    // Nearest steps tried below and above lo.
    double below = 0.0, fbelow = fs, dbelow = ds;
    double above = 0, fabove = 0, dabove = 0;
    bool have_above = false;

    double s = t0, f, df;
    fvd(s, f, df, L);
    if (f <= tt) {
        t = s;
        return true;
    }
    if (!sufficient(s, f)) {
        // Too long: the minimum of the quadratic through fs, ds and f(s),
        // at least 0.01*s, then shrink by 0.2 until the decrease suffices.
        above = s, fabove = f, dabove = df, have_above = true;
        const double den = f - fs - ds * s;
        const double q = den > 0.0 ? -0.5 * ds * s * s / den : 0.01 * s;
        s = std::max(q, 0.01 * s);
        fvd(s, f, df, L);
        for (int k = 0; !sufficient(s, f) && f > tt; ++k) {
            // A step that no longer moves the point is no step.
            if (k >= 25 || s * dmax <= 1e-14 * xmax) return false;
            above = s, fabove = f, dabove = df;
            s = 0.2 * s;
            fvd(s, f, df, L);
            }
        lo = s, flo = f, dlo = df;
    } else {
        // Grow by 5 while the decrease stays beyond 90 % of the linear
        // prediction and the value keeps falling.
        lo = s, flo = f, dlo = df;
        for (int k = 0; flo - fs < 0.9 * lo * ds && dlo < 0.0 && flo > tt; ++k) {
            if (k >= 25) return false;
            s = 5.0 * lo;
            fvd(s, f, df, L);
                if (!sufficient(s, f) || f >= flo) {
                above = s, fabove = f, dabove = df, have_above = true;
                break;
            }
            below = lo, fbelow = flo, dbelow = dlo;
            lo = s, flo = f, dlo = df;
        }
    }
    // The bracket's other end lies on the downhill side of lo.
    if (dlo >= 0.0)
        hi = below, fhi = fbelow, dhi = dbelow, have_hi = true;
    else if (have_above)
        hi = above, fhi = fabove, dhi = dabove, have_hi = true;

    // Refine by cubic interpolation until the slope is at most 0.1 of the
    // initial slope (the searches are near exact, as conjugate directions
    // need). The slope comes from the caller's gradient, which may disagree
    // with the values close to a minimum (a difference quotient does);
    // after 30 refinements, or once the bracket has closed, the best step
    // found is taken, as it has the sufficient decrease.
    for (int r = 0;; ++r) {
        if (flo <= tt || std::fabs(dlo) <= -0.1 * ds || r == 30 ||
            (have_hi && std::fabs(hi - lo) <= 1e-12 * std::max(1.0, std::fabs(lo)))) {
            t = lo;
            return true;
        }
        if (!have_hi) {
            // Still going down steeply: extrapolate, at most 5 times lo.
            s = 5.0 * lo;
        } else {
            s = cub(lo, flo, dlo, hi, fhi, dhi);
            const double a = std::min(lo, hi), b = std::max(lo, hi), w = b - a;
            if (!(s > a + 0.1 * w && s < b - 0.1 * w)) s = 0.5 * (lo + hi);
        }
        fvd(s, f, df, L);
        if (!sufficient(s, f) || f >= flo) {
            hi = s, fhi = f, dhi = df, have_hi = true;
        } else {
            if (have_hi && df * (hi - lo) >= 0.0) hi = lo, fhi = flo, dhi = dlo;
            if (!have_hi && df >= 0.0) hi = lo, fhi = flo, dhi = dlo, have_hi = true;
            lo = s, flo = f, dlo = df;
        }
    }
}

}  // namespace

void cg(double* x, double& ee, int& it, double& step, double tt, int limit, int n, int m, CgValue value,
        CgGradient gradient, CgBoth both, CgPrecond precond, double* w) {
    double* d = w;          // search direction
    double* xt = w + n;     // trial point (and the preconditioned gradient)
    double* g = w + 2 * n;  // gradient
    it = 0;
    double f;
    both(f, g, x);
    ee = f;
    if (f <= tt) return;

    // The automatic first step: 0.01 of the largest component over the
    // largest gradient component, 1 when that gives nothing.
    auto auto_step = [&] {
        double xmax = 0, gmax = 0;
        for (int i = 0; i < n; ++i) {
            xmax = std::max(xmax, std::fabs(x[i]));
            gmax = std::max(gmax, std::fabs(g[i]));
        }
        const double a = gmax > 0.0 ? 0.01 * xmax / gmax : 0.0;
        return a > 0.0 && std::isfinite(a) ? a : 1.0;
    };
    if (step <= 0.0) step = auto_step();

    auto dot = [n](const double* a, const double* b) {
        double s = 0;
        for (int i = 0; i < n; ++i) s += a[i] * b[i];
        return s;
    };
    precond(xt, g);
    double gh = dot(g, xt);
    if (!(gh > 0.0)) {
        it = -1;
        return;
    }
    for (int i = 0; i < n; ++i) d[i] = -xt[i];
    double ds = -gh;
    double t0 = step;
    int since_restart = 0;

    const Line L{x, d, xt, g, n, value, gradient, both};
    std::vector<double> ytrial(static_cast<std::size_t>(n)), gy(static_cast<std::size_t>(n));
    while (it < limit) {
        ++it;
        double t = 0;
        if (!line_search(L, f, ds, t0, tt, t)) {
            // Once more along the preconditioned steepest descent, unless
            // that was the direction already.
            if (since_restart == 0) {
                it = -1;
                return;
            }
            since_restart = 0;
            precond(xt, g);
            for (int i = 0; i < n; ++i) d[i] = -xt[i];
            ds = -gh;
            t0 = auto_step();
            if (!line_search(L, f, ds, t0, tt, t)) {
                it = -1;
                return;
            }
        }
        for (int i = 0; i < n; ++i) x[i] += t * d[i];
        both(f, g, x);
        ee = f;
        step = t;
        if (f <= tt || it >= limit) return;

        precond(xt, g);
        const double gh_new = dot(g, xt);
        if (!(gh_new > 0.0)) {
            it = -1;
            return;
        }
        ++since_restart;
        if (since_restart >= m) {
            since_restart = 0;
            for (int i = 0; i < n; ++i) d[i] = -xt[i];
        } else {
            // Conjugate to the last direction with respect to the local
            // curvature: y = g(x + e*d) - g(x) along the last direction.
            const double e = 1.0e-4 * t;
            for (int i = 0; i < n; ++i) ytrial[i] = x[i] + e * d[i];
            gradient(gy.data(), ytrial.data());
            double gyd = 0, hy = 0;
            for (int i = 0; i < n; ++i) {
                const double yi = gy[i] - g[i];
                gyd += d[i] * yi;
                hy += xt[i] * yi;
            }
            const double beta = gyd > 0.0 ? hy / gyd : 0.0;
            for (int i = 0; i < n; ++i) d[i] = -xt[i] + beta * d[i];
        }
        ds = dot(g, d);
        if (!(ds < 0.0)) {
            // Not a descent direction: restart along the gradient.
            since_restart = 0;
            for (int i = 0; i < n; ++i) d[i] = -xt[i];
            ds = -gh_new;
        }
        gh = gh_new;
        t0 = 0.3 * t;
    }
}
