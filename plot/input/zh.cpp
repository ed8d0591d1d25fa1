// Sequential-file helpers. Formatted sequential units are text units;
// unformatted units (sequential or direct access) are held here as plain
// file descriptors with their record length.
#include "zh.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/freefmt.h"
#include "rt/inputs.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace {

constexpr int maxunit = 999;

struct BinaryUnit {
    int fd = -1;
    int reclen = 0;  // bytes; 0 for sequential access
};
BinaryUnit binary[maxunit + 1];

std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// The module's messages span lines (the routine and what is wrong, the
// file, the I/O status): each line goes on the log, and the stop says them
// as one line, blanks cut.
void say(std::string& message, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        rt::text_write(6, line);
        const std::string_view text = rt::trim_blanks(line);
        if (text.empty()) continue;
        if (!message.empty()) message += ' ';
        message += text;
    }
}

[[noreturn]] void fail(const std::string& message) {
    rt::text_flush(6);
    rt::stop(message);
}

void check_unit(const char* routine, int iunit) {
    if (iunit >= 1 && iunit <= maxunit) return;
    fail(rt::fmt_message(6, "(/ /10x,a/ /)",
                         {std::string("ERROR IN ") + routine + " -  UNIT " + std::to_string(iunit) +
                          " IS OUTSIDE 1 TO 999."}));
}

// Direct access needs the unformatted form, spelt "UNFORMATTED" or
// "unformatted".
void check_direct_form(const char* routine, int iunit, std::string_view cform) {
    const std::string_view f = rt::trim_right(cform);
    if (f == "UNFORMATTED" || f == "unformatted") return;
    std::string message;
    say(message, rt::fmt_lines(std::string("(/ / 10x,'ERROR IN ") + routine +
                                   " (UNIT',i3.2,')  -' / 20x,'ONLY UNFORMATTED DIRECT ACCESS ALLOWED.' / /)",
                               {iunit}));
    fail(message);
}

void close_unit(int iunit) {
    if (binary[iunit].fd >= 0) ::close(binary[iunit].fd);
    binary[iunit] = BinaryUnit{};
    if (rt::text_is_open(iunit)) rt::text_close(iunit);
}

// Opens the unit; the I/O status (0 on success). A scratch open ignores
// the name. Status words as the I/O layer knows them: old, new, replace,
// unknown, scratch (any letter case).
int open_unit(int iunit, const std::string& name, std::string_view cform, std::string_view cstat, int irlen,
              bool scratch) {
    const std::string form = lower(rt::trim_right(cform));
    const std::string st = lower(rt::trim_right(cstat));
    if (form != "formatted" && form != "unformatted") return EINVAL;
    if (!scratch && st == "scratch") return EINVAL;  // a scratch file has no name
    if (!scratch && st != "old" && st != "new" && st != "replace" && st != "unknown") return EINVAL;
    if (!scratch && name.empty()) return ENOENT;

    struct stat sb;
    const bool exists = !scratch && ::stat(name.c_str(), &sb) == 0;
    if (st == "old" && !exists) return ENOENT;
    if (st == "new" && exists) return EEXIST;

    if (form == "formatted" && irlen == 0) {
        rt::TextMode mode = rt::TextMode::write;
        if (scratch)
            mode = rt::TextMode::scratch;
        else if (st == "old" || (st == "unknown" && exists))
            mode = rt::TextMode::read;  // an existing file is never emptied by the open
        errno = 0;
        if (binary[iunit].fd >= 0) close_unit(iunit);
        if (!rt::text_open(iunit, name, mode)) return errno != 0 ? errno : EIO;
        return 0;
    }

    int fd;
    if (scratch) {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/zhXXXXXX";
        fd = mkstemp(templ.data());
        if (fd < 0) return errno;
        unlink(templ.c_str());
    } else {
        int flags = O_RDWR | O_CLOEXEC;
        if (st == "new") flags |= O_CREAT | O_EXCL;
        if (st == "replace") flags |= O_CREAT | O_TRUNC;
        if (st == "unknown") flags |= O_CREAT;
        fd = ::open(name.c_str(), flags, 0666);
        if (fd < 0 && errno == EACCES && st == "old") fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return errno;
        if (st == "old") rt::input_opened(fd, name);
    }
    close_unit(iunit);
    binary[iunit].fd = fd;
    binary[iunit].reclen = irlen == 0 ? 0 : 4 * (irlen < 0 ? -irlen : irlen);
    return 0;
}

}  // namespace

void zhopen(int iunit, std::string_view cform, std::string_view cstat, int irlen) {
    check_unit("ZHOPEN", iunit);
    char var[16];
    std::snprintf(var, sizeof var, "FOR%03d", iunit);
    std::string cfile(rt::trim_right(rt::env_value(var, 240)));
    if (cfile.empty()) {
        char def[16];
        std::snprintf(def, sizeof def, "fort.%02d", iunit);
        cfile = def;
    }
    if (irlen != 0) check_direct_form("ZHOPEN", iunit, cform);
    // Standard output stays where it is.
    if (iunit == 6) return;
    const std::string_view st = rt::trim_right(cstat);
    const bool scratch = st == "SCRATCH" || st == "scratch";
    const int ios = open_unit(iunit, cfile, cform, cstat, irlen, scratch);
    if (ios != 0) {
        std::string message;
        say(message, rt::fmt_lines("(/ / 10x,'ERROR IN ZHOPEN -  CAN''T OPEN UNIT',i3,'.' / /)", {iunit}));
        say(message, {rt::free_line({"IOS = ", ios})});
        fail(message);
    }
}

void zhopnc(int iunit, std::string_view cfile, std::string_view cform, std::string_view cstat, int irlen) {
    check_unit("ZHOPNC", iunit);
    const std::string name(rt::trim_right(cfile));
    if (irlen != 0) check_direct_form("ZHOPNC", iunit, cform);
    int ios = EBADF;  // standard input and output are not reopened
    if (iunit != 5 && iunit != 6) ios = open_unit(iunit, name, cform, cstat, irlen, false);
    if (ios != 0) {
        std::string message;
        say(message, rt::fmt_lines("(/ / 10x,'ERROR IN ZHOPNC -  CAN''T OPEN UNIT',i3,'.' / 10x,'CFILE = ',a / /)",
                                   {iunit, name}));
        say(message, {rt::free_line({"IOS = ", ios})});
        fail(message);
    }
}

void zhflsh(int iunit) {
    // Unformatted units write straight through to their files.
    if (iunit == 6 || rt::text_is_open(iunit)) rt::text_flush(iunit);
}

void zhdate(std::string& cdate) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[64];
    // The 24-character form "Sun Dec 13 18:17:12 2026".
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tm);
    const std::string s(buf);
    cdate = s.substr(8, 2) + "-" + s.substr(4, 3) + "-" + s.substr(22, 2);
}

void zhsec(double& sec) {
    struct rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const float user = static_cast<float>(ru.ru_utime.tv_sec) + static_cast<float>(ru.ru_utime.tv_usec) * 1.0e-6f;
    const float sys = static_cast<float>(ru.ru_stime.tv_sec) + static_cast<float>(ru.ru_stime.tv_usec) * 1.0e-6f;
    sec = static_cast<double>(user + sys);
}

int len_trim(std::string_view cstr) { return static_cast<int>(rt::trim_right(cstr).size()); }
