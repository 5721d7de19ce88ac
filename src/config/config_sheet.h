// The configuration property sheet.
#pragma once

#include "shell/host_records.h"

// Runs the sheet modally over `parent`; returns when it closes.
int ShowConfigSheet(HostHandle parent);
