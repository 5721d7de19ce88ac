/*
 * Tests the capture format: a header followed by frames that hold registers, memories and an RDRAM
 * image, or a short record of a host call. Helpers build captures from seeds, serialize them raw
 * or zlib-compressed, and compare the parsed result field by field. The layout tests read the
 * bytes at fixed offsets, so writer and parser cannot drift together unnoticed. A table of damaged
 * files then runs through both the full parse and the cheaper layout check, which must agree
 * except on faults that only inflating reveals.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <zlib.h>

#include "capture/capture_file.h"

namespace {

// 8 bytes of magic, 4 of RDRAM size, 4 of frame count and 64 of ROM header.
constexpr size_t kHeaderSize = 80;
// Offsets from here on count from the start of a memory frame. Each builds on the one before: 4 +
// 14 * 4 puts the DPC words at 60, DMEM starts at 92, and the RDRAM data at 8292.
constexpr size_t kFrameKind = 0;
constexpr size_t kFrameVi = 4;
constexpr size_t kFrameDpc = kFrameVi + 14 * 4;
constexpr size_t kFrameDmem = kFrameDpc + 8 * 4;
constexpr size_t kFrameImem = kFrameDmem + 4096;
constexpr size_t kFrameEncoding = kFrameImem + 4096;
constexpr size_t kFrameLength = kFrameEncoding + 4;
constexpr size_t kFrameRdram = kFrameLength + 4;

// Reads byte by byte, so the result does not depend on the host's byte order. There is no bounds
// check: at + 3 must lie inside the vector, and callers check the size first where it matters.
uint32_t LoadLe(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// Overwrites four bytes in place and never grows the vector, so the offsets of later fields stay
// valid.
void StoreLe(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

// The same seed gives the same frame. Register values encode seed and index, so with seed 1 the VI
// word 13 is 1013 and the DPC word 7 is 2007, which the layout test relies on.
CaptureFrame MakeFrame(uint32_t kind, uint32_t rdramSize, uint32_t seed) {
    CaptureFrame frame;
    frame.kind = kind;
    for (uint32_t i = 0; i < 14; ++i)
        frame.vi[i] = seed * 1000 + i;
    for (uint32_t i = 0; i < 8; ++i)
        frame.dpc[i] = seed * 2000 + i;
    for (uint32_t i = 0; i < 4096; ++i) {
        frame.dmem[i] = uint8_t(i * 7 + seed);
        frame.imem[i] = uint8_t(i * 13 + seed);
    }
    frame.rdram.assign(rdramSize, 0);
    uint32_t state = seed + 1;
    // Sparse non-zero content so compression has work to do.
    for (uint32_t i = 0; i < rdramSize; i += 97) {
        // A linear congruential step, in which unsigned overflow simply wraps. The top byte is
        // taken because the low bits of such a generator repeat with short periods.
        state = state * 1664525u + 1013904223u;
        frame.rdram[i] = uint8_t(state >> 24);
    }
    return frame;
}

CaptureFile MakeCapture(uint32_t rdramSize, size_t frameCount) {
    CaptureFile capture;
    capture.rdramSize = rdramSize;
    // The header bytes run from 0xA0 to 0xDF, so a shift by one byte would show.
    for (uint32_t i = 0; i < 64; ++i)
        capture.romHeader[i] = uint8_t(0xA0 + i);
    // Kinds alternate, starting with a display list, and frame i gets seed i + 1, so frames differ
    // and a swapped order is noticed.
    for (size_t i = 0; i < frameCount; ++i) {
        capture.frames.push_back(
            MakeFrame(i % 2 == 0 ? kCaptureKindDisplayList : kCaptureKindRdpList, rdramSize,
                      uint32_t(i + 1)));
    }
    return capture;
}

std::vector<uint8_t> Serialize(const CaptureFile& capture, bool compress) {
    std::vector<uint8_t> bytes;
    std::string error;
    // ASSERT needs a function returning void, so a failure is only recorded here and the caller
    // still gets whatever is in bytes.
    EXPECT_TRUE(SerializeCapture(capture, compress, bytes, error)) << error;
    return bytes;
}

// Every frame is compared in all fields, the host-call ones too, which have to survive a memory
// frame unchanged.
void ExpectSameCapture(const CaptureFile& a, const CaptureFile& b) {
    EXPECT_EQ(a.rdramSize, b.rdramSize);
    EXPECT_EQ(0, std::memcmp(a.romHeader, b.romHeader, 64));
    // Stops before b is indexed past its end. A fatal failure leaves this helper only; the calling
    // test goes on.
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (size_t i = 0; i < a.frames.size(); ++i) {
        const CaptureFrame& x = a.frames[i];
        const CaptureFrame& y = b.frames[i];
        EXPECT_EQ(x.kind, y.kind) << "frame " << i;
        EXPECT_EQ(0, std::memcmp(x.vi, y.vi, sizeof(x.vi))) << "frame " << i;
        EXPECT_EQ(0, std::memcmp(x.dpc, y.dpc, sizeof(x.dpc))) << "frame " << i;
        EXPECT_EQ(0, std::memcmp(x.dmem, y.dmem, sizeof(x.dmem))) << "frame " << i;
        EXPECT_EQ(0, std::memcmp(x.imem, y.imem, sizeof(x.imem))) << "frame " << i;
        // Compared as one boolean, so a mismatch reports the frame number instead of the image
        // contents.
        EXPECT_TRUE(x.rdram == y.rdram) << "frame " << i;
        EXPECT_EQ(x.hostCall, y.hostCall) << "frame " << i;
        EXPECT_EQ(x.hostAddress, y.hostAddress) << "frame " << i;
        EXPECT_EQ(x.hostSize, y.hostSize) << "frame " << i;
    }
}

TEST(CaptureFile, RawLayoutFollowsTheFormat) {
    const CaptureFile capture = MakeCapture(0x400000, 1);
    const std::vector<uint8_t> bytes = Serialize(capture, false);
    // For one raw 4 MB frame this is 80 + 8292 + 4194304 = 4202676 bytes. It must hold before the
    // reads at fixed offsets below.
    ASSERT_EQ(bytes.size(), kHeaderSize + kFrameRdram + 0x400000);
    EXPECT_EQ(0, std::memcmp(bytes.data(), "N64CAP01", 8));
    EXPECT_EQ(LoadLe(bytes, 8), 0x400000u);
    EXPECT_EQ(LoadLe(bytes, 12), 1u);
    EXPECT_EQ(bytes[16], 0xA0);
    EXPECT_EQ(bytes[16 + 63], 0xA0 + 63);
    const size_t frame = kHeaderSize;
    EXPECT_EQ(LoadLe(bytes, frame + kFrameKind), 1u);
    EXPECT_EQ(LoadLe(bytes, frame + kFrameVi), 1000u);          // status
    EXPECT_EQ(LoadLe(bytes, frame + kFrameVi + 13 * 4), 1013u); // y-scale
    EXPECT_EQ(LoadLe(bytes, frame + kFrameDpc), 2000u);         // start
    EXPECT_EQ(LoadLe(bytes, frame + kFrameDpc + 7 * 4), 2007u); // TMEM
    EXPECT_EQ(bytes[frame + kFrameDmem + 5], uint8_t(5 * 7 + 1));
    EXPECT_EQ(bytes[frame + kFrameImem + 5], uint8_t(5 * 13 + 1));
    EXPECT_EQ(LoadLe(bytes, frame + kFrameEncoding), 0u);
    // Encoding 0 stores the image as it is, so the stored length has to equal the RDRAM size.
    EXPECT_EQ(LoadLe(bytes, frame + kFrameLength), 0x400000u);
    EXPECT_EQ(0, std::memcmp(bytes.data() + frame + kFrameRdram, capture.frames[0].rdram.data(),
                             0x400000));
}

TEST(CaptureFile, ZlibLayoutHoldsAStreamThatInflatesToTheImage) {
    const CaptureFile capture = MakeCapture(0x800000, 1);
    const std::vector<uint8_t> bytes = Serialize(capture, true);
    const size_t frame = kHeaderSize;
    ASSERT_GT(bytes.size(), frame + kFrameRdram);
    EXPECT_EQ(LoadLe(bytes, frame + kFrameEncoding), 1u);
    const uint32_t stored = LoadLe(bytes, frame + kFrameLength);
    // With encoding 1 the length field counts the compressed bytes, and the only frame must end
    // exactly at the end of the file.
    EXPECT_EQ(bytes.size(), frame + kFrameRdram + stored);
    std::vector<uint8_t> image(0x800000);
    // uncompress takes the buffer's capacity in this variable and leaves the number of bytes
    // produced in it.
    uLongf size = uLongf(image.size());
    ASSERT_EQ(uncompress(image.data(), &size, bytes.data() + frame + kFrameRdram, stored), Z_OK);
    EXPECT_EQ(size, 0x800000u);
    EXPECT_TRUE(image == capture.frames[0].rdram);
}

// The RDRAM vector stays empty, since a host call carries no memory image.
CaptureFrame HostCall(uint32_t call, uint32_t address, uint32_t size) {
    CaptureFrame frame;
    frame.kind = kCaptureKindHostCall;
    frame.hostCall = call;
    frame.hostAddress = address;
    frame.hostSize = size;
    return frame;
}

// A host call takes 16 bytes: kind, call, address and size. It has no registers or image, so the
// next memory frame starts right after it, and frames can no longer be found by multiplying an
// index by one frame size.
TEST(CaptureFile, HostCallFramesAreFourWordsBetweenMemoryFrames) {
    CaptureFile capture = MakeCapture(0x400000, 2);
    capture.frames.insert(capture.frames.begin() + 1, HostCall(kHostCallFBWrite, 0x100280, 4));
    capture.frames.push_back(HostCall(kHostCallFBGetFrameBufferInfo, 0, 0));
    const std::vector<uint8_t> bytes = Serialize(capture, false);
    // The inserted call comes right after the first raw memory frame, at the offset where a second
    // memory frame would otherwise begin.
    const size_t call = kHeaderSize + kFrameRdram + 0x400000;
    ASSERT_EQ(bytes.size(), kHeaderSize + 2 * (kFrameRdram + 0x400000) + 2 * 16);
    EXPECT_EQ(LoadLe(bytes, 12), 4u);
    EXPECT_EQ(LoadLe(bytes, call), 3u);
    EXPECT_EQ(LoadLe(bytes, call + 4), 2u);
    EXPECT_EQ(LoadLe(bytes, call + 8), 0x100280u);
    EXPECT_EQ(LoadLe(bytes, call + 12), 4u);
    EXPECT_EQ(LoadLe(bytes, call + 16), kCaptureKindRdpList); // the next memory frame
    CaptureFile back;
    std::string error;
    ASSERT_TRUE(ParseCaptureBytes(bytes, "calls", back, error)) << error;
    ExpectSameCapture(capture, back);
    ASSERT_EQ(back.frames.size(), 4u);
    EXPECT_EQ(back.frames[1].hostCall, kHostCallFBWrite);
    EXPECT_EQ(back.frames[1].hostAddress, 0x100280u);
    EXPECT_EQ(back.frames[1].hostSize, 4u);
    EXPECT_TRUE(back.frames[1].rdram.empty());
    EXPECT_EQ(back.frames[3].hostCall, kHostCallFBGetFrameBufferInfo);
    // Compressed captures hold them the same way.
    ASSERT_TRUE(ParseCaptureBytes(Serialize(capture, true), "calls", back, error)) << error;
    // back still held the frames of the raw parse, so this also shows that a parse replaces the
    // old frames and does not append to them.
    ExpectSameCapture(capture, back);
}

TEST(CaptureFile, HostCallFramesAreChecked) {
    CaptureFile capture = MakeCapture(0x400000, 1);
    // Call numbers 0 and 4 are both refused: 4 by the writer here, and 0 by the parser below,
    // after the byte has been patched into a valid file.
    capture.frames.push_back(HostCall(4, 0, 0));
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(SerializeCapture(capture, false, bytes, error));
    EXPECT_NE(error.find("frame 1 has unknown host call 4"), std::string::npos) << error;
    capture.frames.back().hostCall = kHostCallFBRead;
    bytes = Serialize(capture, false);
    const size_t call = kHeaderSize + kFrameRdram + 0x400000;
    CaptureFile back;
    StoreLe(bytes, call + 4, 0);
    EXPECT_FALSE(ParseCaptureBytes(bytes, "calls", back, error));
    EXPECT_NE(error.find("frame 1 has unknown host call 0"), std::string::npos) << error;
    // Puts the valid call back first, so that the cut on the next line is the only fault left.
    StoreLe(bytes, call + 4, 1);
    // Leaves 14 of the 16 bytes of the host call.
    bytes.resize(bytes.size() - 2);
    EXPECT_FALSE(ParseCaptureBytes(bytes, "calls", back, error));
    EXPECT_NE(error.find("the file ends inside frame 1"), std::string::npos) << error;
    // Many host calls after one memory frame are read.
    capture.frames.resize(1);
    // 100 calls take 1600 bytes, far less than one memory frame, so a parser must not judge the
    // frame count by assuming that each frame holds an image.
    for (int i = 0; i < 100; i++)
        capture.frames.push_back(HostCall(kHostCallFBRead, 0x100000, 4));
    ASSERT_TRUE(ParseCaptureBytes(Serialize(capture, false), "calls", back, error)) << error;
    EXPECT_EQ(back.frames.size(), 101u);
}

TEST(CaptureFile, RoundTripRaw) {
    const CaptureFile capture = MakeCapture(0x400000, 3);
    CaptureFile back;
    std::string error;
    // The name only labels error messages; the bytes come from memory and no such file is opened.
    ASSERT_TRUE(ParseCaptureBytes(Serialize(capture, false), "raw.n64cap", back, error)) << error;
    ExpectSameCapture(capture, back);
}

TEST(CaptureFile, RoundTripZlib) {
    const CaptureFile capture = MakeCapture(0x800000, 2);
    CaptureFile back;
    std::string error;
    ASSERT_TRUE(ParseCaptureBytes(Serialize(capture, true), "zlib.n64cap", back, error)) << error;
    ExpectSameCapture(capture, back);
}

TEST(CaptureFile, ScreenUpdateFramesSitBesideTheOtherKinds) {
    CaptureFile capture = MakeCapture(0x400000, 3);
    // Only the kind changes. The frame keeps its registers and image, so kind 4 has to use the
    // same layout as the other memory frames.
    capture.frames[1].kind = kCaptureKindScreenUpdate;
    const std::vector<uint8_t> bytes = Serialize(capture, true);
    EXPECT_EQ(LoadLe(bytes, kHeaderSize + kFrameKind), 1u);
    CaptureFile back;
    std::string error;
    ASSERT_TRUE(ParseCaptureBytes(bytes, "update.n64cap", back, error)) << error;
    ExpectSameCapture(capture, back);
    EXPECT_EQ(back.frames[1].kind, 4u);
}

TEST(CaptureFile, RoundTripThroughAFile) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "capture_file_test_roundtrip.n64cap").string();
    const CaptureFile capture = MakeCapture(0x400000, 2);
    std::string error;
    ASSERT_TRUE(WriteCaptureFile(path, capture, true, error)) << error;
    CaptureFile back;
    ASSERT_TRUE(ReadCaptureFile(path, back, error)) << error;
    ExpectSameCapture(capture, back);
    std::filesystem::remove(path);
}

// The four frames are two built by MakeCapture, one host call and one screen update, compressed,
// so their lengths in the file all have to be followed one by one.
TEST(CaptureFile, LayoutOfAFileCountsItsFramesOfEveryKind) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "capture_file_test_layout.n64cap").string();
    CaptureFile capture = MakeCapture(0x800000, 2);
    CaptureFrame call;
    call.kind = kCaptureKindHostCall;
    call.hostCall = kHostCallFBRead;
    capture.frames.insert(capture.frames.begin() + 1, call);
    capture.frames.push_back(MakeFrame(kCaptureKindScreenUpdate, 0x800000, 9));
    std::string error;
    ASSERT_TRUE(WriteCaptureFile(path, capture, true, error)) << error;
    CaptureLayout layout;
    ASSERT_TRUE(CheckCaptureFileLayout(path, layout, error)) << error;
    EXPECT_EQ(layout.rdramSize, 0x800000u);
    EXPECT_EQ(layout.frameCount, 4u);
    std::filesystem::remove(path);
    // The file has just been removed, and the same path must now give an error that names it.
    EXPECT_FALSE(CheckCaptureFileLayout(path, layout, error));
    EXPECT_NE(error.find(path + ": cannot open"), std::string::npos) << error;
}

TEST(CaptureFile, RefusedFileOnDiskNamesThePath) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "capture_file_test_bad.n64cap").string();
    {
        // The stream lives in its own block, so that it is closed and its text is on disk before
        // the file is read.
        std::ofstream file(path, std::ios::binary);
        // The text has to fill a whole header, or the file could be refused as truncated instead
        // of for its magic.
        file << "NOTACAPTUREFILE.................................................................";
    }
    CaptureFile out;
    std::string error;
    EXPECT_FALSE(ReadCaptureFile(path, out, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("bad magic"), std::string::npos) << error;
    std::filesystem::remove(path);
}

TEST(CaptureFile, MissingFileNamesThePath) {
    const std::string path = "/nonexistent-folder/none.n64cap";
    CaptureFile out;
    std::string error;
    EXPECT_FALSE(ReadCaptureFile(path, out, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
}

TEST(CaptureFile, SerializeRefusesFramesOfTheWrongSize) {
    CaptureFile capture = MakeCapture(0x400000, 1);
    // The frame now holds 0x1000 bytes while the capture still states 0x400000, and a refusal must
    // leave the output empty.
    capture.frames[0].rdram.resize(0x1000);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(SerializeCapture(capture, false, bytes, error));
    EXPECT_TRUE(bytes.empty());
    EXPECT_NE(error.find("frame 0"), std::string::npos) << error;
}

// Replaces frame 0's stored RDRAM with `stream` (zlib encoding).
void ReplaceZlibData(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& stream) {
    const size_t frame = kHeaderSize;
    // Drops everything after the fixed part of frame 0, later frames included, so it suits
    // captures with a single frame.
    bytes.resize(frame + kFrameRdram);
    StoreLe(bytes, frame + kFrameEncoding, 1);
    // The length is set from the new stream, so the file as a whole stays consistent and the fault
    // lies in the stream alone.
    StoreLe(bytes, frame + kFrameLength, uint32_t(stream.size()));
    bytes.insert(bytes.end(), stream.begin(), stream.end());
}

std::vector<uint8_t> ZlibOf(size_t size) {
    std::vector<uint8_t> plain(size, 0x11);
    // The bound is large enough for any result. compress then writes the real length back, and
    // without the trim below the spare zero bytes would count as data after the stream.
    uLongf packedSize = compressBound(uLong(size));
    std::vector<uint8_t> packed(packedSize);
    EXPECT_EQ(compress(packed.data(), &packedSize, plain.data(), uLong(size)), Z_OK);
    packed.resize(packedSize);
    return packed;
}

// The stream with a byte of its closing checksum changed.
std::vector<uint8_t> WithBadChecksum(std::vector<uint8_t> stream) {
    // A zlib stream ends with a four-byte checksum of the plain data, so the compressed data
    // before it still inflates in full.
    stream.back() ^= 0x55;
    return stream;
}

// A row builds a good capture from frames and compress, lets damage edit its bytes, and expects an
// error containing fault. The text needs to be only a distinctive part of the message.
struct MalformedCase {
    const char* label;
    size_t frames;
    bool compress;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* fault;
    bool inStream = false; // a fault inside a zlib stream, which only inflating finds
};

const size_t kFrame0 = kHeaderSize;
// Equals 80 + 8292 + 4194304. It holds for 4 MB images stored raw, because a compressed frame 0
// would have another length.
const size_t kFrame1 = kHeaderSize + kFrameRdram + 0x400000; // raw frames only

// The rows separate faults that look alike. A file cut exactly at kFrame1 ends before frame 1,
// while one cut later ends inside it. Cutting 5 bytes from the image leaves 4194299 of 4194304.
// Large frame counts must be refused because the data runs out at frame 1, with the count from the
// header quoted in the message.
const MalformedCase g_malformedCases[] = {
    {"empty file", 1, false, [](auto& b) { b.clear(); }, "truncated header"},
    {"short header", 1, false, [](auto& b) { b.resize(40); }, "truncated header"},
    {"bad magic", 1, false, [](auto& b) { b[7] = '2'; }, "bad magic"},
    {"rdram size", 1, false, [](auto& b) { StoreLe(b, 8, 0x200000); },
     "RDRAM size 0x200000 is not"},
    {"zero frames", 1, false, [](auto& b) { StoreLe(b, 12, 0); }, "frame count is 0"},
    {"large frame count", 1, false, [](auto& b) { StoreLe(b, 12, 1000000); },
     "the file ends before frame 1 (the header counts 1000000 frames)"},
    {"huge frame count", 1, false, [](auto& b) { StoreLe(b, 12, 0xFFFFFFFF); },
     "the file ends before frame 1 (the header counts 4294967295 frames)"},
    {"frames missing", 2, false, [](auto& b) { b.resize(kFrame1); },
     "the file ends before frame 1 (the header counts 2 frames)"},
    {"cut in registers", 1, false, [](auto& b) { b.resize(kFrame0 + kFrameVi + 10); },
     "the file ends inside frame 0"},
    {"cut in imem", 2, false, [](auto& b) { b.resize(kFrame1 + kFrameImem + 100); },
     "the file ends inside frame 1"},
    {"cut in rdram", 1, false, [](auto& b) { b.resize(b.size() - 5); },
     "the file ends inside frame 0 (its RDRAM needs 4194304 bytes, 4194299 left)"},
    {"second frame cut", 2, false, [](auto& b) { b.resize(b.size() - 0x300000); },
     "the file ends inside frame 1"},
    // Cut inside the first of three frames: too short for the frames counted, and the
    // message says where it ends.
    {"first of three frames cut", 3, false, [](auto& b) { b.resize(kFrame0 + kFrameRdram + 10); },
     "the file ends inside frame 0"},
    {"unknown kind", 1, false, [](auto& b) { StoreLe(b, kFrame0 + kFrameKind, 9); },
     "frame 0 has unknown kind 9"},
    {"unknown kind in frame 1", 2, false, [](auto& b) { StoreLe(b, kFrame1 + kFrameKind, 0); },
     "frame 1 has unknown kind 0"},
    {"unknown encoding", 1, false, [](auto& b) { StoreLe(b, kFrame0 + kFrameEncoding, 2); },
     "frame 0 has unknown RDRAM encoding 2"},
    {"raw length", 1, false, [](auto& b) { StoreLe(b, kFrame0 + kFrameLength, 0x3FFFFC); },
     "frame 0 raw RDRAM length 0x3FFFFC differs"},
    {"stored length beyond file", 1, true,
     [](auto& b) { StoreLe(b, kFrame0 + kFrameLength, 0x7FFFFFFF); },
     "the file ends inside frame 0"},
    {"zlib garbage", 1, true, [](auto& b) { ReplaceZlibData(b, std::vector<uint8_t>(100, 0xEE)); },
     "stream is corrupt", true},
    {"zlib stream cut", 1, true,
     [](auto& b) {
         std::vector<uint8_t> s = ZlibOf(0x400000);
         // Half a stream runs out before the 4 MB image is complete.
         s.resize(s.size() / 2);
         ReplaceZlibData(b, s);
     },
     "zlib RDRAM stream is cut short", true},
    {"zlib stream cut after the image", 1, true,
     [](auto& b) {
         std::vector<uint8_t> s = ZlibOf(0x800000);
         // The stream holds twice the expected image, so the 4 MB are complete long before the
         // missing last 8 bytes. It must still be reported as cut short, not as too large.
         s.resize(s.size() - 8);
         ReplaceZlibData(b, s);
     },
     "zlib RDRAM stream is cut short", true},
    // A longer image whose checksum is damaged: corrupt, not merely too long.
    {"zlib too large with a bad checksum", 1, true,
     [](auto& b) { ReplaceZlibData(b, WithBadChecksum(ZlibOf(0x400010))); },
     "zlib RDRAM stream is corrupt (incorrect data check)", true},
    {"zlib right size with a bad checksum", 1, true,
     [](auto& b) { ReplaceZlibData(b, WithBadChecksum(ZlibOf(0x400000))); },
     "zlib RDRAM stream is corrupt (incorrect data check)", true},
    {"zlib too small", 1, true, [](auto& b) { ReplaceZlibData(b, ZlibOf(0x1000)); },
     "inflates to 0x1000 bytes, expected 0x400000", true},
    {"zlib too large", 1, true, [](auto& b) { ReplaceZlibData(b, ZlibOf(0x400010)); },
     "inflates to more than 0x400000", true},
    {"zlib bytes after stream", 1, true,
     [](auto& b) {
         std::vector<uint8_t> s = ZlibOf(0x400000);
         // The stored length counts this extra byte, so it belongs to the frame but lies behind
         // the end of the zlib stream.
         s.push_back(0);
         ReplaceZlibData(b, s);
     },
     "after the end of the stream", true},
    {"trailing bytes", 1, false,
     [](auto& b) {
         // These bytes lie behind the last frame and no length field covers them, unlike the extra
         // byte in the row above.
         b.insert(b.end(), {1, 2, 3});
     },
     "3 trailing bytes"},
};

// Empty, but it lets both tests below run once for each row of the table.
class MalformedCapture : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedCapture, IsRefusedWithNameAndFault) {
    const MalformedCase& c = GetParam();
    // The 4 MB size is fixed because kFrame1 and several expected messages depend on it.
    std::vector<uint8_t> bytes = Serialize(MakeCapture(0x400000, c.frames), c.compress);
    c.damage(bytes);
    CaptureFile out;
    // A marker: a refused parse must leave the caller's capture as it was, without frames read
    // before the fault.
    out.rdramSize = 0x1234;
    std::string error;
    EXPECT_FALSE(ParseCaptureBytes(bytes, "damaged.n64cap", out, error));
    // rfind with position 0 can match only at the start, so the message must begin with the file
    // name.
    EXPECT_EQ(error.rfind("damaged.n64cap: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << "got: " << error;
    EXPECT_EQ(out.rdramSize, 0x1234u);
    EXPECT_TRUE(out.frames.empty());
}

// The layout check refuses the same files with the same words, but for the faults inside a
// zlib stream; those it passes, counting the frames.
TEST_P(MalformedCapture, LayoutCheckRefusesAllButStreamFaults) {
    const MalformedCase& c = GetParam();
    std::vector<uint8_t> bytes = Serialize(MakeCapture(0x400000, c.frames), c.compress);
    c.damage(bytes);
    CaptureLayout layout;
    std::string error;
    const bool passed = CheckCaptureLayout(bytes, "damaged.n64cap", layout, error);
    // The layout check does not inflate, so a file whose only fault is inside the stream passes
    // and its frames are counted.
    if (c.inStream) {
        EXPECT_TRUE(passed) << error;
        EXPECT_EQ(layout.rdramSize, 0x400000u);
        EXPECT_EQ(layout.frameCount, uint32_t(c.frames));
        return;
    }
    EXPECT_FALSE(passed);
    EXPECT_EQ(error.rfind("damaged.n64cap: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << "got: " << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedCapture, testing::ValuesIn(g_malformedCases),
                         [](const testing::TestParamInfo<MalformedCase>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so "bad
                             // magic" becomes bad_magic. Names must also be unique, so two labels
                             // may not differ in punctuation alone.
                             for (const char* p = info.param.label; *p; ++p) {
                                 // The cast matters because isalnum is undefined for negative char
                                 // values.
                                 name += std::isalnum(uint8_t(*p)) ? *p : '_';
                             }
                             return name;
                         });

} // namespace
