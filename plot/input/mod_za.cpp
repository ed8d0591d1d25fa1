// Array files: the unit table, the record buffer and every transfer.
//
// Each array I/O unit n is held on connection n + 1000, a POSIX file
// descriptor read and written by record number with pread/pwrite, apart
// from the text units of the same number.
#include "mod_za.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mod_xc.h"
#include "rt/array.h"
#include "rt/chars.h"
#include "rt/fmt.h"
#include "rt/freefmt.h"
#include "rt/fortran.h"
#include "rt/inputs.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace mod_za {

int n2drec = 0;
rt::Array1<int> iarec(maxunit);  // zeros until zaiost: every open fails before it
rt::Array1<float> w;

namespace {

constexpr int conn_base = 1000;

struct Connection {
    int fd = -1;
    std::string name;  // empty for an unnamed temporary file
};
Connection conn[maxunit + 1];

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The stop for the message the routine wrote on the log (or, for a file,
// its name and why).
[[noreturn]] void fail(std::string_view message) {
    rt::text_flush(6);
    rt::stop(message);
}

// Units outside 1..999 have no slot in the table.
void check_unit(const char* routine, int iaunit) {
    if (iaunit >= 1 && iaunit <= maxunit) return;
    fail(rt::fmt_message(6, "(/ /10x,a/ /)",
                         {std::string("error in ") + routine + " -  array I/O unit " + std::to_string(iaunit) +
                          " is outside 1 to 999."}));
}

void check_open(const char* routine, int iaunit) {
    check_unit(routine, iaunit);
    if (iarec(iaunit) >= 0) return;
    fail(rt::fmt_message(6, "(/ /10x,'error in ',a,' -  array I/O unit ',i3,' is not marked as open.'/ /)",
                         {routine, iaunit}));
}

void check_free(const char* routine, int iaunit) {
    check_unit(routine, iaunit);
    if (iarec(iaunit) == -1) return;
    fail(rt::fmt_message(6, "(/ /10x,'error in ',a,' -  array I/O unit ',i3,' is not marked as available.'/ /)",
                         {routine, iaunit}));
}

// Opens connection iaunit + 1000 on the file (scratch: an unnamed
// temporary file, name ignored) with the status and access that cstat
// gives; the I/O status (0 on success).
int open_connection(int iaunit, const std::string& name, std::string_view cstat, bool scratch_ok) {
    const std::string_view st = rt::trim_right(cstat);
    int access = O_RDWR;
    if (st == "old" || st == "OLD")
        access = O_RDONLY;
    else if (st == "new" || st == "NEW")
        access = O_WRONLY;

    int fd = -1;
    if (iequals(st, "scratch")) {
        if (!scratch_ok) return EINVAL;  // a scratch file has no name
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/zaioXXXXXX";
        fd = mkostemp(templ.data(), O_CLOEXEC);
        if (fd < 0) return errno;
        unlink(templ.c_str());
        conn[iaunit].fd = fd;
        conn[iaunit].name.clear();
        return 0;
    }
    // The status words of a Fortran open, in any letter case.
    int flags = access | O_CLOEXEC;
    if (iequals(st, "new"))
        flags |= O_CREAT | O_EXCL;
    else if (iequals(st, "replace"))
        flags |= O_CREAT | O_TRUNC;
    else if (iequals(st, "unknown"))
        flags |= O_CREAT;
    else if (!iequals(st, "old"))
        return EINVAL;
    if (name.empty()) return ENOENT;
    // A FIFO opened to read waits for a writer: opened without waiting, it
    // is refused at its first record, as a pipe is.
    const bool old = iequals(st, "old");
    fd = ::open(name.c_str(), flags | (old ? O_NONBLOCK : 0), 0666);
    if (fd < 0) return errno;
    if (old && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    struct stat sb;
    if (fstat(fd, &sb) == 0 && S_ISDIR(sb.st_mode)) {
        ::close(fd);
        return EISDIR;
    }
    if (old) rt::input_opened(fd, name);
    conn[iaunit].fd = fd;
    conn[iaunit].name = name;
    return 0;
}

int connection_fd(int iunit) {
    const int u = iunit - conn_base;
    if (u < 1 || u > maxunit) return -1;
    return conn[u].fd;
}

std::int64_t record_offset(int irec, int n) { return (std::int64_t(irec) - 1) * 4 * n; }

// The range of an unmasked record: minimum and maximum of the values not
// equal to 2^100, as the sequential loop
//     if (v != 2^100) { hmin = v < hmin ? v : hmin; hmax = v > hmax ? v : hmax; }
// from hmin = 2^100, hmax = -2^100 gives them. Branch-free in vector lanes:
// hmin may take 2^100 in, as it starts there; hmax sees 2^100 as -2^100,
// its start. Lanes can only disagree with the sequential loop on the sign
// of a zero extreme (-0 and +0 compare equal), which the sequential loop
// takes from the first zero of the record: that case is settled by a scan.
typedef float v4 __attribute__((vector_size(16)));
typedef float v8 __attribute__((vector_size(32)));

void scalar_range(const float* s, std::int64_t i, std::int64_t n, float& mn, float& mx) {
    const float sp = rt::spval;
    for (; i < n; ++i) {
        const float v = s[i];
        if (v != sp) {
            mn = v < mn ? v : mn;
            mx = v > mx ? v : mx;
        }
    }
}

inline void lane4(const float* s, v4& mn, v4& mx, v4 vsp, v4 vnsp) {
    v4 a;
    std::memcpy(&a, s, sizeof a);
    mn = a < mn ? a : mn;
    const v4 ax = a == vsp ? vnsp : a;
    mx = ax > mx ? ax : mx;
}

// 16 values per step in four independent accumulators.
void range_sse(const float* s, std::int64_t n, float& hmin, float& hmax) {
    const float sp = rt::spval;
    const v4 vsp = {sp, sp, sp, sp};
    const v4 vnsp = -vsp;
    v4 mn0 = vsp, mn1 = vsp, mn2 = vsp, mn3 = vsp;
    v4 mx0 = vnsp, mx1 = vnsp, mx2 = vnsp, mx3 = vnsp;
    std::int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        lane4(s + i, mn0, mx0, vsp, vnsp);
        lane4(s + i + 4, mn1, mx1, vsp, vnsp);
        lane4(s + i + 8, mn2, mx2, vsp, vnsp);
        lane4(s + i + 12, mn3, mx3, vsp, vnsp);
    }
    mn0 = mn1 < mn0 ? mn1 : mn0;
    mn2 = mn3 < mn2 ? mn3 : mn2;
    mn0 = mn2 < mn0 ? mn2 : mn0;
    mx0 = mx1 > mx0 ? mx1 : mx0;
    mx2 = mx3 > mx2 ? mx3 : mx2;
    mx0 = mx2 > mx0 ? mx2 : mx0;
    float mn = sp, mx = -sp;
    for (int k = 0; k < 4; ++k) {
        mn = mn0[k] < mn ? mn0[k] : mn;
        mx = mx0[k] > mx ? mx0[k] : mx;
    }
    scalar_range(s, i, n, mn, mx);
    hmin = mn;
    hmax = mx;
}

// The same with 32-byte lanes, on processors that have AVX2: 32 values
// per step in four independent accumulators.
__attribute__((target("avx2"))) inline void lane8(const float* s, v8& mn, v8& mx, v8 vsp, v8 vnsp) {
    v8 a;
    std::memcpy(&a, s, sizeof a);
    mn = a < mn ? a : mn;
    const v8 ax = a == vsp ? vnsp : a;
    mx = ax > mx ? ax : mx;
}

__attribute__((target("avx2"))) void range_avx2(const float* s, std::int64_t n, float& hmin, float& hmax) {
    const float sp = rt::spval;
    const v8 vsp = {sp, sp, sp, sp, sp, sp, sp, sp};
    const v8 vnsp = -vsp;
    v8 mn0 = vsp, mn1 = vsp, mn2 = vsp, mn3 = vsp;
    v8 mx0 = vnsp, mx1 = vnsp, mx2 = vnsp, mx3 = vnsp;
    std::int64_t i = 0;
    for (; i + 32 <= n; i += 32) {
        lane8(s + i, mn0, mx0, vsp, vnsp);
        lane8(s + i + 8, mn1, mx1, vsp, vnsp);
        lane8(s + i + 16, mn2, mx2, vsp, vnsp);
        lane8(s + i + 24, mn3, mx3, vsp, vnsp);
    }
    mn0 = mn1 < mn0 ? mn1 : mn0;
    mn2 = mn3 < mn2 ? mn3 : mn2;
    mn0 = mn2 < mn0 ? mn2 : mn0;
    mx0 = mx1 > mx0 ? mx1 : mx0;
    mx2 = mx3 > mx2 ? mx3 : mx2;
    mx0 = mx2 > mx0 ? mx2 : mx0;
    float mn = sp, mx = -sp;
    for (int k = 0; k < 8; ++k) {
        mn = mn0[k] < mn ? mn0[k] : mn;
        mx = mx0[k] > mx ? mx0[k] : mx;
    }
    scalar_range(s, i, n, mn, mx);
    hmin = mn;
    hmax = mx;
}

bool force_sse = false;

void unmasked_range(const float* s, std::int64_t n, float& hmin, float& hmax) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && !force_sse)
        range_avx2(s, n, hmin, hmax);
    else
        range_sse(s, n, hmin, hmax);
    if (hmin == 0.0f || hmax == 0.0f) {
        std::int64_t i = 0;
        while (s[i] != 0.0f) ++i;  // a zero extreme is a value of the record
        if (hmin == 0.0f) hmin = s[i];
        if (hmax == 0.0f) hmax = s[i];
    }
}

}  // namespace

// True when every value of a[0..n-1] is a finite number: an exponent of all
// ones is an infinity or a NaN. Tested 16 values at a time.
bool all_finite(const float* a, std::int64_t n) {
    typedef std::uint32_t u4 __attribute__((vector_size(16)));
    typedef std::int32_t i4 __attribute__((vector_size(16)));
    const std::uint32_t e = 0x7f800000u;
    const u4 ve = {e, e, e, e};
    i4 bad = {0, 0, 0, 0};
    std::int64_t l = 0;
    for (; l + 16 <= n; l += 16) {
        u4 x0, x1, x2, x3;
        std::memcpy(&x0, a + l, 16);
        std::memcpy(&x1, a + l + 4, 16);
        std::memcpy(&x2, a + l + 8, 16);
        std::memcpy(&x3, a + l + 12, 16);
        bad |= ((x0 & ve) == ve) | ((x1 & ve) == ve) | ((x2 & ve) == ve) | ((x3 & ve) == ve);
    }
    bool finite = !(bad[0] | bad[1] | bad[2] | bad[3]);
    for (; l < n; ++l) finite &= std::isfinite(a[l]);
    return finite;
}

namespace {

// Why record irec of a unit could not be read, for the stop text: the
// file ends before it, the file is a pipe or FIFO (an array file is read
// by the place of its records), or the I/O error.
std::string read_failure(int irec, int iaunit, int ios) {
    const Connection& c = conn[iaunit];
    std::string text = "error - can't read record " + std::to_string(irec) + " of " +
                       (c.fd < 0 ? "array I/O unit " + std::to_string(iaunit) + " (no file)"
                                 : c.name.empty() ? std::string("a temporary file") : c.name) + ": ";
    struct stat sb;
    if (ios == -1)
        text += "the file ends before it";
    else if (c.fd >= 0 && fstat(c.fd, &sb) == 0 && (S_ISFIFO(sb.st_mode) || S_ISSOCK(sb.st_mode)))
        text += "it is a pipe or FIFO, and an array file is read by the place of its records";
    else
        text += std::strerror(ios);
    return text;
}

// The stop of a record that cannot be read (missing, cut short, or an I/O
// error): the log's message, and on standard error the file and why.
[[noreturn]] void read_failed(int irec, int iaunit, int ios) {
    rt::fmt_write(6, "(/ /10x,'error in zaiord -  can''t read record',i4,' on array I/O unit ',i3,'.'/ /)",
                  {irec, iaunit});
    rt::free_write(6, {"ios = ", ios});
    fail(read_failure(irec, iaunit, ios));
}

// Reads total bytes at off into the pieces of iov (advanced as they fill);
// 0, the I/O status, or -1 at the end of the file (a missing record or a
// truncated one).
int read_pieces(int fd, iovec* iov, int cnt, off_t off) {
    // A field read into fresh memory: its pages come in at once.
    for (int n = 0; n < cnt; ++n)
        if (iov[n].iov_len >= (std::size_t(1) << 20)) rt::prefault(iov[n].iov_base, iov[n].iov_len);
    while (cnt > 0) {
        const ssize_t got = ::preadv(fd, iov, cnt, off);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return -1;
        off += got;
        std::size_t left = static_cast<std::size_t>(got);
        while (cnt > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            ++iov;
            --cnt;
        }
        if (cnt > 0) {
            iov->iov_base = static_cast<char*>(iov->iov_base) + left;
            iov->iov_len -= left;
        }
    }
    return 0;
}

std::int64_t npoints() { return std::int64_t(mod_xc::idm) * mod_xc::jdm; }

void check_array(const char* routine, const char* what, std::int64_t have, std::int64_t need) {
    if (have >= need) return;
    fail(rt::fmt_message(6, "(/ /10x,a/ /)",
                         {std::string("error in ") + routine + " -  array " + what + " holds " +
                          std::to_string(have) + " values, fewer than idm*jdm = " + std::to_string(need) + "."}));
}

}  // namespace

void zaiost() {
    if (w.allocated()) fail(rt::fmt_message(6, "(/ /10x,a/ /)", {"error in zaiost -  called a second time."}));
    const std::int64_t n2d = (npoints() + 4095) / 4096 * 4096;
    if (mod_xc::idm < 1 || mod_xc::jdm < 1 || n2d >= (std::int64_t(1) << 29))
        fail(rt::fmt_message(6, "(/ /10x,'error in zaiost -  idm,jdm =',2i12,' give no valid record length.'/ /)",
                             {mod_xc::idm, mod_xc::jdm}));
    n2drec = static_cast<int>(n2d);
    w.alloc(n2drec);
    for (int i = 1; i <= maxunit; ++i) iarec(i) = -1;
}

void zaiopn(std::string_view cstat, int iaunit) {
    check_free("zaiopn", iaunit);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", iaunit);
    const std::string cenv = std::string("FOR") + digits + "A";
    std::string cfile(rt::trim_right(rt::env_value(cenv.c_str(), 256)));
    if (cfile.empty()) cfile = std::string("fort.") + digits + "a";
    const int ios = open_connection(iaunit, cfile, cstat, true);
    if (ios != 0) {
        rt::fmt_write(6, "(/ /10x,'error in zaiopn -  can''t open unit ',i3,', for array I/O.'/ /)", {iaunit});
        rt::free_write(6, {"ios = ", ios});
        fail(rt::open_failure(cfile, ios));
    }
    iarec(iaunit) = 0;
}

void zaiope(std::string_view cenv, std::string_view cstat, int iaunit) {
    check_free("zaiope", iaunit);
    const std::string name(rt::trim_right(cenv));
    const std::string cfile(rt::trim_right(name.empty() ? std::string() : rt::env_value(name.c_str(), 256)));
    if (cfile.empty()) {
        const std::string message =
            rt::fmt_message(6, "(/ /10x,'error in zaiope -  environment variable ',a,' not defined'/ /)", {name});
        rt::free_write(6, {"iaunit = ", iaunit});
        fail(message);
    }
    const int ios = open_connection(iaunit, cfile, cstat, false);
    if (ios != 0) {
        rt::fmt_write(6, "(/ /10x,'error in zaiope -  can''t open unit ',i3,', for array I/O.'/10x,'cfile = ',a/ /)",
                      {iaunit, cfile});
        rt::free_write(6, {"ios  = ", ios});
        rt::free_write(6, {"cenv = ", name});
        fail(rt::open_failure(cfile, ios));
    }
    iarec(iaunit) = 0;
}

void zaiopf(std::string_view cfile, std::string_view cstat, int iaunit) {
    check_free("zaiopf", iaunit);
    const std::string name(rt::trim_right(cfile));
    const int ios = open_connection(iaunit, name, cstat, false);
    if (ios != 0) {
        rt::fmt_write(6, "(/ /10x,'error in zaiopf -  can''t open unit ',i3,', for array I/O.'/10x,'cfile = ',a/ /)",
                      {iaunit, name});
        rt::free_write(6, {"ios  = ", ios});
        fail(rt::open_failure(name, ios));
    }
    iarec(iaunit) = 0;
}

void zaiopi(bool& lopen, int iaunit) {
    check_unit("zaiopi", iaunit);
    lopen = iarec(iaunit) != -1;
}

void zaiocl(int iaunit) {
    check_open("zaiocl", iaunit);
    Connection& c = conn[iaunit];
    if (c.fd >= 0 && ::close(c.fd) != 0) {
        c.fd = -1;
        rt::io_error("can't close array I/O unit " + std::to_string(iaunit) + ": " + std::strerror(errno));
    }
    c.fd = -1;
    c.name.clear();
    iarec(iaunit) = -1;
}

void zaiofl(int iaunit) {
    check_open("zaiofl", iaunit);
    Connection& c = conn[iaunit];
    // An unnamed temporary file cannot be reopened; its data is in the
    // file already, as is every record written (no user-space buffer).
    if (c.fd < 0 || c.name.empty()) return;
    ::close(c.fd);
    int fd = ::open(c.name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) fd = ::open(c.name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fd = ::open(c.name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        c.fd = -1;
        rt::io_error("can't reopen array I/O unit " + std::to_string(iaunit) + " on " + c.name + ": " +
                     std::strerror(errno));
    }
    c.fd = fd;
}

void zaiorw(int iaunit) {
    check_open("zaiorw", iaunit);
    iarec(iaunit) = 0;
}

std::int64_t zaiocn(int iaunit) {
    check_open("zaiocn", iaunit);
    struct stat sb;
    const int fd = conn[iaunit].fd;
    if (fd < 0 || n2drec <= 0 || fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) return -1;
    return static_cast<std::int64_t>(sb.st_size) / (std::int64_t(4) * n2drec);
}

void zaiosk(int iaunit) {
    check_open("zaiosk", iaunit);
    iarec(iaunit) = iarec(iaunit) + 1;
}

void zaiordd(float* a, int n, int iunit, int irec, int& ios) {
    ios = 0;
    if (n <= 0) return;
    const int fd = connection_fd(iunit);
    if (fd < 0) {
        ios = EBADF;
        return;
    }
    if (irec < 1) {
        ios = EINVAL;
        return;
    }
    iovec iov[1] = {{a, std::size_t(n) * 4}};
    ios = read_pieces(fd, iov, 1, record_offset(irec, n));
}

void zaiowrd(const float* a, int n, int iunit, int irec, int& ios) {
    ios = 0;
    if (n <= 0) return;
    const int fd = connection_fd(iunit);
    if (fd < 0) {
        ios = EBADF;
        return;
    }
    if (irec < 1) {
        ios = EINVAL;
        return;
    }
    const char* p = reinterpret_cast<const char*>(a);
    std::size_t left = std::size_t(n) * 4;
    off_t off = record_offset(irec, n);
    while (left > 0) {
        const ssize_t put = ::pwrite(fd, p, left, off);
        if (put < 0) {
            if (errno == EINTR) continue;
            ios = errno;
            return;
        }
        if (put == 0) {
            ios = ENOSPC;
            return;
        }
        p += put;
        off += put;
        left -= static_cast<std::size_t>(put);
    }
}

void zaiord_at(float* h, float& hmin, float& hmax, int iaunit, int irec) {
    check_open("zaiord", iaunit);
    const std::int64_t n = npoints();
    int ios = EBADF;
    if (conn[iaunit].fd >= 0 && irec >= 1) {
        iovec iov[1] = {{h, std::size_t(n) * 4}};
        ios = read_pieces(conn[iaunit].fd, iov, 1, record_offset(irec, n2drec));
    }
    if (ios != 0) read_failed(irec, iaunit, ios);
    unmasked_range(h, n, hmin, hmax);
}

void zaiord_check(float& hmin, float& hmax, bool& finite, int iaunit) {
    check_open("zaiord", iaunit);
    iarec(iaunit) = iarec(iaunit) + 1;
    const int irec = iarec(iaunit);
    const std::int64_t n = npoints();
    // Pieces small enough to stay in the cache between the copy and the scan.
    constexpr std::int64_t piece = 1 << 16;
    static std::vector<float> buf(piece);
    hmin = rt::spval;
    hmax = -rt::spval;
    finite = true;
    // The padding is read too (after the values): a record cut short is
    // refused as zaiord refuses it.
    for (std::int64_t at = 0; at < n2drec; at += piece) {
        const std::int64_t len = std::min(piece, std::int64_t(n2drec) - at);
        int ios = EBADF;
        if (conn[iaunit].fd >= 0 && n2drec > 0) {
            iovec iov[1] = {{buf.data(), std::size_t(len) * 4}};
            ios = read_pieces(conn[iaunit].fd, iov, 1, record_offset(irec, n2drec) + at * 4);
        }
        if (ios != 0) read_failed(irec, iaunit, ios);
        // A piece's zero extreme is its first zero, so the record's is the
        // first piece's, as a whole-record scan gives it.
        const std::int64_t values = std::min(len, n - at);
        if (values <= 0) continue;
        float mn = 0.0f, mx = 0.0f;
        unmasked_range(buf.data(), values, mn, mx);
        hmin = mn < hmin ? mn : hmin;
        hmax = mx > hmax ? mx : hmax;
        finite = finite && all_finite(buf.data(), values);
    }
}

void zaiord(float* h, const int* mask, bool lmask, float& hmin, float& hmax, int iaunit) {
    check_open("zaiord", iaunit);
    iarec(iaunit) = iarec(iaunit) + 1;
    const int irec = iarec(iaunit);
    const std::int64_t n = npoints();
    // One transfer of the whole record. Unmasked, every value goes to h,
    // so the idm*jdm values are read straight into it and only the padding
    // into w (a second pass copying w to h would cost about as much as the
    // read itself); under a mask the record goes to w and the masked
    // points are taken out of it.
    int ios = EBADF;  // also before zaiost, when no unit has a file
    if (conn[iaunit].fd >= 0 && n2drec > 0) {
        if (lmask) {
            zaiordd(w.data(), n2drec, iaunit + conn_base, irec, ios);
        } else {
            iovec iov[2] = {{h, std::size_t(n) * 4}, {w.data() + n, std::size_t(n2drec - n) * 4}};
            ios = read_pieces(conn[iaunit].fd, iov, n2drec > n ? 2 : 1, record_offset(irec, n2drec));
        }
    }
    if (ios != 0) read_failed(irec, iaunit, ios);
    if (!lmask) {
        unmasked_range(h, n, hmin, hmax);
        return;
    }
    const float* src = w.data();
    float mn = rt::spval, mx = -rt::spval;
    for (std::int64_t i = 0; i < n; ++i) {
        if (mask[i] != 0) {
            const float v = src[i];
            h[i] = v;
            mn = v < mn ? v : mn;
            mx = v > mx ? v : mx;
        }
    }
    if (mx == rt::spval) {
        fail(rt::fmt_message(6,
                             "(/ /10x,'error in zaiord -  record',i4,' on array I/O unit ',i3,"
                             "' has 2.0**100 outside masked region.'/ /)",
                             {irec, iaunit}));
    }
    hmin = mn;
    hmax = mx;
}

void zaiord(rt::Array2<float>& h, const rt::Array2<int>& mask, bool lmask, float& hmin, float& hmax,
            int iaunit) {
    check_array("zaiord", "h", h.size(), npoints());
    if (lmask) check_array("zaiord", "mask", mask.size(), npoints());
    zaiord(h.data(), lmask ? mask.data() : nullptr, lmask, hmin, hmax, iaunit);
}

void zaiord3(float* h, int l, const int* mask, bool lmask, float* hmin, float* hmax, int iaunit) {
    const std::int64_t n = npoints();
    for (int k = 0; k < l; ++k) zaiord(h + k * n, mask, lmask, hmin[k], hmax[k], iaunit);
}

void zaiord3(rt::Array3<float>& h, int l, const rt::Array2<int>& mask, bool lmask, rt::Array1<float>& hmin,
             rt::Array1<float>& hmax, int iaunit) {
    check_array("zaiord3", "h", h.size(), npoints() * (l > 0 ? l : 0));
    check_array("zaiord3", "hmin", hmin.size(), l);
    check_array("zaiord3", "hmax", hmax.size(), l);
    if (lmask && l > 0) check_array("zaiord3", "mask", mask.size(), npoints());
    zaiord3(h.data(), l, lmask ? mask.data() : nullptr, lmask, hmin.data(), hmax.data(), iaunit);
}

void zaiowr(const float* h, const int* mask, bool lmask, float& hmin, float& hmax, int iaunit, bool lreal4) {
    (void)lreal4;  // the values are 32-bit reals already
    check_open("zaiowr", iaunit);
    const std::int64_t n = n2drec > 0 ? npoints() : 0;  // nothing to fill before zaiost
    float* dst = w.data();
    float mn = rt::spval, mx = -rt::spval;
    if (lmask) {
        for (std::int64_t i = 0; i < n; ++i) {
            if (mask[i] != 0) {
                const float v = h[i];
                dst[i] = v;
                mn = v < mn ? v : mn;
                mx = v > mx ? v : mx;
            } else {
                dst[i] = rt::spval;
            }
        }
    } else {
        for (std::int64_t i = 0; i < n; ++i) {
            const float v = h[i];
            dst[i] = v;
            if (v != rt::spval) {
                mn = v < mn ? v : mn;
                mx = v > mx ? v : mx;
            }
        }
    }
    for (std::int64_t i = n; i < n2drec; ++i) dst[i] = rt::spval;
    iarec(iaunit) = iarec(iaunit) + 1;
    const int irec = iarec(iaunit);
    hmin = mn;
    hmax = mx;
    int ios = EBADF;
    if (n2drec > 0) zaiowrd(dst, n2drec, iaunit + conn_base, irec, ios);
    if (ios != 0)
        fail(rt::fmt_message(6, "(/ /10x,'error in zaiowr -  can''t write record',i4,' on array I/O unit ',i3,'.'/ /)",
                             {irec, iaunit}));
}

void zaiowr(const rt::Array2<float>& h, const rt::Array2<int>& mask, bool lmask, float& hmin, float& hmax,
            int iaunit, bool lreal4) {
    check_array("zaiowr", "h", h.size(), npoints());
    if (lmask) check_array("zaiowr", "mask", mask.size(), npoints());
    zaiowr(h.data(), lmask ? mask.data() : nullptr, lmask, hmin, hmax, iaunit, lreal4);
}

void zaiowr3(const float* h, int l, const int* mask, bool lmask, float* hmin, float* hmax, int iaunit,
             bool lreal4) {
    const std::int64_t n = npoints();
    for (int k = 0; k < l; ++k) zaiowr(h + k * n, mask, lmask, hmin[k], hmax[k], iaunit, lreal4);
}

void zaiowr3(const rt::Array3<float>& h, int l, const rt::Array2<int>& mask, bool lmask,
             rt::Array1<float>& hmin, rt::Array1<float>& hmax, int iaunit, bool lreal4) {
    check_array("zaiowr3", "h", h.size(), npoints() * (l > 0 ? l : 0));
    check_array("zaiowr3", "hmin", hmin.size(), l);
    check_array("zaiowr3", "hmax", hmax.size(), l);
    if (lmask && l > 0) check_array("zaiowr3", "mask", mask.size(), npoints());
    zaiowr3(h.data(), l, lmask ? mask.data() : nullptr, lmask, hmin.data(), hmax.data(), iaunit, lreal4);
}

void zaio_reset() {
    for (int i = 1; i <= maxunit; ++i) {
        if (conn[i].fd >= 0) ::close(conn[i].fd);
        conn[i].fd = -1;
        conn[i].name.clear();
        iarec(i) = 0;
    }
    w.dealloc();
    n2drec = 0;
}

void zaio_use_sse(bool on) { force_sse = on; }

}  // namespace mod_za
