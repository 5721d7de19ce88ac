/*
 * Provides storage for the shared geometry state, zeroed at program start.
 */
#include "render/rsp_state.h"

RspState g_rsp{};
