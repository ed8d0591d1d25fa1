// The texts of the archive plot programs' core: the echo format of an
// interval line.
#include "archive_maps.h"

#include <string>

namespace core {

const char* fmt_unit(std::string& buf, const char* unit) {
    buf = std::string("(\"blkinr: \",a6,\" =\",f11.4,\"") + unit + "\")";
    return buf.c_str();
}

}  // namespace core
