// The texts of the archive plot programs' core: the log flush, the error
// stop after a message, the echo format of an interval line.
#include "archive_maps.h"

#include <string>
#include <string_view>

#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/freefmt.h"
#include "rt/units.h"

namespace archive_maps {

void log_flush() { rt::text_flush(6); }

[[noreturn]] void fail(std::initializer_list<rt::FmtArg> items) { rt::free_stop(6, items); }

const char* fmt_unit(std::string& buf, const char* unit) {
    buf = std::string("(\"blkinr: \",a6,\" =\",f11.4,\"") + unit + "\")";
    return buf.c_str();
}

}  // namespace archive_maps
