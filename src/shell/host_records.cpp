/*
 * Holds the state shared with the host and raises interrupts by setting the register bit before
 * the host is asked to check it.
 */
#include "shell/host_records.h"

HostGraphicsInfo g_hostInfo;
PluginRuntimeState g_runtimeState;
DisplayState g_displayState;
RdramViews g_rdram;
uint32_t g_rdramSize = 0x400000;
int32_t g_deviceKind = 9;
int32_t g_apiFamily = kApiFamilyDirect3D;

namespace {
constexpr uint32_t kMiInterruptSp = 0x01;
constexpr uint32_t kMiInterruptDp = 0x20;

void RaiseInterrupt(uint32_t bit) {
    // The OR keeps bits already pending; a null pointer skips its step.
    if (g_hostInfo.miInterrupt) *g_hostInfo.miInterrupt |= bit;
    if (g_hostInfo.checkInterrupts) g_hostInfo.checkInterrupts();
}
} // namespace

void RaiseDpInterrupt() {
    RaiseInterrupt(kMiInterruptDp);
}
void RaiseSpInterrupt() {
    RaiseInterrupt(kMiInterruptSp);
}
