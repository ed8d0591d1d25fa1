// PLOTCHAR: text, and the geometry of PCLOQU's text (see ncar_plotchar.h).
#include <algorithm>
#include <cmath>

#include "ncar_plotchar.h"
#include "ncar_layer.h"
#include "ncar_record.h"

#include <ncarg/ncargC.h>

namespace ncar {

namespace {

// Labels are placed around the panels, outside the viewport of the mapping
// in force; GKS would clip them away, so text is drawn with clipping off.
struct NoClip {
    int err = 0, clsw = 0;
    float rect[4] = {0, 0, 0, 0};
    NoClip() {
        gqclip_(&err, &clsw, rect);
        if (err == 0 && clsw != 0) {
            int off = 0;
            gsclip_(&off);
        }
    }
    ~NoClip() {
        if (err == 0 && clsw != 0) gsclip_(&clsw);
    }
};

}  // namespace

void pcloqu(float x, float y, std::string_view text, float size, float angle, float centre) {
    Timed timed;
    std::string t = cstr(text);
    {
        NoClip noclip;
        c_pcloqu(x, y, t.data(), size, angle, centre);
    }
    if (recording()) add_text(x, y, text, size, angle, centre);
}

float pcloqu_cell(float size) { return std::fabs(size) * 16.0f / 1024.0f; }

float pcloqu_pitch(float size) { return 1.2f * pcloqu_cell(size) + 0.001f; }

float pcloqu_gap(float size) { return pcloqu_pitch(size) - pcloqu_cell(size); }

float pcloqu_fit(std::string_view text, float size, float width) {
    if (text.empty() || width <= 0.0f) return size;
    const float fit = width / (float(text.size()) * pcloqu_cell(1.0f));
    return std::fabs(size) <= fit ? size : std::copysign(fit, size);
}

std::pair<float, float> pcloqu_extent(float fx, std::string_view text, float size, float centre) {
    const float c = pcloqu_cell(size);
    const float x0 = fx - 0.5f * (centre + 1.0f) * float(text.size()) * c;
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {fx, fx};
    const auto last = text.find_last_not_of(' ');
    return {x0 + (float(first) + 0.1f) * c, x0 + (float(last + 1) - 0.1f) * c};
}

float centred_room(float x, float half) {
    constexpr float margin = 0.005f;
    return 2.0f * (std::min({x, 1.0f - x, half}) - margin);
}

}  // namespace ncar
