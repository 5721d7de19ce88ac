#include "shell/host_records.h"

HostGraphicsInfo g_hostInfo;
PluginRuntimeState g_runtimeState;
DisplayState g_displayState;
RdramViews g_rdram;
uint32_t g_rdramSize = 0x400000;
