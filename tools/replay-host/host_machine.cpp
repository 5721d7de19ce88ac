/*
 * Holds the console memory and registers that the plug-in works on through raw pointers. Allocate
 * must succeed first; LoadRomHeader and LoadFrame then fill the memory, and MakeGraphicsInfo gives
 * out the addresses. The plug-in raises bits in m_miInterrupt and calls CheckInterrupts, which
 * moves them to m_seenInterrupts for the host to take. Bits raised without that call stay behind
 * for TakePendingInterrupts.
 */
#include "replay-host/host_machine.h"

#include <cstring>

namespace {

constexpr uint32_t kSpMemorySize = 2 * kCaptureSpMemorySize;

// The callback has no parameter, so it finds its machine through this pointer.
HostMachine* g_currentMachine = nullptr;

} // namespace

HostMachine::~HostMachine() {
    // A callback that comes later finds null and returns instead of using a destroyed machine.
    if (g_currentMachine == this) g_currentMachine = nullptr;
    if (m_rdram != nullptr) VirtualFree(m_rdram, 0, MEM_RELEASE);
    if (m_spMemory != nullptr) VirtualFree(m_spMemory, 0, MEM_RELEASE);
}

bool HostMachine::Allocate(uint32_t rdramSize, std::string& error) {
    if (m_rdram != nullptr) {
        error = "machine memory is already allocated";
        return false;
    }
    m_rdram = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, rdramSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    m_spMemory = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, kSpMemorySize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    // If one of the two allocations worked, its block stays in the member and the destructor frees
    // it.
    if (m_rdram == nullptr || m_spMemory == nullptr) {
        error = "cannot allocate machine memory (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    m_rdramSize = rdramSize;
    return true;
}

void HostMachine::LoadRomHeader(const uint8_t header[kCaptureRomHeaderSize]) {
    std::memset(m_romHeader, 0, sizeof(m_romHeader));
    std::memcpy(m_romHeader, header, kCaptureRomHeaderSize);
}

void HostMachine::LoadFrame(const CaptureFrame& frame) {
    // A host call leaves memory and registers as they are.
    if (!CaptureKindHasMemory(frame.kind)) return;
    // A shorter image leaves the rest of RDRAM as it was; a longer one is cut to the allocated
    // size.
    const size_t size = frame.rdram.size() < m_rdramSize ? frame.rdram.size() : m_rdramSize;
    std::memcpy(m_rdram, frame.rdram.data(), size);
    std::memcpy(m_spMemory, frame.dmem, kCaptureSpMemorySize);
    std::memcpy(m_spMemory + kCaptureSpMemorySize, frame.imem, kCaptureSpMemorySize);
    std::memcpy(m_vi, frame.vi, sizeof(m_vi));
    std::memcpy(m_dpc, frame.dpc, sizeof(m_dpc));
    m_miInterrupt = 0;
}

// The pointers lead into this object and its two blocks, so the machine must outlive the plug-in's
// use of them.
HostGraphicsInfo HostMachine::MakeGraphicsInfo(HWND mainWindow, HWND statusBar) {
    HostGraphicsInfo info{};
    info.mainWindow = mainWindow;
    info.statusBar = statusBar;
    info.memoryByteSwapped = 1;
    info.romHeader = m_romHeader;
    info.rdram = m_rdram;
    info.dmem = m_spMemory;
    info.imem = m_spMemory + kCaptureSpMemorySize;
    info.miInterrupt = &m_miInterrupt;
    info.dpcStart = &m_dpc[kDpcStart];
    info.dpcEnd = &m_dpc[kDpcEnd];
    info.dpcCurrent = &m_dpc[kDpcCurrent];
    info.dpcStatus = &m_dpc[kDpcStatus];
    info.dpcClock = &m_dpc[kDpcClock];
    info.dpcBufferBusy = &m_dpc[kDpcBufferBusy];
    info.dpcPipeBusy = &m_dpc[kDpcPipeBusy];
    info.dpcTmem = &m_dpc[kDpcTmem];
    info.viStatus = &m_vi[kViStatus];
    info.viOrigin = &m_vi[kViOrigin];
    info.viWidth = &m_vi[kViWidth];
    info.viInterrupt = &m_vi[kViInterrupt];
    info.viCurrentLine = &m_vi[kViCurrentLine];
    info.viTiming = &m_vi[kViTiming];
    info.viVSync = &m_vi[kViVSync];
    info.viHSync = &m_vi[kViHSync];
    info.viLeap = &m_vi[kViLeap];
    info.viHStart = &m_vi[kViHStart];
    info.viVStart = &m_vi[kViVStart];
    info.viVBurst = &m_vi[kViVBurst];
    info.viXScale = &m_vi[kViXScale];
    info.viYScale = &m_vi[kViYScale];
    info.checkInterrupts = &HostMachine::CheckInterrupts;
    return info;
}

void HostMachine::MakeCurrent() {
    g_currentMachine = this;
}

uint32_t HostMachine::TakeSeenInterrupts() {
    // Reading and clearing in one step keeps bits that the callback adds at the same moment.
    return uint32_t(InterlockedExchange(&m_seenInterrupts, 0));
}

uint32_t HostMachine::TakePendingInterrupts() {
    const uint32_t pending = m_miInterrupt;
    m_miInterrupt = 0;
    return pending;
}

// The host services the raised MI interrupts, then clears them.
void HostMachine::CheckInterrupts() {
    HostMachine* machine = g_currentMachine;
    if (machine == nullptr) return;
    const uint32_t raised = machine->m_miInterrupt;
    LONG seen = machine->m_seenInterrupts;
    // Merges the new bits with those not yet taken, retrying if the value changed in between: 0x01
    // already seen and 0x20 raised give 0x21.
    while (InterlockedCompareExchange(&machine->m_seenInterrupts, LONG(seen | raised), seen) !=
           seen) {
        seen = machine->m_seenInterrupts;
    }
    machine->m_miInterrupt = 0;
}
