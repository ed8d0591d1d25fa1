#include "bindsol.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "rt/array.h"
#include "rt/fmt.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace older {

namespace {
// The 14 header items (base and scale) as read.
char comp2[28];

float read_header(std::string_view text) {
    float x = 0.0f;
    std::string why;
    if (!rt::fmt_read("(1PE14.7)", text, {&x}, &why))
        rt::io_error("unreadable base or scale of a packed field: '" + std::string(text) + "' (" + why + ")");
    return x;
}
}  // namespace

void unpakk(float* array, int idim, int ii, int jj, const char* compac, int length) {
    // The item count is checked first: a length from another field must not
    // make the loop read past the items the caller holds.
    const std::int64_t count = (ii < 1 || jj < 1) ? 14 : 14 + std::int64_t(ii) * jj;
    if (count != length) rt::stop("unpack");

    std::memcpy(comp2, compac, sizeof comp2);
    const float base = read_header(std::string_view(comp2, 14));
    const float scal = read_header(std::string_view(comp2 + 14, 14));

    const rt::View2<float> a(array, idim, jj);
    std::int64_t l = 14;
    for (int i = 1; i <= ii; ++i) {
        for (int j = 1; j <= jj; ++j) {
            const unsigned char* item = reinterpret_cast<const unsigned char*>(compac) + 2 * l;
            ++l;
            const int n = (item[0] - 32) * 64 + (item[1] - 32);
            const float step = static_cast<float>(n) * scal;
            a(i, j) = step + base;
        }
    }
}

}  // namespace older
