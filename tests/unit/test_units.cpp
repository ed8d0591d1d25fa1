// Text units: files by unit number, standard input and output, scratch
// files, positioning, error stops and the environment.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "rt/fmt.h"
#include "rt/freefmt.h"
#include "rt/stop.h"
#include "rt/units.h"

namespace {

// Files of this process only: several builds may run the tests at once.
std::string tmp(const char* name) { return ::testing::TempDir() + std::to_string(getpid()) + "." + name; }

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void put(const std::string& path, const char* text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(text, f);
    std::fclose(f);
}

// A file of n lines "line 0" to "line n-1".
void numbered_lines(const std::string& path, int n) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    for (int i = 0; i < n; ++i) std::fprintf(f, "line %d\n", i);
    std::fclose(f);
}

TEST(TextUnits, WriteAppendRead) {
    const std::string path = tmp("units_rw.txt");
    ASSERT_TRUE(rt::text_open(30, path, rt::TextMode::write));
    EXPECT_TRUE(rt::text_is_open(30));
    EXPECT_EQ(rt::text_name(30), path);
    rt::text_write(30, "first");
    rt::text_write(30, "");
    rt::text_flush(30);
    EXPECT_EQ(slurp(path), "first\n\n");
    rt::text_close(30);
    EXPECT_FALSE(rt::text_is_open(30));
    EXPECT_EQ(rt::text_name(30), "");

    ASSERT_TRUE(rt::text_open(30, path, rt::TextMode::append));
    rt::text_write(30, "third");
    rt::text_flush_all();
    EXPECT_EQ(slurp(path), "first\n\nthird\n");
    // Opening an open unit closes it first (and so writes out its buffer).
    rt::text_write(30, "fourth");
    ASSERT_TRUE(rt::text_open(30, path, rt::TextMode::read));
    std::string line;
    const char* want[] = {"first", "", "third", "fourth"};
    for (const char* w : want) {
        ASSERT_TRUE(rt::text_read(30, line));
        EXPECT_EQ(line, w);
    }
    EXPECT_FALSE(rt::text_read(30, line));
    EXPECT_FALSE(rt::text_read(30, line));
    rt::text_close(30);
    std::remove(path.c_str());
}

TEST(TextUnits, LongFileReadInBlocks) {
    // Lines of every length around the reader's 64 KiB blocks, NUL and CR
    // bytes inside lines, a line of exactly the longest length, then steps
    // back across block edges.
    const std::string path = tmp("units_blocks.txt");
    std::vector<std::string> lines;
    for (std::size_t len : {0u, 1u, 79u, 65535u, 65536u, 65537u, 3u, 131071u, 0u, 200000u, 80u})
        lines.push_back(std::string(len, 'a' + char(lines.size())));
    lines[2][10] = '\0';
    lines[2][11] = '\r';
    lines.push_back(std::string(rt::max_line, 'z'));
    lines.push_back("last, without a newline");
    {
        std::ofstream out(path, std::ios::binary);
        for (std::size_t n = 0; n < lines.size(); ++n) out << lines[n] << (n + 1 < lines.size() ? "\n" : "");
    }
    ASSERT_TRUE(rt::text_open(31, path, rt::TextMode::read));
    std::string line;
    for (const std::string& w : lines) {
        ASSERT_TRUE(rt::text_read(31, line));
        EXPECT_EQ(line, w);
    }
    EXPECT_FALSE(rt::text_read(31, line));
    rt::text_backspace(31);  // over the end
    for (int back = 0; back < 6; ++back) rt::text_backspace(31);
    for (std::size_t n = lines.size() - 6; n < lines.size(); ++n) {
        ASSERT_TRUE(rt::text_read(31, line));
        EXPECT_EQ(line, lines[n]) << n;
    }
    rt::text_rewind(31);
    ASSERT_TRUE(rt::text_read(31, line));
    EXPECT_EQ(line, lines[0]);
    ASSERT_TRUE(rt::text_read(31, line));
    EXPECT_EQ(line, lines[1]);
    rt::text_close(31);
    std::remove(path.c_str());
}

TEST(TextUnits, LineEndsAndPositioning) {
    const std::string path = tmp("units_pos.txt");
    put(path, "one\r\ntwo\n\nfour");  // CR-LF line, empty line, last line without newline
    ASSERT_TRUE(rt::text_open(999, path, rt::TextMode::read));
    std::string line;
    ASSERT_TRUE(rt::text_read(999, line));
    EXPECT_EQ(line, "one");
    ASSERT_TRUE(rt::text_read(999, line));
    EXPECT_EQ(line, "two");
    rt::text_backspace(999);
    ASSERT_TRUE(rt::text_read(999, line));
    EXPECT_EQ(line, "two");
    ASSERT_TRUE(rt::text_read(999, line));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(rt::text_read(999, line));
    EXPECT_EQ(line, "four");
    EXPECT_FALSE(rt::text_read(999, line));
    rt::text_backspace(999);  // back over the end of the file only, as in Fortran
    EXPECT_FALSE(rt::text_read(999, line));
    rt::text_backspace(999);
    rt::text_backspace(999);
    ASSERT_TRUE(rt::text_read(999, line));
    EXPECT_EQ(line, "four");
    rt::text_backspace(999);
    rt::text_backspace(999);
    rt::text_backspace(999);
    rt::text_backspace(999);
    rt::text_backspace(999);  // at the first line: stays there
    ASSERT_TRUE(rt::text_read(999, line));
    EXPECT_EQ(line, "one");
    rt::text_rewind(999);
    ASSERT_TRUE(rt::text_read(999, line));
    EXPECT_EQ(line, "one");
    rt::text_close(999);
    std::remove(path.c_str());
}

TEST(TextUnits, Scratch) {
    ASSERT_TRUE(rt::text_open(12, "ignored", rt::TextMode::scratch));
    EXPECT_EQ(rt::text_name(12), "");
    rt::text_write(12, "a");
    rt::text_write(12, "b");
    rt::text_write(12, "c");
    rt::text_rewind(12);
    std::string line;
    ASSERT_TRUE(rt::text_read(12, line));
    EXPECT_EQ(line, "a");
    // A write after reading ends the file after the new line.
    rt::text_write(12, "B");
    rt::text_rewind(12);
    ASSERT_TRUE(rt::text_read(12, line));
    EXPECT_EQ(line, "a");
    ASSERT_TRUE(rt::text_read(12, line));
    EXPECT_EQ(line, "B");
    EXPECT_FALSE(rt::text_read(12, line));
    rt::text_backspace(12);
    rt::text_backspace(12);
    ASSERT_TRUE(rt::text_read(12, line));
    EXPECT_EQ(line, "B");
    // Backspace right after a write steps back over the line written.
    rt::text_write(12, "C");
    rt::text_backspace(12);
    ASSERT_TRUE(rt::text_read(12, line));
    EXPECT_EQ(line, "C");
    EXPECT_FALSE(rt::text_read(12, line));
    rt::text_close(12);
    EXPECT_FALSE(std::ifstream("ignored").good());
}

// Backspace far beyond the remembered offsets counts lines from the start.
TEST(TextUnits, LongBackspace) {
    const std::string path = tmp("units_long.txt");
    numbered_lines(path, 10000);
    ASSERT_TRUE(rt::text_open(40, path, rt::TextMode::read));
    std::string line;
    for (int i = 0; i < 9000; ++i) ASSERT_TRUE(rt::text_read(40, line));
    EXPECT_EQ(line, "line 8999");
    for (int i = 0; i < 8000; ++i) rt::text_backspace(40);
    ASSERT_TRUE(rt::text_read(40, line));
    EXPECT_EQ(line, "line 1000");
    for (int i = 0; i < 5; ++i) rt::text_backspace(40);
    ASSERT_TRUE(rt::text_read(40, line));
    EXPECT_EQ(line, "line 996");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(rt::text_read(40, line));
    EXPECT_EQ(line, "line 999");
    rt::text_close(40);
    std::remove(path.c_str());
}

// A return to a marked line reads on from there; backspace still steps
// back right after it, whether the mark lies among the remembered offsets
// or far before them.
TEST(TextUnits, MarkAndSeek) {
    const std::string path = tmp("units_mark.txt");
    numbered_lines(path, 10000);
    ASSERT_TRUE(rt::text_open(41, path, rt::TextMode::read));
    std::string line;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(rt::text_read(41, line));
    const rt::TextMark at10 = rt::text_mark(41);
    for (int i = 10; i < 9000; ++i) ASSERT_TRUE(rt::text_read(41, line));
    const rt::TextMark at9000 = rt::text_mark(41);
    ASSERT_TRUE(rt::text_read(41, line));
    EXPECT_EQ(line, "line 9000");
    // Line 8202 shares a remembered slot with line 10: after lines 10 to
    // 12 are read again, a step back to 8202 still finds it.
    rt::text_seek(41, at10);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(rt::text_read(41, line));
    rt::text_seek(41, at9000);
    ASSERT_TRUE(rt::text_read(41, line));
    for (int i = 0; i < 799; ++i) rt::text_backspace(41);
    ASSERT_TRUE(rt::text_read(41, line));
    EXPECT_EQ(line, "line 8202");
    struct Case {
        const rt::TextMark* mark;
        int first;
    };
    for (const Case& c : {Case{&at10, 10}, Case{&at9000, 9000}, Case{&at10, 10}}) {
        rt::text_seek(41, *c.mark);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(rt::text_read(41, line));
        EXPECT_EQ(line, "line " + std::to_string(c.first + 2));
        rt::text_backspace(41);
        rt::text_backspace(41);
        ASSERT_TRUE(rt::text_read(41, line));
        EXPECT_EQ(line, "line " + std::to_string(c.first + 1));
        // Back over the mark, into lines read before it.
        for (int i = 0; i < 4; ++i) rt::text_backspace(41);
        ASSERT_TRUE(rt::text_read(41, line));
        EXPECT_EQ(line, "line " + std::to_string(c.first - 2));
    }
    // To the end and back: the end of the file is met again.
    rt::text_seek(41, at9000);
    for (int i = 9000; i < 10000; ++i) ASSERT_TRUE(rt::text_read(41, line));
    EXPECT_FALSE(rt::text_read(41, line));
    rt::text_seek(41, at10);
    ASSERT_TRUE(rt::text_read(41, line));
    EXPECT_EQ(line, "line 10");
    rt::text_close(41);
    std::remove(path.c_str());
}

TEST(TextUnits, OpenRefusals) {
    EXPECT_FALSE(rt::text_open(6, tmp("units_six.txt"), rt::TextMode::write));
    EXPECT_FALSE(rt::text_open(5, tmp("units_five.txt"), rt::TextMode::write));
    EXPECT_FALSE(std::ifstream(tmp("units_six.txt")).good());
    EXPECT_TRUE(rt::text_is_open(6));
    EXPECT_TRUE(rt::text_is_open(5));
    EXPECT_FALSE(rt::text_open(31, tmp("no/such/dir/file"), rt::TextMode::read));
    EXPECT_FALSE(rt::text_is_open(31));
    EXPECT_FALSE(rt::text_is_open(0));
    EXPECT_FALSE(rt::text_is_open(1000));
}

// Standard input is unit 5; backspace works on it too (a pipe cannot seek).
TEST(TextUnitsDeath, StandardInput) {
    const std::string path = tmp("units_stdin.txt");
    put(path, "2 'kpalet'\nnext\n");
    auto body = [&] {
        std::freopen(path.c_str(), "r", stdin);
        std::string a;
        std::string b;
        std::string c;
        std::string d;
        bool ok = rt::text_read(5, a) && rt::text_read(5, b);
        rt::text_backspace(5);
        ok = ok && rt::text_read(5, c) && !rt::text_read(5, d);
        ok = ok && a == "2 'kpalet'" && b == "next" && c == "next";
        std::exit(ok ? 0 : 3);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
    std::remove(path.c_str());
}

// Error stops: the message framed by empty lines on the log, exit status 1.
std::string stop_log(void (*body)()) {
    const std::string log = tmp("units_death.log");
    EXPECT_EXIT(
        {
            std::freopen(log.c_str(), "w", stdout);
            body();
        },
        ::testing::ExitedWithCode(1), "");
    std::string s = slurp(log);
    std::remove(log.c_str());
    return s;
}

TEST(TextUnitsDeath, ErrorStops) {
    EXPECT_EQ(stop_log([] { rt::text_write(1000, "x"); }), "\nerror - text unit 1000 outside 1..999\n\n");
    EXPECT_EQ(stop_log([] { rt::text_open(0, "x", rt::TextMode::read); }), "\nerror - text unit 0 outside 1..999\n\n");
    EXPECT_EQ(stop_log([] { rt::text_write(44, "x"); }), "\nerror - text unit 44 is not open\n\n");
    EXPECT_EQ(stop_log([] {
                  std::string l;
                  rt::text_read(44, l);
              }),
              "\nerror - text unit 44 is not open\n\n");
    EXPECT_EQ(stop_log([] {
                  std::string l;
                  rt::text_read(6, l);
              }),
              "\nerror - text unit 6 is not open for reading\n\n");
    EXPECT_EQ(stop_log([] { rt::io_error("end of the deck"); }), "\nerror - end of the deck\n\n");
    // Lines written to the log before the stop come first.
    EXPECT_EQ(stop_log([] {
                  rt::text_write(6, "echo");
                  rt::io_error("x");
              }),
              "echo\n\nerror - x\n\n");
    EXPECT_EQ(stop_log([] {
                  setenv("RT_TEST_LONG", "abcdefghij", 1);
                  rt::env_value("RT_TEST_LONG", 9);
              }),
              "\nerror - environment variable RT_TEST_LONG longer than 9 characters\n\n");
}

// What an error stop writes on standard error (and its status): the log
// goes to a file of its own, standard error to another.
std::pair<int, std::string> stop_err(void (*body)()) {
    const std::string log = tmp("units_stop.log"), err = tmp("units_stop.err");
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(log.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) std::_Exit(99);
        body();
        std::_Exit(98);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::string s = slurp(err);
    std::remove(log.c_str());
    std::remove(err.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, s};
}

// Writes log lines until the log fails (the file-size limit reached): the
// run's write that fails ends it.
void fill_the_log() {
    struct rlimit lim{8192, 8192};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) std::_Exit(97);
    for (int n = 0; n < 100000; ++n) {
        rt::text_write(6, " an echo line that the log can no longer take");
        rt::text_flush(6);
    }
    std::_Exit(96);
}

// What an error stop says on standard error: the message its routine
// wrote, never an earlier line of the log; a short stop text after the
// cause the log gives.
TEST(Stops, ErrorStopSaysItsOwnMessage) {
    using R = std::pair<int, std::string>;
    const std::string full = "error - the log (standard output) cannot be written: File too large\n";
    struct Case {
        const char* name;
        void (*body)();
        R want;
    } cases[] = {
        // The message handed over, blanks cut by its writer.
        {"message", [] { rt::stop("error in x - bad value    3"); }, R(1, "error in x - bad value    3\n")},
        // Lines the run went on after are not the stop's message.
        {"earlier error line, then a stop without a message",
         [] {
             rt::text_write(6, "error - kl larger than kdm");
             rt::text_write(6, "error -- contur=0 in colbar  5.0E+00  5.0E+00");
             rt::stop();
         },
         R(1, "")},
        {"earlier error line, then a stop with a short text",
         [] {
             rt::text_write(6, "error - kl larger than kdm");
             rt::stop("(e-o-f)");
         },
         R(1, "(e-o-f)\n")},
        {"earlier error line, then a stop of another message",
         [] {
             rt::text_write(6, "error - kl larger than kdm");
             rt::free_stop(6, {"ERROR IN ZHOPEN -  UNIT 1000 IS OUTSIDE 1 TO 999."});
         },
         R(1, "ERROR IN ZHOPEN -  UNIT 1000 IS OUTSIDE 1 TO 999.\n")},
        // The log fills after an error line the run went on after: only the
        // log's failure.
        {"earlier error line, then the log fails",
         [] {
             rt::text_write(6, "error - kl larger than kdm");
             fill_the_log();
         },
         R(1, full)},
        // A short text of its own: the cause first.
        {"short text with its cause", [] { rt::stop("error in color - color table full", "(colors)"); },
         R(1, "error in color - color table full\n(colors)\n")},
        {"short text without a cause", [] { rt::stop("", "(e-o-f)"); }, R(1, "(e-o-f)\n")},
        // The runtime's own messages, free-format and formatted ones.
        {"io_error", [] { rt::io_error("end of the deck"); }, R(1, "error - end of the deck\n")},
        {"free_stop", [] { rt::free_stop(6, {"bad count", 3}); }, R(1, "bad count 3\n")},
        {"free_stop with a short text", [] { rt::free_stop(6, {"error - n =", 3}, "(stop)"); },
         R(1, "error - n = 3\n(stop)\n")},
        {"fmt_stop: the first line of the message",
         [] { rt::fmt_stop(6, "(/ a / a,i3 /)", {"   error - .a and .b files not consistent:", "min =", 3}); },
         R(1, "error - .a and .b files not consistent:\n")},
        {"fmt_stop with a short text",
         [] { rt::fmt_stop(6, "(a,i3)", {"nperfr must be 1,2,4,6,9, cannot be ", 3}, "(horplt)"); },
         R(1, "nperfr must be 1,2,4,6,9, cannot be   3\n(horplt)\n")},
    };
    for (const Case& c : cases) EXPECT_EQ(stop_err(c.body), c.want) << c.name;
}

// The log a pipe whose reader is gone: the stop names the failed write's
// own cause, also when the write that failed was a flush of the log and
// the calls after it changed errno before the next line or the end.
void log_on_broken_pipe() {
    int fd[2];
    if (::pipe(fd) != 0) std::_Exit(99);
    ::close(fd[0]);
    std::signal(SIGPIPE, SIG_IGN);
    std::fflush(stdout);
    ::dup2(fd[1], 1);
    ::close(fd[1]);
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
}

TEST(TextUnitsDeath, LogFailureCause) {
    const char* why = "error - the log \\(standard output\\) cannot be written: Broken pipe";
    EXPECT_EXIT(
        {
            log_on_broken_pipe();
            rt::text_write(6, "first");
            rt::text_flush(6);
            errno = 0;
            rt::text_write(6, "second");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), why);
    EXPECT_EXIT(
        {
            log_on_broken_pipe();
            rt::text_write(6, "first");
            rt::text_flush(6);
            errno = 0;
            rt::stop_success("(normal)");
        },
        ::testing::ExitedWithCode(1), why);
}

TEST(Environment, Values) {
    unsetenv("RT_TEST_UNSET");
    EXPECT_FALSE(rt::env_is_set("RT_TEST_UNSET"));
    EXPECT_EQ(rt::env_value("RT_TEST_UNSET"), "");
    setenv("RT_TEST_SET", "", 1);
    EXPECT_TRUE(rt::env_is_set("RT_TEST_SET"));
    EXPECT_EQ(rt::env_value("RT_TEST_SET"), "");
    setenv("RT_TEST_SET", " path with blanks ", 1);
    EXPECT_EQ(rt::env_value("RT_TEST_SET", 18), " path with blanks ");
    EXPECT_EQ(rt::env_value("RT_TEST_SET"), " path with blanks ");
}

}  // namespace
