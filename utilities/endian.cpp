// endian: copies a binary file, reversing the byte order of every 4-byte
// word (the size of an array-file value).
//
//   endian <input-file> <output-file>
//
// Exit status: 0 done; 1 usage; 2 input not readable; 3 output not
// writable, or the same file as the input; 4 read error; 5 the input
// length is not a multiple of 4 (its whole words are written); 6 write
// error. Messages go to standard error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <string>

namespace {

constexpr std::size_t chunk = 8192;

void message(const std::string& text) {
    std::fputs((text + "\n").c_str(), stderr);
}

// Reads until buf is full or the input ends, so that a short read from a
// pipe never splits a word. Returns the bytes read; *err is the error
// number of a failed read, else 0.
std::size_t read_full(int fd, unsigned char* buf, std::size_t size, int* err) {
    std::size_t got = 0;
    *err = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buf + got, size - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            *err = errno;
            break;
        }
    }
    return got;
}

// Writes all of buf; returns 0 or the error number of the failed write.
int write_full(int fd, const unsigned char* buf, std::size_t size) {
    std::size_t put = 0;
    while (put < size) {
        const ssize_t n = ::write(fd, buf + put, size - put);
        if (n > 0) {
            put += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return n < 0 ? errno : EIO;
        }
    }
    return 0;
}

// Opens the output without truncating it, so that an output that is the
// input file can be refused before anything is destroyed; -1 on failure.
int open_output(const char* path, int in) {
    const int out = ::open(path, O_WRONLY | O_CREAT, 0666);
    if (out < 0) return -1;
    struct stat si {}, so {};
    if (::fstat(in, &si) != 0 || ::fstat(out, &so) != 0 ||
        (si.st_dev == so.st_dev && si.st_ino == so.st_ino) ||
        (S_ISREG(so.st_mode) && ::ftruncate(out, 0) != 0)) {
        ::close(out);
        return -1;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit fails (status 6, error 27) instead of
    // the signal ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc != 3) {
        message("usage: endian <input-file> <output-file>");
        return 1;
    }
    const int in = ::open(argv[1], O_RDONLY);
    if (in < 0) {
        message("endian unable to open input file for reading");
        return 2;
    }
    const int out = open_output(argv[2], in);
    if (out < 0) {
        ::close(in);
        message("endian unable to open output file for writing");
        return 3;
    }

    static unsigned char buf[chunk];
    int read_err = 0, write_err = 0;
    std::size_t tail = 0;  // bytes after the last whole word of the input
    for (;;) {
        const std::size_t n = read_full(in, buf, chunk, &read_err);
        const std::size_t whole = n - n % 4;
        tail = n % 4;
        for (std::size_t w = 0; w < whole; w += 4) {
            unsigned char* b = buf + w;
            unsigned char t = b[0];
            b[0] = b[3];
            b[3] = t;
            t = b[1];
            b[1] = b[2];
            b[2] = t;
        }
        if (whole > 0) write_err = write_full(out, buf, whole);
        if (write_err != 0 || read_err != 0 || n < chunk) break;
    }
    ::close(in);
    if (::close(out) != 0 && write_err == 0) write_err = errno;

    if (write_err != 0) {
        message("error writing output file " + std::to_string(write_err));
        return 6;
    }
    if (read_err != 0) {
        message("error reading input file " + std::to_string(read_err));
        return 4;
    }
    if (tail != 0) {
        message("endian input file length is not a multiple of 4: its last " + std::to_string(tail) +
                " bytes were not written");
        return 5;
    }
    return 0;
}
