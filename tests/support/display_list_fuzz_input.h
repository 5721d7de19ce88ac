// The display-list fuzzer's input: a 32-byte header, then the first 64 KiB of RDRAM
// (32-bit words in host order, as the host holds them). Header bytes:
//   0      flags (kFuzzFlag*)
//   1      game hack number (modulo 36)
//   2      microcode type selected with kFuzzFlagSelectMicrocode (modulo the type count)
//   3      segment number (low four bits) that gets the base at 24
//   4..23  task words: microcode, its size, microcode data, its size, display list
//          (the list is the DPC start with kFuzzFlagRdpList)
//   24     segment base (low 16 bits)
//   28     DPC end (RDP list only)
// Header words are host-order uint32 values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture_file.h"

class FakeHost;
class RecordingRender;

constexpr uint32_t kFuzzRdramSize = 0x10000;
constexpr size_t kFuzzHeaderSize = 32;
// Bytes past the RDRAM window are ignored.
constexpr size_t kFuzzInputMaxSize = kFuzzHeaderSize + kFuzzRdramSize;

constexpr uint32_t kFuzzMicrocodeAddress = 4;
constexpr uint32_t kFuzzMicrocodeSize = 8;
constexpr uint32_t kFuzzMicrocodeDataAddress = 12;
constexpr uint32_t kFuzzMicrocodeDataSize = 16;
constexpr uint32_t kFuzzListAddress = 20;
constexpr uint32_t kFuzzSegmentBase = 24;
constexpr uint32_t kFuzzDpcEnd = 28;

constexpr uint8_t kFuzzFlagHacks = 0x01;
constexpr uint8_t kFuzzFlagSkipFrame = 0x02;
constexpr uint8_t kFuzzFlagNoCulling = 0x04;
constexpr uint8_t kFuzzFlagForceDepth = 0x08;
constexpr uint8_t kFuzzFlagSelectMicrocode = 0x10;
constexpr uint8_t kFuzzFlagRdpList = 0x20;

// Empties the recorders and the texture cache and resets the interpreter, so that no
// run depends on the ones before it.
void ResetForFuzzInput(RecordingRender* render);

// Runs one input on `host`, whose RDRAM is kFuzzRdramSize bytes; inputs shorter than
// the header do nothing.
void RunDisplayListFuzzInput(FakeHost& host, RecordingRender* render, const uint8_t* data,
                             size_t size);

// What a frame or an input drew: the renderer's operations (with where each batch's
// vertices and each rectangle landed) and the texel CRC and size of every cached texture.
struct FuzzOutcome {
    std::vector<std::string> ops;
    std::vector<uint32_t> textures;
    bool operator==(const FuzzOutcome& o) const { return ops == o.ops && textures == o.textures; }
};

class GeometryRecordingRender;

// Plays capture frames and fuzz inputs on the fake devices, with the options and registers
// that a zero header gives (VI registers zero, no hacks, culling on, segment 0 at 0).
class FuzzPlayer {
  public:
    FuzzPlayer();
    ~FuzzPlayer();
    FuzzPlayer(const FuzzPlayer&) = delete;
    FuzzPlayer& operator=(const FuzzPlayer&) = delete;

    FuzzOutcome PlayFrame(const CaptureFrame& frame);
    FuzzOutcome PlayInput(const std::vector<uint8_t>& input);

  private:
    FuzzOutcome Observe() const;
    GeometryRecordingRender* render_;
};

// An input that plays a display-list or RDP-list frame of a capture: the microcode, its
// data, the list and every other non-zero 256-byte block of RDRAM are packed into the
// window. A word that points into a moved block moves with it; a word that only looks
// like such a pointer (a vertex coordinate, say) is told apart by playing the frame with
// the block copied elsewhere and the word pointing there: a pointer draws the same. False,
// with `error` set, when the blocks do not fit or the input draws other than the frame.
bool MakeDisplayListFuzzSeed(FuzzPlayer& player, const CaptureFrame& frame,
                             std::vector<uint8_t>& out, std::string& error);
