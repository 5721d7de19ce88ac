#include "dlist/rdp_state.h"

RdpState g_rdp{};
