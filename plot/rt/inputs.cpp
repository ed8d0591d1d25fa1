// The files a program opens to read, handed to the listener.
#include "inputs.h"

namespace rt {

namespace {

InputListener g_listener = nullptr;
DeckListener g_deck_listener = nullptr;

}  // namespace

void set_input_listener(InputListener listener) { g_listener = listener; }

void input_opened(int fd, const std::string& name) {
    if (g_listener) g_listener(fd, name);
}

void set_deck_listener(DeckListener listener) { g_deck_listener = listener; }

void deck_given(const std::string& line, bool cr, bool newline) {
    if (g_deck_listener) g_deck_listener(line, cr, newline);
}

}  // namespace rt
