// tellerr: writes its arguments to standard error, separated by single
// blanks and followed by a newline, as echo does on standard output. A
// first argument of exactly "-n" is dropped and leaves out the newline.
// Status 0; 1 when standard error cannot take the text (a closed or full
// file, one past the file-size limit).
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::signal(SIGXFSZ, SIG_IGN);
    int first = 1;
    bool newline = true;
    if (argc > 1 && std::strcmp(argv[1], "-n") == 0) {
        first = 2;
        newline = false;
    }
    std::string text;
    for (int a = first; a < argc; ++a) {
        text += argv[a];
        if (a + 1 < argc) text += ' ';
    }
    if (newline) text += '\n';
    const bool written = std::fwrite(text.data(), 1, text.size(), stderr) == text.size();
    return written && std::fflush(stderr) == 0 ? 0 : 1;
}
