// The CGM metafile workstation open.
#pragma once

#include "opngks.h"
