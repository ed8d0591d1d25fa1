#include "colors.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ncar.h"
#include "rt/env_files.h"
#include "rt/fmt.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace {

constexpr int lp = 6;
constexpr int maxindex = 255;  // a CGM colour index above 255 wraps onto 0
constexpr int palette_unit = 97;
constexpr int palette_max = 249;
constexpr int selection_entries = 2;  // the black entries of every selection
constexpr float by255 = 0.003921569f;

struct Rgb {
    float r, g, b;
};

void define(int index, float r, float g, float b) { ncar::set_colour(1, index, r, g, b); }

void table_line(std::string_view text, int first, int last) {
    rt::fmt_write(lp, "(a32,a,i5,a,i5)", {text, " entries", first, " --", last});
}

// A table given by some of its rows; the rows between are linear ramps.
struct Row {
    int j;
    float r, g, b;
};

std::vector<Rgb> ramp(int size, std::initializer_list<Row> rows, bool whole) {
    std::vector<Rgb> t(size + 1, Rgb{0, 0, 0});
    const Row* prev = nullptr;
    for (const Row& row : rows) {
        if (prev) {
            for (int j = prev->j; j <= row.j; ++j) {
                const float f = float(j - prev->j) / float(row.j - prev->j);
                Rgb c{prev->r + (row.r - prev->r) * f, prev->g + (row.g - prev->g) * f,
                      prev->b + (row.b - prev->b) * f};
                if (whole) c = Rgb{std::round(c.r), std::round(c.g), std::round(c.b)};
                t[j] = c;
            }
        }
        t[row.j] = Rgb{row.r, row.g, row.b};
        prev = &row;
    }
    return t;
}

// Tables on the 0..255 scale and the 1..30 scale, kept as those integers.
const std::vector<Rgb>& sst_table() {
    static const std::vector<Rgb> t =
        ramp(64,
             {{1, 24, 1, 30}, {5, 1, 1, 30}, {10, 1, 1, 19}, {20, 1, 21, 21}, {26, 1, 30, 30}, {33, 1, 23, 14},
              {40, 7, 19, 1}, {48, 29, 29, 1}, {58, 27, 1, 1}, {63, 13, 1, 1}, {64, 1, 1, 1}},
             true);
    return t;
}

const std::vector<Rgb>& fc100_table() {
    static const std::vector<Rgb> t = ramp(100,
                                           {{1, 1, 1, 1},
                                            {10, 0.8194f, 0.4175f, 0.9656f},
                                            {20, 0.4422f, 0, 0.99f},
                                            {26, 0, 0, 0.9286f},
                                            {33, 0.0803f, 0.4279f, 0.5393f},
                                            {40, 0.2439f, 0.7758f, 0.7758f},
                                            {50, 0.2083f, 0.9067f, 0.61f},
                                            {60, 0.1886f, 0.5369f, 0},
                                            {75, 0.915f, 0.8946f, 0},
                                            {90, 0.8392f, 0, 0},
                                            {100, 0.1f, 0, 0}},
                                           false);
    return t;
}

const std::vector<Rgb>& jet100w_table() {
    static const std::vector<Rgb> t =
        ramp(100,
             {{1, 0, 0, 102}, {10, 0, 0, 224}, {20, 0, 71, 255}, {33, 0, 204, 255}, {40, 60, 255, 255},
              {46, 255, 255, 255}, {55, 255, 255, 255}, {60, 255, 255, 90}, {64, 255, 244, 0},
              {75, 255, 132, 0}, {90, 214, 0, 0}, {100, 82, 0, 0}},
             true);
    return t;
}

const std::vector<Rgb>& ncl100wr_table() {
    static const std::vector<Rgb> t =
        ramp(100,
             {{1, 255, 255, 255}, {2, 234, 224, 240}, {3, 224, 210, 234}, {10, 156, 105, 185}, {20, 71, 0, 158},
              {33, 0, 0, 255}, {40, 3, 74, 156}, {50, 8, 179, 15}, {60, 153, 224, 5}, {75, 255, 210, 0},
              {90, 255, 97, 0}, {100, 255, 0, 0}},
             true);
    return t;
}

const std::vector<Rgb>& ncl100wwr_table() {
    static const std::vector<Rgb> t = [] {
        std::vector<Rgb> w = ramp(33,
                                  {{1, 255, 255, 255},
                                   {5, 255, 255, 255},
                                   {10, 196, 164, 213},
                                   {20, 97, 15, 142},
                                   {25, 59, 0, 173},
                                   {33, 4, 0, 248}},
                                  true);
        const std::vector<Rgb>& wr = ncl100wr_table();
        w.resize(101);
        for (int j = 34; j <= 100; ++j) w[j] = wr[j];
        return w;
    }();
    return t;
}

const std::vector<Rgb>& ncl100br_table() {
    static const std::vector<Rgb> t =
        ramp(100,
             {{1, 0, 0, 255}, {10, 0, 191, 255}, {20, 81, 255, 255}, {33, 64, 255, 106}, {40, 30, 255, 0},
              {50, 188, 255, 0}, {64, 245, 255, 0}, {75, 255, 195, 0}, {90, 255, 80, 0}, {100, 255, 0, 0}},
             true);
    return t;
}

// The 20-colour tables, fractions.
constexpr float jet20_t[20][3] = {
    {0, 0, 0.6f},   {0, 0, 0.8f},   {0, 0, 1},       {0, 0.2f, 1},    {0, 0.4f, 1},
    {0, 0.6f, 1},   {0, 0.8f, 1},   {0, 1, 1},       {0.2f, 1, 0.8f}, {0.4f, 1, 0.6f},
    {0.6f, 1, 0.4f}, {0.8f, 1, 0.2f}, {1, 1, 0},      {1, 0.8f, 0},    {1, 0.6f, 0},
    {1, 0.4f, 0},   {1, 0.2f, 0},   {1, 0, 0},       {0.6f, 0, 0},    {0.4f, 0, 0}};
constexpr float jet20w_t[20][3] = {
    {0, 0, 0.6f}, {0, 0, 0.8f}, {0, 0, 1},    {0, 0.2f, 1},    {0, 0.4f, 1}, {0, 0.6f, 1}, {0, 0.8f, 1},
    {0, 1, 1},    {0.6f, 1, 1}, {1, 1, 1},    {1, 1, 1},       {1, 1, 0.6f}, {1, 1, 0},    {1, 0.8f, 0},
    {1, 0.6f, 0}, {1, 0.4f, 0}, {1, 0.2f, 0}, {1, 0, 0},       {0.6f, 0, 0}, {0.4f, 0, 0}};
constexpr float jet20ww_t[20][3] = {
    {0, 0, 0.6f}, {0, 0, 0.8f}, {0, 0, 1},    {0, 0.4f, 1}, {0, 0.6f, 1}, {0, 0.8f, 1}, {0, 1, 1},
    {0.6f, 1, 1}, {1, 1, 1},    {1, 1, 1},    {1, 1, 1},    {1, 1, 1},    {1, 1, 0.6f}, {1, 1, 0},
    {1, 0.8f, 0}, {1, 0.6f, 0}, {1, 0.4f, 0}, {1, 0.2f, 0}, {0.6f, 0, 0}, {0.4f, 0, 0}};
constexpr float hot20_t[20][3] = {
    {0.14f, 0, 0}, {0.29f, 0, 0}, {0.43f, 0, 0},    {0.57f, 0, 0},    {0.71f, 0, 0},
    {0.85f, 0, 0}, {1, 0, 0},     {1, 0.14f, 0},    {1, 0.29f, 0},    {1, 0.43f, 0},
    {1, 0.57f, 0}, {1, 0.71f, 0}, {1, 0.85f, 0},    {1, 1, 0},        {1, 1, 0.14f},
    {1, 1, 0.29f}, {1, 1, 0.43f}, {1, 1, 0.57f},    {1, 1, 0.71f},    {1, 1, 1}};
constexpr float fc20_t[20][3] = {
    {0, 0.38f, 0.5f},     {0, 0.5f, 0.63f},     {0, 0.63f, 0.75f},    {0, 0.75f, 0.88f},
    {0, 0.88f, 1},        {0, 1, 1},            {0.2f, 0.99f, 0.99f}, {0.4f, 0.99f, 0.99f},
    {0.6f, 0.99f, 0.99f}, {0.8f, 0.99f, 0.99f}, {0.99f, 0.99f, 0},    {0.99f, 0.88f, 0},
    {0.99f, 0.75f, 0},    {0.99f, 0.63f, 0},    {0.99f, 0.5f, 0},     {0.99f, 0.38f, 0},
    {0.99f, 0.25f, 0},    {0.99f, 0.13f, 0},    {0.75f, 0, 0},        {0.5f, 0, 0}};

// The common pattern of the palette routines: an existing palette is only
// logged; a new one takes the next size indices, is logged and defined
// colour by colour (colour(j) for j = 1..size).
template <class F>
void palette(int& nbase, int* ibase, std::string_view name, int size, F colour) {
    if (ibase[0] != 0) {
        table_line("existing " + std::string(name) + " color table:", ibase[0] + 1, ibase[1]);
        return;
    }
    ibase[0] = nbase;
    nbase += size;
    ibase[1] = nbase;
    table_line("defining " + std::string(name) + " color table:", ibase[0] + 1, ibase[1]);
    for (int j = 1; j <= size; ++j) {
        const Rgb c = colour(j);
        define(ibase[0] + j, c.r, c.g, c.b);
    }
}

template <std::size_t N>
void fixed20(int& nbase, int* ibase, std::string_view name, const float (&t)[N][3], bool reverse) {
    palette(nbase, ibase, name, int(N), [&](int j) {
        const int row = reverse ? int(N) + 1 - j : j;
        return Rgb{t[row - 1][0], t[row - 1][1], t[row - 1][2]};
    });
}

void scaled(int& nbase, int* ibase, std::string_view name, const std::vector<Rgb>& t, float factor, bool reverse) {
    const int size = int(t.size()) - 1;
    palette(nbase, ibase, name, size, [&](int j) {
        const Rgb& c = t[reverse ? size + 1 - j : j];
        return Rgb{c.r * factor, c.g * factor, c.b * factor};
    });
}

// The file named by PALETTE, "" when it is unset or blank.
std::string palette_file() { return rt::env_file("PALETTE"); }

// What the palette file gives: its colours on the 0..255 scale, and the
// fault that keeps palette 20 from being drawn ("" when none). The file
// matters only to a run that selects palette 20: a fault stops the run
// there (palette_file_check, palette_in), not where the file is counted.
struct PaletteFile {
    std::vector<Rgb> colours;
    std::string fault;
    std::string stop_text;  // a file that cannot be opened: why
};

// Reads the colours of the palette file: three numbers a line, at most 249
// colours. A line that does not read as three finite numbers (a directory,
// "x y z", "nan", "1e40") is the file's fault; it still counts as a colour,
// so that the size counted is the same whatever the lines hold.
PaletteFile read_palette_file(const std::string& name) {
    PaletteFile out;
    if (!rt::text_open(palette_unit, name, rt::TextMode::read)) {
        out.stop_text = rt::open_failure(name, errno);
        out.fault = "can't open palette file " + name;
        return out;
    }
    std::string line;
    int number = 0;
    while (int(out.colours.size()) < palette_max && rt::text_read(palette_unit, line)) {
        ++number;
        // An empty or blank line holds no colour: the free-format read passes over it.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        float r = 0, g = 0, b = 0;
        if ((rt::free_parse(line, {&r, &g, &b}) != rt::FreeStatus::ok || !std::isfinite(r) || !std::isfinite(g) ||
             !std::isfinite(b)) &&
            out.fault.empty())
            out.fault = "palette file " + name + " line " + std::to_string(number) +
                        ": cannot read three colour values from \"" + line + "\"";
        out.colours.push_back(Rgb{r, g, b});
    }
    rt::text_close(palette_unit);
    return out;
}

// The palette file named, read at its first use and kept for the run: the
// size, the check and the colour table all take it from the one read, so
// that a pipe or a FIFO gives the pictures a plain file gives.
const PaletteFile& palette_colours(const std::string& name) {
    static std::string kept_name;
    static PaletteFile kept;
    static bool read = false;
    if (!read || kept_name != name) {
        kept = read_palette_file(name);
        kept_name = name;
        read = true;
    }
    return kept;
}

// The palette file as palette 20 takes it: a fault stops the run.
const PaletteFile& palette_selected(const std::string& name) {
    const PaletteFile& file = palette_colours(name);
    if (!file.fault.empty()) rt::io_error(file.fault, file.stop_text);
    return file;
}

// The number of indices a selection of palette ipalet adds between its two
// black entries (0 when it exists); -1 for an unknown palette.
int new_size(int ipalet, int gray) {
    if (ipalet < 0 || ipalet > 20) return -1;
    const int col = ipalet == 0 ? 99 : ipalet;
    if (colopt.ibase(1, col) != 0) return 0;
    switch (ipalet) {
        case 0: return cellplot_build ? 0 : 6;
        case 1: return gray == 0 ? 2 : (gray == 1 ? 1 : 3);
        case 2: case 4: return 64;
        case 7: case 8: case 9: case 15: case 16: case 19: return 20;
        case 20: {
            const std::string name = palette_file();
            return name.empty() ? 0 : int(palette_selected(name).colours.size());
        }
        default: return 100;
    }
}

// The palettes the table holds, in their order there: " beside palette P
// of N colours" for each ("" when it holds none).
std::string palettes_held() {
    std::vector<std::pair<int, int>> held;  // first index, palette
    for (int p = 0; p <= 20; ++p) {
        const int col = p == 0 ? 99 : p;
        if (colopt.ibase(1, col) != 0) held.push_back({colopt.ibase(1, col), p});
    }
    std::sort(held.begin(), held.end());
    std::string text;
    for (const auto& [first, p] : held) {
        const int col = p == 0 ? 99 : p;
        text += (text.empty() ? " beside palette " : ", palette ") + std::to_string(p) + " of " +
                std::to_string(colopt.ibase(2, col) - first) + " colours";
    }
    return text;
}

}  // namespace

void colors(int gray, int ipalet, bool section_room) {
    int& nbase = colopt.nbase;
    if (nbase == 0) {
        define(0, 1, 1, 1);
        define(1, 0, 0, 0);
        table_line("defining earth color table:", 2, 3);
        if (gray == 0) {
            define(2, 1.0f, 0.9f, 0.7f);
            define(3, 0.75f, 0.625f, 0.5f);
        } else {
            define(2, 0.6f, 0.6f, 0.6f);
            define(3, 0.4f, 0.4f, 0.4f);
        }
        define(4, 0.8f, 0.8f, 0.8f);
        nbase = 4;
    }

    // The selection takes its colours and two black entries. With the
    // section palette still to come, room is kept for the least that its
    // selection takes: its two black entries (a palette the table holds
    // already adds no colour). A section palette that does not fit stops
    // the run where it is selected, naming the palettes beside it.
    const int size = new_size(ipalet, gray);
    const int kept = section_room ? selection_entries : 0;
    if (size >= 0 && nbase + size + selection_entries + kept > maxindex) {
        const int room = std::max(0, maxindex - nbase - selection_entries - kept);
        rt::fmt_stop(lp, "(a,i0,a,i0,a,i0,a)",
                     {"error in color - color table full: palette ", ipalet, " has ", size, " colours, room for ",
                      room, section_room ? std::string(" beside the section palette") : palettes_held()},
                     "(colors)");
    }

    nbase += 1;
    define(nbase, 0, 0, 0);

    int* col = ipalet >= 1 && ipalet <= 20 ? colopt.ibase.ptr(1, ipalet) : colopt.ibase.ptr(1, 99);
    switch (ipalet) {
        case 0:
            if (!cellplot_build) rgbcmy(nbase, col);
            break;
        case 1:
            if (gray == 0)
                pastel(nbase, col);
            else
                gray1(nbase, col, gray);
            break;
        case 2: sstpal(nbase, col); break;
        case 3: gaudy(nbase, col); break;
        case 4: twoton(nbase, col); break;
        case 5: fc100(nbase, col); break;
        case 6: ifc100(nbase, col); break;
        case 7: jet20(nbase, col); break;
        case 8: jet20w(nbase, col); break;
        case 9: jet20ww(nbase, col); break;
        case 10: jet100w(nbase, col); break;
        case 11: ncl100wr(nbase, col); break;
        case 12: ncl100rw(nbase, col); break;
        case 13: ncl100wwr(nbase, col); break;
        case 14: ncl100rww(nbase, col); break;
        case 15: hot20(nbase, col); break;
        case 16: hot20i(nbase, col); break;
        case 17: ncl100br(nbase, col); break;
        case 18: ncl100rb(nbase, col); break;
        case 19: fc20(nbase, col); break;
        case 20: palette_in(nbase, col); break;
        default:
            // A number too wide for the three columns is written in full.
            rt::fmt_stop(lp, ipalet >= -99 && ipalet <= 999 ? "(a,i3)" : "(a,i0)",
                         {"error in color - unknown ipalet = ", ipalet});
    }

    nbase += 1;
    define(nbase, 0, 0, 0);
    ncar::set_fill_style(1);
}

void rgbcmy(int& nbase, int* ibase) {
    static const float t[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
    fixed20(nbase, ibase, "rgbcmy", t, false);
}

void pastel(int& nbase, int* ibase) {
    static const float t[2][3] = {{0.8f, 1.0f, 0.9f}, {0.8f, 0.7f, 0.5f}};
    fixed20(nbase, ibase, "pastel", t, false);
}

void gray1(int& nbase, int* ibase, int gray) {
    if (ibase[0] != 0) {
        table_line("existing gray color table:", ibase[0] + 1, ibase[1]);
        return;
    }
    ibase[0] = nbase;
    nbase += gray == 1 ? 1 : 3;
    ibase[1] = nbase;
    table_line("defining gray color table:", ibase[0] + 1, ibase[1]);
    define(ibase[0] + 1, 0.8f, 0.8f, 0.8f);
}

void sstpal(int& nbase, int* ibase) { scaled(nbase, ibase, "sst", sst_table(), 1.0f / 32.0f, false); }

void gaudy(int& nbase, int* ibase) {
    static const float red[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    static const float grn[8] = {0, 1, 0, 1, 0, 1, 0, 1};
    static const float blu[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    const float expo = 1.0f;
    palette(nbase, ibase, "gaudy", 100, [&](int i) {
        const float x = 1.0f + 7.0f * float(i - 1) / 99.0f;
        const int c = std::min(7, static_cast<int>(x));
        const float t = x - float(c);
        const float w = t < 0.5f ? 0.5f * std::pow(2.0f * t, expo) : 1.0f - 0.5f * std::pow(2.0f * (1.0f - t), expo);
        return Rgb{red[c - 1] * (1.0f - w) + red[c] * w, grn[c - 1] * (1.0f - w) + grn[c] * w,
                   blu[c - 1] * (1.0f - w) + blu[c] * w};
    });
}

void twoton(int& nbase, int* ibase) {
    palette(nbase, ibase, "2-tone", 64, [](int j) {
        // x = -31..0 for colours 1..32, 0 again for 33, 1..31 for 34..64.
        const int x = j <= 32 ? j - 32 : j - 33;
        const float f = 1.0f - std::fabs(float(x)) / 31.0f;
        return x <= 0 ? Rgb{f, f, 1} : Rgb{1, f, f};
    });
}

void fc100(int& nbase, int* ibase) { scaled(nbase, ibase, "fc100", fc100_table(), 1.0f, false); }
void ifc100(int& nbase, int* ibase) { scaled(nbase, ibase, "ifc100", fc100_table(), 1.0f, true); }
void jet20(int& nbase, int* ibase) { fixed20(nbase, ibase, "jet20", jet20_t, false); }
void jet20w(int& nbase, int* ibase) { fixed20(nbase, ibase, "jet20w", jet20w_t, false); }
void jet20ww(int& nbase, int* ibase) { fixed20(nbase, ibase, "jet20ww", jet20ww_t, false); }
void jet100w(int& nbase, int* ibase) { scaled(nbase, ibase, "jet100", jet100w_table(), by255, false); }
void ncl100wr(int& nbase, int* ibase) { scaled(nbase, ibase, "ncl100wr", ncl100wr_table(), by255, false); }
void ncl100rw(int& nbase, int* ibase) { scaled(nbase, ibase, "ncl100rw", ncl100wr_table(), by255, true); }
void ncl100wwr(int& nbase, int* ibase) { scaled(nbase, ibase, "ncl100wwr", ncl100wwr_table(), by255, false); }
void ncl100rww(int& nbase, int* ibase) { scaled(nbase, ibase, "ncl100rww", ncl100wwr_table(), by255, true); }
void hot20(int& nbase, int* ibase) { fixed20(nbase, ibase, "hot20", hot20_t, false); }
void hot20i(int& nbase, int* ibase) { fixed20(nbase, ibase, "hot20i", hot20_t, true); }
void ncl100br(int& nbase, int* ibase) { scaled(nbase, ibase, "ncl100br", ncl100br_table(), by255, false); }
void ncl100rb(int& nbase, int* ibase) { scaled(nbase, ibase, "ncl100rb", ncl100br_table(), by255, true); }
void fc20(int& nbase, int* ibase) { fixed20(nbase, ibase, "fc20", fc20_t, false); }

void palette_in(int& nbase, int* ibase) {
    if (ibase[0] != 0) {
        table_line("existing palette_in color table:", ibase[0] + 1, ibase[1]);
        return;
    }
    ibase[0] = nbase;
    const std::string name = palette_file();
    if (name.empty()) {
        rt::fmt_stop(lp, "(a)", {"error in color (palette_in) - no input palette"});
    }
    const std::vector<Rgb>& colours = palette_selected(name).colours;
    const int n = int(colours.size());
    for (int j = 1; j <= n; ++j) {
        float v[3] = {colours[j - 1].r, colours[j - 1].g, colours[j - 1].b};
        bool clamped = false;
        for (float& x : v) {
            if (!(x >= 0.0f)) {  // below 0 or NaN
                x = 0.0f;
                clamped = true;
            } else if (x > 255.0f) {
                x = 255.0f;
                clamped = true;
            }
        }
        if (clamped)
            rt::fmt_write(lp, "(a,i4,a)",
                          {"warning - palette_in color index", ibase[0] + j, " value outside 0 to 255 clamped"});
        const float r = v[0] * by255, g = v[1] * by255, b = v[2] * by255;
        rt::fmt_write(lp, "(' color index',i4,'  <==> rgb combination',3f7.3)", {ibase[0] + j, r, g, b});
        if (j == palette_max) rt::free_write(lp, {"WARNING - maximum palette size (249) reached"});
        define(ibase[0] + j, r, g, b);
    }
    nbase = ibase[0] + n;
    ibase[1] = nbase;
    table_line("defining palette_in color table:", ibase[0] + 1, ibase[1]);
}

void palette_file_check() {
    const std::string name = palette_file();
    if (name.empty()) return;
    if (palette_selected(name).colours.empty())
        rt::free_stop(lp, {"error - palette", 20, " has no colours (PALETTE names an empty file)"});
}

void colors_no(rt::Array1<float>& cntrs, int& maxpal) {
    if (!cntrs.allocated() || cntrs.lbound(1) > -2 || cntrs.ubound(1) < 20) cntrs.alloc(rt::Bounds(-2, 99));
    maxpal = 20;
    static const float sizes[22] = {16, 16, 16, 16, 64, 100, 64, 100, 100, 20, 20,
                                    20, 100, 100, 100, 100, 100, 20, 20, 100, 100, 20};
    for (int p = -2; p <= 19; ++p) cntrs(p) = sizes[p + 2];
    const std::string name = palette_file();
    if (name.empty()) {
        cntrs(20) = 0;
        return;
    }
    cntrs(20) = float(palette_colours(name).colours.size());
    rt::free_write(lp, {"cntrs(20) = ", cntrs(20)});
}
