// The configuration property sheet.
#pragma once

#include <cstdint>

#include "shell/host_records.h"

// Runs the sheet modally over `parent`; returns, once it has closed, the thread's last
// error code.
uint32_t ShowConfigSheet(HostHandle parent);
