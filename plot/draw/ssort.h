// Singleton's quicksort (ACM algorithm 347, revised) with its error
// reporter.
#pragma once

#include <string_view>

// kflag 2: x increasing, y carried along; 1: x increasing, y untouched;
// -1: x decreasing, y untouched; -2: x decreasing, y carried along.
// x and y may be the same array. n < 1 or another kflag stops the run
// (after an "XERROR: " line).
void ssort(float* x, float* y, int n, int kflag);

// Writes "XERROR: " and the first nmessg characters of messg on standard
// output; level 1 or 2 then stops the run (the message also on standard
// error), any other level returns. nerr is not used.
void xerror(std::string_view messg, int nmessg, int nerr, int level);
