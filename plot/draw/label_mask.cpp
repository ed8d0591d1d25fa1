#include "label_mask.h"

#include <algorithm>
#include <cmath>

#include "ncar.h"
#include "rt/array.h"

namespace label_mask {

namespace {

constexpr int lmap = 1000000;
rt::Array1<int> map;

// One label box in fractional frame coordinates.
struct Box {
    std::vector<float> x, y;
};
std::vector<Box> boxes;

// ARSCAM's area routine: keeps the areas inside a label box (the area
// beyond the frame's edge, which AREAS marks -1 as well, left out).
extern "C" int keep_box(float* xcs, float* ycs, int* ncs, int* iai, int* iag, int* nai) {
    ncar::Callback callback;
    if (*ncs < 3) return 0;
    const auto [x0, x1] = std::minmax_element(xcs, xcs + *ncs);
    const auto [y0, y1] = std::minmax_element(ycs, ycs + *ncs);
    if (*x0 <= 0.0f || *x1 >= 1.0f || *y0 <= 0.0f || *y1 >= 1.0f) return 0;
    for (int i = 0; i < *nai; ++i)
        if (iag[i] == 3 && iai[i] < 0) {
            boxes.push_back({std::vector<float>(xcs, xcs + *ncs), std::vector<float>(ycs, ycs + *ncs)});
            ncar::record_mark_polygon("label", *ncs, xcs, ycs);
        }
    return 0;
}

// ARDRLN's line routine: draws the pieces outside every label box.
extern "C" int draw_outside(float* xcs, float* ycs, int* ncs, int* iai, int*, int* nai) {
    ncar::Callback callback;
    for (int i = 0; i < *nai; ++i)
        if (iai[i] < 0) return 0;
    if (*ncs > 1) ncar::polyline(*ncs, xcs, ycs);
    return 0;
}

bool inside(const Box& b, float x, float y) {
    bool in = false;
    const std::size_t n = b.x.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++)
        if ((b.y[i] > y) != (b.y[j] > y) && x < (b.x[j] - b.x[i]) * (y - b.y[i]) / (b.y[j] - b.y[i]) + b.x[i])
            in = !in;
    return in;
}

// Whether the polyline (user coordinates) passes through a label box:
// its segments looked at in steps of a thousandth of the frame.
bool crosses(const std::vector<float>& xs, const std::vector<float>& ys) {
    for (std::size_t k = 1; k < xs.size(); ++k) {
        const float x0 = ncar::cufx(xs[k - 1]), y0 = ncar::cufy(ys[k - 1]);
        const float x1 = ncar::cufx(xs[k]), y1 = ncar::cufy(ys[k]);
        const int steps = 1 + static_cast<int>(1000.0f * std::max(std::abs(x1 - x0), std::abs(y1 - y0)));
        for (int s = 0; s <= steps; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(steps);
            const float x = x0 + t * (x1 - x0), y = y0 + t * (y1 - y0);
            for (const Box& b : boxes)
                if (inside(b, x, y)) return true;
        }
    }
    return false;
}

}  // namespace

void begin() {
    if (!map.allocated()) map.alloc(lmap);
    ncar::arinam(map.data(), lmap);
    boxes.clear();
}

int* label_map() {
    if (!map.allocated()) begin();
    return map.data();
}

int take_boxes() {
    boxes.clear();
    std::vector<float> xw(4096), yw(xw.size());
    int iai[2], iag[2];
    // A map without a label has no edges, which AREAS reports as an error:
    // it is recovered and means no box.
    int irold = 0, nerr = 0;
    ncar::entsr(irold, 1);
    ncar::arscam(label_map(), xw.data(), yw.data(), static_cast<int>(xw.size()), iai, iag, 2, keep_box);
    if (ncar::nerro(nerr) != 0) {
        ncar::errof();
        boxes.clear();
    }
    ncar::entsr(irold, irold);
    return static_cast<int>(boxes.size());
}

void Pen::move(float x, float y) {
    end();
    xs.assign(1, x), ys.assign(1, y);
}

void Pen::draw(float x, float y) {
    xs.push_back(x), ys.push_back(y);
}

void Pen::end() {
    if (xs.size() > 1 && !boxes.empty() && crosses(xs, ys)) {
        std::vector<float> xw(2 * xs.size() + 16), yw(xw.size());
        int iai[2], iag[2];
        ncar::flush();
        ncar::ardrln(map.data(), xs.data(), ys.data(), static_cast<int>(xs.size()), xw.data(), yw.data(),
                     static_cast<int>(xw.size()), iai, iag, 2, draw_outside);
    } else if (!xs.empty()) {
        ncar::frstpt(xs[0], ys[0]);
        for (std::size_t k = 1; k < xs.size(); ++k) ncar::vector(xs[k], ys[k]);
    }
    xs.clear(), ys.clear();
}

}  // namespace label_mask
