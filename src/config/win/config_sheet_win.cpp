#include "config/config_sheet.h"

int ShowConfigSheet(HostHandle) { return 0; }
