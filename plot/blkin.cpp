// Parameter-deck readers (bodies follow).
#include "blkin.h"

// The caller's float comes back unchanged, so it must hold a value before the call; neither text
// is looked at.
void blkinr(float&, std::string_view, std::string_view) {}
void blkini(int&, std::string_view) {}
void blkinl(bool&, std::string_view) {}
void blkinr2(float&, int&, std::string_view, std::string_view, std::string_view, std::string_view) {}
void blkinr3(float&, int&, std::string_view, std::string_view, std::string_view, std::string_view,
             std::string_view, std::string_view) {}
// Both integers likewise keep the values they came in with.
void blkini2(int&, int&, std::string_view, std::string_view) {}
void blkini3(int&, int&, std::string_view, std::string_view, std::string_view) {}
