/*
 * Backs an emulated machine with ordinary memory. Block fills a host record with pointers into
 * this object's arrays, and Install also aims the global RDRAM views at them, so the object must
 * outlive their use. The interrupt callback is static and finds its machine through g_current, the
 * host built last.
 */
#include "fake_host.h"

uint32_t FakeHost::interruptsSeen = 0;
int FakeHost::checkCalls = 0;
std::vector<uint32_t> FakeHost::raisedPerCheck;

namespace {
FakeHost* g_current = nullptr;
}

FakeHost::FakeHost(uint32_t rdramSize) : rdram(rdramSize) {
    g_current = this;
    interruptsSeen = 0;
    checkCalls = 0;
    raisedPerCheck.clear();
}

FakeHost::~FakeHost() {
    if (g_current == this) g_current = nullptr;
    g_rdram = {};
    g_hostInfo = {};
}

void FakeHost::CheckInterrupts() {
    checkCalls++;
    if (g_current) {
        // Pending bits are recorded and then cleared: with mi at 8 for one check and untouched
        // before the next, the entries are 8 and 0, while interruptsSeen stays 8.
        raisedPerCheck.push_back(g_current->mi);
        interruptsSeen |= g_current->mi;
        g_current->mi = 0;
    }
}

HostGraphicsInfo FakeHost::Block() {
    HostGraphicsInfo b = {};
    b.mainWindow = reinterpret_cast<HostHandle>(0x1000);
    b.statusBar = reinterpret_cast<HostHandle>(0x2000);
    b.memoryByteSwapped = 1;
    b.romHeader = romHeader;
    b.rdram = rdram.data();
    b.dmem = dmem;
    b.imem = imem;
    b.miInterrupt = &mi;
    // The order of this table decides which slot backs which register: dpc[3] is dpcStatus, and
    // likewise vi[1] below is viOrigin.
    uint32_t** dpcs[] = {&b.dpcStart, &b.dpcEnd, &b.dpcCurrent, &b.dpcStatus,
                         &b.dpcClock, &b.dpcBufferBusy, &b.dpcPipeBusy, &b.dpcTmem};
    for (int i = 0; i < 8; i++) *dpcs[i] = &dpc[i];
    uint32_t** vis[] = {&b.viStatus, &b.viOrigin, &b.viWidth, &b.viInterrupt, &b.viCurrentLine,
                        &b.viTiming, &b.viVSync, &b.viHSync, &b.viLeap, &b.viHStart,
                        &b.viVStart, &b.viVBurst, &b.viXScale, &b.viYScale};
    for (int i = 0; i < 14; i++) *vis[i] = &vi[i];
    b.checkInterrupts = &FakeHost::CheckInterrupts;
    return b;
}

void FakeHost::Install() {
    g_hostInfo = Block();
    g_rdram.bytes = rdram.data();
    g_rdram.halves = reinterpret_cast<uint16_t*>(rdram.data());
    g_rdram.words = reinterpret_cast<uint32_t*>(rdram.data());
    g_rdramSize = uint32_t(rdram.size());
}
