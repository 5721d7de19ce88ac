// Builds captures in memory for tests and sample scenes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture_file.h"

// The RSP task record (OSTask) the console leaves at the top of DMEM.
struct RspTask {
    uint32_t type = 1; // graphics task
    uint32_t flags = 0;
    uint32_t ucodeBoot = 0;
    uint32_t ucodeBootSize = 0;
    uint32_t ucode = 0;
    uint32_t ucodeSize = 0;
    uint32_t ucodeData = 0;
    uint32_t ucodeDataSize = 0;
    uint32_t dramStack = 0;
    uint32_t dramStackSize = 0;
    uint32_t outputBuff = 0;
    uint32_t outputBuffSize = 0;
    uint32_t dataPtr = 0; // the display list
    uint32_t dataSize = 0;
    uint32_t yieldDataPtr = 0;
    uint32_t yieldDataSize = 0;
};

constexpr uint32_t kRspTaskOffset = 0xFC0; // DMEM offset of the task record

using DisplayCommand = std::pair<uint32_t, uint32_t>; // (w0, w1)

// Where MakeGraphicsTask puts the microcode and buffers.
constexpr uint32_t kSceneUcodeAddress = 0x00200000;
constexpr uint32_t kSceneUcodeSize = 0x1000;
constexpr uint32_t kSceneUcodeDataAddress = 0x00201000;
constexpr uint32_t kSceneUcodeDataSize = 0x800;
constexpr uint32_t kSceneStackAddress = 0x00202000;
constexpr uint32_t kSceneStackSize = 0x400;
constexpr uint32_t kSceneOutputAddress = 0x00203000;
constexpr uint32_t kSceneOutputSize = 0x1000;
constexpr uint32_t kSceneYieldAddress = 0x00204000;
constexpr uint32_t kSceneYieldSize = 0xC00;

constexpr const char* kSignatureF3dex =
    "RSP Gfx ucode F3DEX       fifo 2.08  Yoshitaka Yasumoto 1999 Nintendo.";
constexpr const char* kSignatureF3dzex =
    "RSP Gfx ucode F3DZEX.NoN fifo 2.08  Yoshitaka Yasumoto 1999 Nintendo.";
constexpr const char* kSignatureS2dex2 =
    "RSP Gfx ucode S2DEX       fifo 2.08  Yoshitaka Yasumoto 1999 Nintendo.";

// A graphics task using the default microcode and buffer areas above.
RspTask MakeGraphicsTask(uint32_t listAddress, uint32_t listSize);

// One frame under construction. Addresses are N64 physical or KSEG0/KSEG1 addresses;
// writes outside RDRAM throw std::out_of_range.
class SceneBuilder {
public:
    explicit SceneBuilder(uint32_t rdramSize = 0x400000, uint32_t kind = kCaptureKindDisplayList);

    // RDRAM holds big-endian N64 words as host-order words: word at a is the uint32 at a.
    void WriteWord(uint32_t address, uint32_t value);
    void WriteHalf(uint32_t address, uint16_t value); // stored at a ^ 2
    void WriteByte(uint32_t address, uint8_t value);  // stored at a ^ 3
    void WriteBytes(uint32_t address, const std::vector<uint8_t>& bytes);
    uint32_t ReadWord(uint32_t address) const;
    uint8_t ReadByte(uint32_t address) const;

    // Places (w0, w1) pairs from `address` on; returns the list's size in bytes.
    uint32_t PlaceDisplayList(uint32_t address, const std::vector<DisplayCommand>& commands);

    void WriteDmemWord(uint32_t offset, uint32_t value);
    uint32_t ReadDmemWord(uint32_t offset) const;
    void WriteImemWord(uint32_t offset, uint32_t value);
    void WriteTask(const RspTask& task);

    // Microcode signature text as N64 bytes, zero-terminated.
    void WriteMicrocodeText(uint32_t address, const std::string& text);
    // Deterministic non-zero stand-in code bytes.
    void FillMicrocodeCode(uint32_t address, uint32_t size, uint32_t seed = 1);
    // Rewrites the last 4 of the 2048 code bytes at `address` so that their CRC-32, over
    // the bytes as RDRAM stores them (the microcode's identity), is `crc`.
    void ForceMicrocodeCrc(uint32_t address, uint32_t crc);

    // Lays out a whole graphics task: code, signature text, display list and task record.
    void SetUpGraphicsTask(uint32_t listAddress, const std::vector<DisplayCommand>& commands,
                           const std::string& signature);

    void SetViRegister(CaptureViRegister index, uint32_t value);
    void SetVideo(uint32_t origin, uint32_t width, uint32_t hStart, uint32_t vStart,
                  uint32_t xScale, uint32_t yScale);
    void SetDpcRegister(CaptureDpcRegister index, uint32_t value);

    const CaptureFrame& Frame() const { return m_frame; }
    CaptureFrame Finish() const { return m_frame; }

private:
    uint32_t Offset(uint32_t address, uint32_t width) const;

    CaptureFrame m_frame;
};

// Collects frames and the ROM header into a capture.
class CaptureBuilder {
public:
    explicit CaptureBuilder(uint32_t rdramSize = 0x400000);

    // Writes an N64 header (big-endian) byte: stored at offset ^ 3.
    void WriteHeaderByte(uint32_t offset, uint8_t value);
    void WriteHeaderWord(uint32_t offset, uint32_t value);
    // Internal name (offset 32, 20 chars, space padded), CRCs (16, 20), country (62).
    void SetRomHeader(const std::string& name, uint32_t crc1, uint32_t crc2, uint8_t country);

    // Frames of the kinds that hold memory: kCaptureKindDisplayList (played with
    // ProcessDList) and kCaptureKindRdpList (ProcessRDPList), built with NewFrame.
    SceneBuilder NewFrame(uint32_t kind = kCaptureKindDisplayList) const;
    void AddFrame(CaptureFrame frame);
    // A kCaptureKindHostCall frame: the host calls FBRead(address) (kHostCallFBRead),
    // FBWrite(address, size) (kHostCallFBWrite) or FBGetFrameBufferInfo
    // (kHostCallFBGetFrameBufferInfo) between the frames around it; memory stays as the
    // previous frame left it.
    void AddHostCall(uint32_t call, uint32_t address = 0, uint32_t size = 0);

    const CaptureFile& File() const { return m_file; }
    CaptureFile Finish() const { return m_file; }

private:
    CaptureFile m_file;
};

// Pieces of simple scenes on a 320 x 240 RGBA16 colour image (F3DEX2 and RDP commands).
constexpr uint32_t kSceneColorImage = 0x00100000;
constexpr uint32_t kSceneListAddress = 0x00180000;

DisplayCommand FillCycleCommand();                    // cycle type FILL
DisplayCommand FillColorCommand(uint16_t rgba5551);   // both halves the colour
DisplayCommand FillRectCommand(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry);

struct ShadedVertex {
    int16_t x, y;
    uint8_t r, g, b;
    int16_t z = 0;
    uint8_t a = 255;
};
constexpr uint32_t kSceneVertexAddress = 0x001900C0;
// `count` 16-byte N64 vertices from `address` on.
void PutShadedVertices(SceneBuilder& scene, uint32_t address, const ShadedVertex* v, uint32_t count);
// Matrices (x, y, z times 1/128), the viewport and three vertices; with the
// commands below, (-100, 100), (100, 100), (-100, -100) land on N64 pixels
// (35, 26), (285, 26), (35, 214).
void PutShadedTriangleData(SceneBuilder& scene, const ShadedVertex (&v)[3]);
// Blue background, then one smooth-shaded triangle of the data above.
std::vector<DisplayCommand> ShadedTriangleCommands();
// One frame: colour image and scissor, `body`, end of list; VI set for 320 x 240. The
// list runs on the microcode of `signature` (an F3DEX2 or S2DEX 2.x one).
void SetUpSceneFrame(SceneBuilder& scene, const std::vector<DisplayCommand>& body,
                     const char* signature = kSignatureF3dzex);
