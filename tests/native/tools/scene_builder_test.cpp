/*
 * Checks that the builders for synthetic N64 captures put each value at the byte where a captured
 * memory image holds it. RDRAM and DMEM are kept as 32-bit words in little-endian order, so the
 * place of an N64 byte is its address XOR 3, and that of a halfword its address XOR 2. Values go
 * in through a SceneBuilder and are looked up in the raw arrays of Frame(), which shows the layout
 * itself and not just that reads mirror writes. The CaptureBuilder tests then gather finished
 * frames and host calls into one file and check their order, kind and memory size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "capture/scene_builder.h"

#include <zlib.h>

namespace {

// Puts the word together byte by byte, so the result depends on neither the byte order nor the
// alignment rules of the machine running the test. There is no bounds check: offset + 3 must lie
// within the array.
uint32_t HostWord(const uint8_t* base, uint32_t offset) {
    // Each byte is widened before its shift, because a plain uint8_t promotes to int and 0xDF <<
    // 24 does not fit a signed 32-bit int.
    return uint32_t(base[offset]) | uint32_t(base[offset + 1]) << 8 |
           uint32_t(base[offset + 2]) << 16 | uint32_t(base[offset + 3]) << 24;
}

TEST(SceneBuilder, WordIsTheHostWordAtItsAddress) {
    SceneBuilder scene;
    scene.WriteWord(0x00100008, 0xDF000000);
    const CaptureFrame& frame = scene.Frame();
    // Host little-endian storage of the word: low byte first.
    EXPECT_EQ(frame.rdram[0x100008], 0x00);
    EXPECT_EQ(frame.rdram[0x10000B], 0xDF);
    EXPECT_EQ(HostWord(frame.rdram.data(), 0x100008), 0xDF000000u);
}

TEST(SceneBuilder, KsegAddressesMapToPhysical) {
    SceneBuilder scene;
    // KSEG0 and KSEG1 are two windows on the same physical memory. Taking off the bases 0x80000000
    // and 0xA0000000 leaves 0x10 and 0x20.
    scene.WriteWord(0x80000010, 0x11223344);
    scene.WriteWord(0xA0000020, 0x55667788);
    EXPECT_EQ(HostWord(scene.Frame().rdram.data(), 0x10), 0x11223344u);
    EXPECT_EQ(HostWord(scene.Frame().rdram.data(), 0x20), 0x55667788u);
}

TEST(SceneBuilder, ForcedMicrocodeCrcIsTheCodesCrc) {
    // With the first 2044 bytes fixed, the last four can bring a CRC-32 to any 32-bit value, so
    // the extremes 0 and 0xFFFFFFFF must be reachable too.
    for (uint32_t want : {0x700DE42Eu, 0u, 0xFFFFFFFFu, 0x12345678u}) {
        SceneBuilder scene;
        scene.FillMicrocodeCode(kSceneUcodeAddress, kSceneUcodeSize);
        // This has to be a copy: a reference would see the forced bytes as well, and the
        // comparisons below would compare the buffer with itself.
        const std::vector<uint8_t> before = scene.Frame().rdram;
        scene.ForceMicrocodeCrc(kSceneUcodeAddress, want);
        const std::vector<uint8_t>& r = scene.Frame().rdram;
        // The CRC runs over the 2048 bytes in the order they are stored, not in N64 byte order.
        EXPECT_EQ(uint32_t(::crc32(0L, r.data() + kSceneUcodeAddress, 2048)), want) << want;
        // Only the last four code bytes change.
        EXPECT_TRUE(std::equal(r.begin(), r.begin() + kSceneUcodeAddress + 2044, before.begin()));
        EXPECT_TRUE(std::equal(r.begin() + kSceneUcodeAddress + 2048, r.end(),
                               before.begin() + kSceneUcodeAddress + 2048));
    }
}

TEST(SceneBuilder, BytesSitAtTheXorThreePositions) {
    SceneBuilder scene;
    // Five bytes spill into a second word, which shows that the swap stays within each word: the
    // fifth has N64 address 0x2004 and lands at 0x2004 ^ 3 = 0x2007.
    scene.WriteBytes(0x2000, {0x10, 0x20, 0x30, 0x40, 0x50});
    const std::vector<uint8_t>& r = scene.Frame().rdram;
    EXPECT_EQ(r[0x2003], 0x10);
    EXPECT_EQ(r[0x2002], 0x20);
    EXPECT_EQ(r[0x2001], 0x30);
    EXPECT_EQ(r[0x2000], 0x40);
    EXPECT_EQ(r[0x2007], 0x50);
    // The N64 word made of those bytes is big-endian 0x10203040.
    EXPECT_EQ(scene.ReadWord(0x2000), 0x10203040u);
    EXPECT_EQ(scene.ReadByte(0x2004), 0x50);
}

TEST(SceneBuilder, HalvesSitAtTheXorTwoPositions) {
    SceneBuilder scene;
    // The half at 0x3000 moves to 0x3000 ^ 2 = 0x3002 and is stored low byte first there, so 0xBB
    // comes before 0xAA.
    scene.WriteHalf(0x3000, 0xAABB);
    scene.WriteHalf(0x3002, 0xCCDD);
    const std::vector<uint8_t>& r = scene.Frame().rdram;
    EXPECT_EQ(r[0x3002], 0xBB);
    EXPECT_EQ(r[0x3003], 0xAA);
    EXPECT_EQ(r[0x3000], 0xDD);
    EXPECT_EQ(r[0x3001], 0xCC);
    EXPECT_EQ(scene.ReadWord(0x3000), 0xAABBCCDDu);
}

TEST(SceneBuilder, WritesOutsideRdramThrow) {
    SceneBuilder scene(0x400000);
    EXPECT_THROW(scene.WriteWord(0x400000, 1), std::out_of_range);
    EXPECT_THROW(scene.WriteByte(0x400000, 1), std::out_of_range);
    // Address 2 is inside RDRAM but not word-aligned, and it is refused with the same exception as
    // an address past the end.
    EXPECT_THROW(scene.WriteWord(0x2, 1), std::out_of_range);
    // The last word that fits: 0x3FFFFC + 4 is exactly the size of the memory.
    EXPECT_NO_THROW(scene.WriteWord(0x3FFFFC, 1));
    SceneBuilder large(0x800000);
    EXPECT_NO_THROW(large.WriteWord(0x7FFFFC, 1));
    // An unsupported memory size fails in the constructor, with a different exception type from a
    // bad address.
    EXPECT_THROW(SceneBuilder(0x100000), std::invalid_argument);
}

TEST(SceneBuilder, DisplayListIsLaidOutInPairs) {
    SceneBuilder scene;
    // The returned size is in bytes: two commands of two words each make 16.
    const uint32_t size =
        scene.PlaceDisplayList(0x100000, {{0xE7000000, 0x00000000}, {0xDF000000, 0x12345678}});
    EXPECT_EQ(size, 16u);
    const uint8_t* r = scene.Frame().rdram.data();
    EXPECT_EQ(HostWord(r, 0x100000), 0xE7000000u);
    EXPECT_EQ(HostWord(r, 0x100004), 0x00000000u);
    EXPECT_EQ(HostWord(r, 0x100008), 0xDF000000u);
    EXPECT_EQ(HostWord(r, 0x10000C), 0x12345678u);
}

TEST(SceneBuilder, TaskFieldsLandAtTheirDmemOffsets) {
    SceneBuilder scene;
    // Apart from data_ptr, each field holds 0x1000 plus its index, so a swapped or shifted field
    // shows up at once. Field n belongs at 0xFC0 + 4 * n, which puts field 12, data_ptr, at 0xFF0.
    RspTask task{0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007,
                 0x1008, 0x1009, 0x100A, 0x100B, 0x00100000, 0x100D, 0x100E, 0x100F};
    scene.WriteTask(task);
    const uint8_t* dmem = scene.Frame().dmem;
    EXPECT_EQ(HostWord(dmem, 0xFC0), 0x1000u);       // type
    EXPECT_EQ(HostWord(dmem, 0xFC4), 0x1001u);       // flags
    EXPECT_EQ(HostWord(dmem, 0xFD0), 0x1004u);       // ucode
    EXPECT_EQ(HostWord(dmem, 0xFD8), 0x1006u);       // ucode_data
    EXPECT_EQ(HostWord(dmem, 0xFF0), 0x00100000u);   // data_ptr at +0x30
    EXPECT_EQ(HostWord(dmem, 0xFF4), 0x100Du);       // data_size
    EXPECT_EQ(HostWord(dmem, 0xFFC), 0x100Fu);       // yield_data_size, the last word
    // The word just below the task stays zero, so the write does not begin too early.
    EXPECT_EQ(HostWord(dmem, 0xFBC), 0u);
}

TEST(SceneBuilder, MicrocodeTextReadsAsN64Bytes) {
    SceneBuilder scene;
    scene.WriteMicrocodeText(0x201000, "RSP Gfx");
    const std::vector<uint8_t>& r = scene.Frame().rdram;
    EXPECT_EQ(r[0x201003], 'R');
    EXPECT_EQ(r[0x201002], 'S');
    EXPECT_EQ(r[0x201001], 'P');
    EXPECT_EQ(r[0x201000], ' ');
    EXPECT_EQ(r[0x201007], 'G');
    EXPECT_EQ(r[0x201005], 'x'); // N64 byte 0x201006
    EXPECT_EQ(r[0x201004], 0);   // terminator, N64 byte 0x201007
}

TEST(SceneBuilder, StandInCodeIsNonZeroAndRepeatable) {
    SceneBuilder a;
    SceneBuilder b;
    a.FillMicrocodeCode(0x200000, 0x1000, 7);
    b.FillMicrocodeCode(0x200000, 0x1000, 7);
    const std::vector<uint8_t>& r = a.Frame().rdram;
    for (uint32_t i = 0; i < 0x1000; ++i) ASSERT_NE(r[0x200000 + i], 0) << i;
    // The fill stops at its size: the first byte after 0x200000 + 0x1000 is untouched.
    EXPECT_EQ(r[0x201000], 0);
    EXPECT_EQ(0, std::memcmp(r.data() + 0x200000, b.Frame().rdram.data() + 0x200000, 0x1000));
    SceneBuilder c;
    // Only the last argument differs from the fills above, so it alone must change the bytes.
    c.FillMicrocodeCode(0x200000, 0x1000, 8);
    EXPECT_NE(0, std::memcmp(r.data() + 0x200000, c.Frame().rdram.data() + 0x200000, 0x1000));
}

TEST(SceneBuilder, GraphicsTaskPointsAtItsParts) {
    SceneBuilder scene;
    scene.SetUpGraphicsTask(0x00100000, {{0xDF000000, 0}}, kSignatureF3dzex);
    const uint8_t* dmem = scene.Frame().dmem;
    EXPECT_EQ(HostWord(dmem, 0xFC0), 1u);
    EXPECT_EQ(HostWord(dmem, 0xFF0), 0x00100000u);
    // One command is 8 bytes.
    EXPECT_EQ(HostWord(dmem, 0xFF4), 8u);
    EXPECT_EQ(scene.ReadWord(0x00100000), 0xDF000000u);
    const uint32_t code = HostWord(dmem, 0xFD0);
    const uint32_t codeSize = HostWord(dmem, 0xFD4);
    // The microcode CRC is taken over 2048 bytes, so the task must name at least that much code.
    EXPECT_GE(codeSize, 2048u);
    EXPECT_NE(scene.ReadWord(code), 0u);
    // The signature lies within the data area the task names.
    const uint32_t data = HostWord(dmem, 0xFD8);
    const uint32_t dataSize = HostWord(dmem, 0xFDC);
    std::string text;
    // ReadByte undoes the XOR 3 placement. In the raw bytes every four letters would be reversed
    // and the search would miss the text. Zero bytes are kept in the string and do not end the
    // search.
    for (uint32_t a = data; a < data + dataSize; ++a) text += char(scene.ReadByte(a));
    EXPECT_NE(text.find(kSignatureF3dzex), std::string::npos);
}

TEST(SceneBuilder, VideoRegistersGoToTheirSlots) {
    SceneBuilder scene;
    scene.SetVideo(0x00200280, 640, 0x006C02EC, 0x002501FF, 0x400, 0x800);
    const CaptureFrame& f = scene.Frame();
    // Slots are register numbers, so the arguments do not land side by side: the two after the
    // width go to 9 and 10, and the scales skip 11 to reach 12 and 13.
    EXPECT_EQ(f.vi[1], 0x00200280u);
    EXPECT_EQ(f.vi[2], 640u);
    EXPECT_EQ(f.vi[9], 0x006C02ECu);
    EXPECT_EQ(f.vi[10], 0x002501FFu);
    EXPECT_EQ(f.vi[12], 0x400u);
    EXPECT_EQ(f.vi[13], 0x800u);
    scene.SetDpcRegister(kDpcEnd, 0x1234);
    EXPECT_EQ(scene.Frame().dpc[1], 0x1234u);
}

TEST(CaptureBuilder, HeaderIsHeldWithWordsByteReversed) {
    CaptureBuilder capture;
    capture.SetRomHeader("SUPER GAME", 0xAABBCCDD, 0x11223344, 'E');
    const uint8_t* h = capture.File().romHeader;
    // N64 bytes 80 37 12 40 held as 40 12 37 80.
    EXPECT_EQ(h[0], 0x40);
    EXPECT_EQ(h[1], 0x12);
    EXPECT_EQ(h[2], 0x37);
    EXPECT_EQ(h[3], 0x80);
    EXPECT_EQ(HostWord(h, 16), 0xAABBCCDDu);
    EXPECT_EQ(HostWord(h, 20), 0x11223344u);
    // Name byte n sits at (32 + n) ^ 3.
    EXPECT_EQ(h[35], 'S');
    EXPECT_EQ(h[34], 'U');
    EXPECT_EQ(h[33], 'P');
    EXPECT_EQ(h[32], 'E');
    EXPECT_EQ(h[39], 'R');
    EXPECT_EQ(h[37], 'G'); // name byte 6 at 38 ^ 3
    // The ten letters are padded with spaces to the 20 bytes of the name field. Byte 20 is the
    // first one after the field and stays zero.
    EXPECT_EQ(h[(32 + 10) ^ 3], ' ');
    EXPECT_EQ(h[(32 + 19) ^ 3], ' ');
    EXPECT_EQ(h[(32 + 20) ^ 3], 0);
    // 62 ^ 3 is 61, so this line and the next look at the same byte, once by the formula and once
    // by its plain index.
    EXPECT_EQ(h[62 ^ 3], 'E');
    EXPECT_EQ(h[61], 'E');
}

TEST(CaptureBuilder, CollectsFramesOfItsSize) {
    CaptureBuilder capture(0x800000);
    // NewFrame hands its builder the capture's memory size. The write to 0x7FFFFC below would
    // throw in a 4 MB frame.
    SceneBuilder scene = capture.NewFrame(kCaptureKindRdpList);
    scene.WriteWord(0x7FFFFC, 0xCAFEF00D);
    capture.AddFrame(scene.Finish());
    capture.AddFrame(capture.NewFrame().Finish());
    const CaptureFile file = capture.Finish();
    EXPECT_EQ(file.rdramSize, 0x800000u);
    ASSERT_EQ(file.frames.size(), 2u);
    EXPECT_EQ(file.frames[0].kind, 2u);
    EXPECT_EQ(file.frames[1].kind, 1u);
    EXPECT_EQ(HostWord(file.frames[0].rdram.data(), 0x7FFFFC), 0xCAFEF00Du);
    // A frame must have the capture's own RDRAM size, so a 4 MB frame is refused by this 8 MB
    // capture.
    EXPECT_THROW(capture.AddFrame(SceneBuilder(0x400000).Finish()), std::invalid_argument);
}

TEST(CaptureBuilder, HostCallsGoBetweenFramesWithoutMemory) {
    CaptureBuilder capture;
    capture.AddFrame(capture.NewFrame().Finish());
    // Host calls share the frame list with the captured frames, so their position records when
    // they happened relative to those frames.
    capture.AddHostCall(kHostCallFBWrite, 0x100280, 4);
    capture.AddHostCall(kHostCallFBGetFrameBufferInfo);
    const CaptureFile file = capture.Finish();
    ASSERT_EQ(file.frames.size(), 3u);
    EXPECT_EQ(file.frames[1].kind, kCaptureKindHostCall);
    EXPECT_EQ(file.frames[1].hostCall, kHostCallFBWrite);
    EXPECT_EQ(file.frames[1].hostAddress, 0x100280u);
    EXPECT_EQ(file.frames[1].hostSize, 4u);
    EXPECT_TRUE(file.frames[1].rdram.empty());
    EXPECT_EQ(file.frames[2].hostCall, kHostCallFBGetFrameBufferInfo);
    EXPECT_FALSE(CaptureKindHasMemory(file.frames[1].kind));
    EXPECT_TRUE(CaptureKindHasMemory(file.frames[0].kind));
    // Zero is not accepted as a host call number.
    EXPECT_THROW(capture.AddHostCall(0), std::invalid_argument);
}

} // namespace
