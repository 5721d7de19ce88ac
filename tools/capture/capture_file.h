// The .n64cap capture file: a game's memory and registers at each graphics task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kCaptureKindDisplayList = 1; // played with ProcessDList
constexpr uint32_t kCaptureKindRdpList = 2;     // played with ProcessRDPList
// A host frame-buffer call made between frames: u32 kind = 3, u32 call, u32 address,
// u32 size, and nothing else (no registers, SP memory or RDRAM follow).
constexpr uint32_t kCaptureKindHostCall = 3;

// The calls of a host-call frame.
constexpr uint32_t kHostCallFBRead = 1;
constexpr uint32_t kHostCallFBWrite = 2;
constexpr uint32_t kHostCallFBGetFrameBufferInfo = 3;
// UpdateScreen alone, as while the game's CPU code draws a boot logo.
constexpr uint32_t kCaptureKindScreenUpdate = 4;

constexpr uint32_t kCaptureEncodingRaw = 0;
constexpr uint32_t kCaptureEncodingZlib = 1;

constexpr uint32_t kCaptureViCount = 14;
constexpr uint32_t kCaptureDpcCount = 8;
constexpr uint32_t kCaptureSpMemorySize = 4096;
constexpr uint32_t kCaptureRomHeaderSize = 64;
constexpr uint32_t kCaptureHeaderSize = 8 + 4 + 4 + kCaptureRomHeaderSize;

// Indices into CaptureFrame::vi.
enum CaptureViRegister : uint32_t {
    kViStatus,
    kViOrigin,
    kViWidth,
    kViInterrupt,
    kViCurrentLine,
    kViTiming,
    kViVSync,
    kViHSync,
    kViLeap,
    kViHStart,
    kViVStart,
    kViVBurst,
    kViXScale,
    kViYScale
};

// Indices into CaptureFrame::dpc.
enum CaptureDpcRegister : uint32_t {
    kDpcStart,
    kDpcEnd,
    kDpcCurrent,
    kDpcStatus,
    kDpcClock,
    kDpcBufferBusy,
    kDpcPipeBusy,
    kDpcTmem
};

struct CaptureFrame {
    uint32_t kind = kCaptureKindDisplayList;
    uint32_t vi[kCaptureViCount] = {};
    uint32_t dpc[kCaptureDpcCount] = {};
    uint8_t dmem[kCaptureSpMemorySize] = {}; // 32-bit words in host order
    uint8_t imem[kCaptureSpMemorySize] = {}; // 32-bit words in host order
    std::vector<uint8_t> rdram;              // 32-bit words in host order
    // Host-call frames only.
    uint32_t hostCall = 0;
    uint32_t hostAddress = 0;
    uint32_t hostSize = 0;
};

// Whether frames of this kind hold registers, SP memory and RDRAM.
inline bool CaptureKindHasMemory(uint32_t kind) {
    return kind != kCaptureKindHostCall;
}

struct CaptureFile {
    uint32_t rdramSize = 0x400000;
    uint8_t romHeader[kCaptureRomHeaderSize] = {}; // as the host holds it
    std::vector<CaptureFrame> frames;
};

// Parses a capture held in memory; `name` is used in messages. On failure `out` is untouched;
// a capture whose frames do not fit in memory fails with "<name>: too large for memory".
bool ParseCaptureBytes(const std::vector<uint8_t>& bytes, const std::string& name, CaptureFile& out,
                       std::string& error);

// A capture's header and frame layout, checked without inflating its RDRAM images.
struct CaptureLayout {
    uint32_t rdramSize = 0;
    uint32_t frameCount = 0;
};

// Checks all that ParseCaptureBytes checks but the zlib streams of the RDRAM images (their
// stored lengths are checked), keeping no frame: cheap in time and memory.
bool CheckCaptureLayout(const std::vector<uint8_t>& bytes, const std::string& name,
                        CaptureLayout& out, std::string& error);

// Serialises a capture; RDRAM images are zlib-compressed when `compress` is set.
bool SerializeCapture(const CaptureFile& capture, bool compress, std::vector<uint8_t>& out,
                      std::string& error);

// Reads and parses a capture file; `path` names it in messages, as for ParseCaptureBytes.
bool ReadCaptureFile(const std::string& path, CaptureFile& out, std::string& error);
bool CheckCaptureFileLayout(const std::string& path, CaptureLayout& out, std::string& error);
bool WriteCaptureFile(const std::string& path, const CaptureFile& capture, bool compress,
                      std::string& error);
