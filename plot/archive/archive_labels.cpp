// The labels beside a map of an archive plot run, in the style's form: the
// label block (region name, interval with its units, range), or the label
// texts written each with its own format.
#include "archive_maps.h"

#include <cctype>
#include <initializer_list>
#include <string>
#include <string_view>

#include "horplt.h"
#include "records.h"
#include "region_label.h"
#include "rt/fmt.h"

namespace archive_maps {

namespace {

// A label text written with its format; where a value is too wide for its
// edit descriptor (asterisks), the text is written again with every F and I
// descriptor 8 wider and its runs of blanks made one, so that the picture
// shows the number.
std::string label_text(std::string_view cf, std::initializer_list<rt::FmtArg> args) {
    std::string text = rt::fmt_string(cf, args);
    if (text.find('*') == std::string::npos) return text;
    std::string wide;
    bool quoted = false;
    for (std::size_t n = 0; n < cf.size(); ++n) {
        const char c = cf[n];
        wide += c;
        if (c == '\'') quoted = !quoted;
        if (quoted || !(c == 'f' || c == 'F' || c == 'i' || c == 'I')) continue;
        if (n > 0 && std::isalnum(static_cast<unsigned char>(cf[n - 1])) && !std::isdigit(static_cast<unsigned char>(cf[n - 1])))
            continue;
        std::size_t e = n + 1;
        while (e < cf.size() && std::isdigit(static_cast<unsigned char>(cf[e]))) ++e;
        if (e == n + 1 || e - n - 1 > 3) continue;
        wide += std::to_string(std::stoi(std::string(cf.substr(n + 1, e - n - 1))) + 8);
        n = e - 1;
    }
    text = rt::fmt_string(wide, args);
    std::string squeezed;
    for (const char c : text)
        if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
    return squeezed;
}

}  // namespace

// Region name, interval and range texts of the label block.
void label_block(const Run& run, const MapRoad& m) {
    region_label(run.deck.region, run.xlab0, run.ylab0, run.csb, run.qq, run.xlab1, run.ylab1, m.cf1, m.cu, conrng.amn,
                 conrng.amx, run.xlab2, run.ylab2, m.cf2, run.csn);
}

// Region name, interval text and range text beside the panel, each at the
// width its format gives; a tracer map's texts lose their trailing blanks
// and its two formats go to the log. A tracer's integer format shows its
// values rounded.
void label_texts(const Run& run, const MapRoad& m) {
    auto value = [&](std::string_view cf, float x) { return m.tracer ? rt::fmt_item_value(cf, x) : rt::FmtArg(x); };
    if (m.tracer) rt::fmt_write(6, "(a)", {m.ci_text});
    const std::string ci = label_text(m.ci_text, {value(m.cf1, run.qq)});
    if (m.tracer) rt::fmt_write(6, "(a)", {m.range_text});
    const std::string range = label_text(m.range_text, {value(m.cf2, conrng.amn), value(m.cf2, conrng.amx)});
    horplt_texts({{run.xlab0, run.ylab0, run.deck.region, run.csb},
                  {run.xlab1, run.ylab1, m.tracer ? trim(ci) : std::string_view(ci), run.csn},
                  {run.xlab2, run.ylab2, m.tracer ? trim(range) : std::string_view(range), run.csn}});
}

}  // namespace archive_maps
