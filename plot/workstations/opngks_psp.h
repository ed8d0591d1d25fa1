// The PostScript workstation open of the cell plot program.
#pragma once

#include "opngks.h"
