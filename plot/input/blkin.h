// Parameter-deck readers. Each call reads one parameter line of the deck
// (standard input, free format: a value, then a six-character name, the
// rest of the line ignored), echoes it to the log and stops the run when
// the name is not the one expected at this point of the deck.
//
// Names are compared as six-character texts, exactly and with case: a
// shorter name counts as blank-padded, a longer one as its first six.
// The real readers echo with the caller's format text (name, then value);
// the integer and logical readers with ('blkini: ',a6,' =',i6) and
// ('blkinl: ',a6,' =',l6).
#pragma once

#include <string_view>

// One accepted name.
void blkinr(float& rvar, std::string_view cvar, std::string_view cfmt);
void blkini(int& ivar, std::string_view cvar);
void blkinl(bool& lvar, std::string_view cvar);

// One of two or three accepted names; nvar (1, 2 or 3) tells which came.
void blkinr2(float& rvar, int& nvar, std::string_view cvar1, std::string_view cfmt1,
             std::string_view cvar2, std::string_view cfmt2);
void blkinr3(float& rvar, int& nvar, std::string_view cvar1, std::string_view cfmt1,
             std::string_view cvar2, std::string_view cfmt2, std::string_view cvar3,
             std::string_view cfmt3);
void blkini2(int& ivar, int& nvar, std::string_view cvar1, std::string_view cvar2);
void blkini3(int& ivar, int& nvar, std::string_view cvar1, std::string_view cvar2,
             std::string_view cvar3);
