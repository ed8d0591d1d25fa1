// Texts as Fortran character variables hold them: a fixed length, padded
// with blanks, compared and trimmed without their blanks. Only the blank
// character counts as a blank here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

// The text as a character*len variable holds it: cut to len, blank-padded.
inline std::string fixed_length(std::string_view s, std::size_t len) {
    std::string t(s.substr(0, len));
    t.resize(len, ' ');
    return t;
}

// The text without its trailing blanks.
inline std::string_view trim_right(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

// The text without its leading blanks.
inline std::string_view trim_left(std::string_view s) {
    const std::size_t b = s.find_first_not_of(' ');
    return b == std::string_view::npos ? std::string_view() : s.substr(b);
}

// The text without its leading and trailing blanks.
inline std::string_view trim_blanks(std::string_view s) { return trim_right(trim_left(s)); }

}  // namespace rt
