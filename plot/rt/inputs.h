// The files a program opens to read, told as they are opened: every reader
// (text units, array files, sequential files) tells its open here, with
// the descriptor and the name, before it reads anything. A listener (the
// side-by-side route, which must know what a run started again would read
// again) may take them; without one nothing is kept. So are the bytes
// the deck gives.
#pragma once

#include <string>

namespace rt {

using InputListener = void (*)(int fd, const std::string& name);

void set_input_listener(InputListener listener);
void input_opened(int fd, const std::string& name);

// The deck's lines as standard input gives them, told likewise: the line,
// and whether a carriage return and a newline ended it in the deck.
using DeckListener = void (*)(const std::string& line, bool cr, bool newline);

void set_deck_listener(DeckListener listener);
void deck_given(const std::string& line, bool cr, bool newline);

}  // namespace rt
