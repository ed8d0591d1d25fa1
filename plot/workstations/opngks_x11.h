// The X11 window workstation open.
#pragma once

#include "opngks.h"
