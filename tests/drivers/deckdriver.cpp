// Test driver for the parameter-deck readers: reads a deck from standard
// input through the readers in the order its command line gives, and after
// each call writes a "got" line with what the reader returned.
//
//   deckdriver r NAME FMT | r2 N1 F1 N2 F2 | r3 N1 F1 N2 F2 N3 F3
//              | i NAME | i2 N1 N2 | i3 N1 N2 N3 | l NAME  ...
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "blkin.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace {

void got(const std::string& kind, const std::string& value, int nvar = 0) {
    std::string line = "got " + kind + " " + value;
    if (nvar != 0) line += " " + std::to_string(nvar);
    rt::text_write(6, line);
}

std::string real_text(float r) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(r));
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    int k = 1;
    auto next = [&]() -> std::string_view {
        if (k >= argc) {
            std::fputs("deckdriver: missing argument\n", stderr);
            std::exit(2);
        }
        return argv[k++];
    };
    while (k < argc) {
        const std::string kind(next());
        float r = -1.0f;
        int i = -1, n = 0;
        bool l = false;
        if (kind == "r") {
            auto c = next();
            blkinr(r, c, next());
            got(kind, real_text(r));
        } else if (kind == "r2") {
            auto c1 = next(), f1 = next(), c2 = next(), f2 = next();
            blkinr2(r, n, c1, f1, c2, f2);
            got(kind, real_text(r), n);
        } else if (kind == "r3") {
            auto c1 = next(), f1 = next(), c2 = next(), f2 = next(), c3 = next(), f3 = next();
            blkinr3(r, n, c1, f1, c2, f2, c3, f3);
            got(kind, real_text(r), n);
        } else if (kind == "i") {
            blkini(i, next());
            got(kind, std::to_string(i));
        } else if (kind == "i2") {
            auto c1 = next(), c2 = next();
            blkini2(i, n, c1, c2);
            got(kind, std::to_string(i), n);
        } else if (kind == "i3") {
            auto c1 = next(), c2 = next(), c3 = next();
            blkini3(i, n, c1, c2, c3);
            got(kind, std::to_string(i), n);
        } else if (kind == "l") {
            blkinl(l, next());
            got(kind, l ? "true" : "false");
        } else {
            std::fprintf(stderr, "deckdriver: unknown reader %s\n", kind.c_str());
            return 2;
        }
    }
    rt::stop_success();
}
