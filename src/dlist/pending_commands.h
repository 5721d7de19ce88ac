// Operations of the S2DEX and microcode-variant commands that the geometry commands call.
#pragma once

#include <cstdint>

#include "dlist/rdp_commands.h"
#include "dlist/s2dex_commands.h"
#include "dlist/variant_background.h"
