// The display-list fuzzer's seeds play as the frames they are made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display_list_fuzz_input.h"
#include "display_list_seed_scenes.h"

namespace {

bool DrawsSomething(const FuzzOutcome& o) {
    return std::any_of(o.ops.begin(), o.ops.end(), [](const std::string& op) {
        return op.rfind("Draw", 0) == 0 || op.rfind("vertices", 0) == 0 ||
               op.rfind("Clear", 0) == 0;
    });
}

TEST(DisplayListSeed, EachSeedDrawsWhatItsFrameDraws) {
    FuzzPlayer player;
    const std::vector<SeedFrame> frames = DisplayListSeedFrames();
    ASSERT_GE(frames.size(), 20u);
    for (const SeedFrame& f : frames) {
        SCOPED_TRACE(f.name);
        std::vector<uint8_t> seed;
        std::string error;
        if (!MakeDisplayListFuzzSeed(player, f.frame, seed, error)) {
            ADD_FAILURE() << error;
            continue;
        }
        EXPECT_LE(seed.size(), kFuzzInputMaxSize);
        const FuzzOutcome played = player.PlayFrame(f.frame);
        const FuzzOutcome seeded = player.PlayInput(seed);
        // A seed that lost its data would draw less, or elsewhere, or other textures.
        EXPECT_TRUE(DrawsSomething(played)) << ::testing::PrintToString(played.ops);
        EXPECT_EQ(played.ops, seeded.ops);
        EXPECT_EQ(played.textures, seeded.textures);
    }
}

uint32_t WordAt(const std::vector<uint8_t>& bytes, uint32_t at) {
    uint32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// A pointer into a moved block moves with it, in any of the address forms; the list
// address in the header and the microcode fields point at the copies.
TEST(DisplayListSeed, PointersFollowTheirBlocks) {
    FuzzPlayer player;
    SceneBuilder scene;
    const ShadedVertex v[3] = {
        {-100, 100, 255, 0, 0}, {100, 100, 0, 255, 0}, {-100, -100, 0, 0, 255}};
    PutShadedTriangleData(scene, v); // matrices at 0x190000 and 0x190040, vertices at 0x1900C0
    scene.SetUpGraphicsTask(0x00180000,
                            {{0xFF10013F, kSceneColorImage},
                             {0xDC080008, 0x00190080}, // viewport, physical
                             {0xDA380007, 0x80190000}, // projection, KSEG0
                             {0xDA380003, 0xA0190040}, // modelview, KSEG1
                             {0x01003006, 0x001900C0}, // vertices
                             {0x05000204, 0},          // triangle
                             {0xDB060018, 0x00300000}, // a zero block: stays
                             {0xDF000000, 0}},
                            kSignatureF3dzex);
    const CaptureFrame frame = scene.Finish();
    std::vector<uint8_t> seed;
    std::string error;
    ASSERT_TRUE(MakeDisplayListFuzzSeed(player, frame, seed, error)) << error;
    const uint32_t w = uint32_t(kFuzzHeaderSize) + WordAt(seed, kFuzzListAddress);
    ASSERT_EQ(WordAt(seed, w + 8), 0xDC080008u);
    const uint32_t data = WordAt(seed, w + 12) - 0x80; // where 0x190000 went
    EXPECT_EQ(WordAt(seed, w + 20), 0x80000000u | data);
    EXPECT_EQ(WordAt(seed, w + 28), 0xA0000000u | (data + 0x40));
    EXPECT_EQ(WordAt(seed, w + 36), data + 0xC0);
    EXPECT_EQ(WordAt(seed, w + 52), 0x00300000u);
    EXPECT_EQ(
        std::memcmp(seed.data() + kFuzzHeaderSize + data, frame.rdram.data() + 0x190000, 0x100), 0);
    // The microcode and its signature text are where the header says.
    EXPECT_EQ(WordAt(seed, kFuzzMicrocodeSize), kSceneUcodeSize);
    EXPECT_EQ(WordAt(seed, kFuzzMicrocodeDataSize), kSceneUcodeDataSize);
    EXPECT_EQ(std::memcmp(seed.data() + kFuzzHeaderSize + WordAt(seed, kFuzzMicrocodeAddress),
                          frame.rdram.data() + kSceneUcodeAddress, kSceneUcodeSize),
              0);
    EXPECT_EQ(std::memcmp(seed.data() + kFuzzHeaderSize + WordAt(seed, kFuzzMicrocodeDataAddress),
                          frame.rdram.data() + kSceneUcodeDataAddress, kSceneUcodeDataSize),
              0);
}

// A vertex word that reads like an address into a moved block (z = 0x18 over a zero
// pad: 0x00180000, the list's own address) is data, and stays as it is.
TEST(DisplayListSeed, DataThatLooksLikeAPointerStays) {
    FuzzPlayer player;
    SceneBuilder scene;
    const ShadedVertex v[3] = {
        {-100, 100, 255, 0, 0, 0x18}, {100, 100, 0, 255, 0, 0x18}, {-100, -100, 0, 0, 255, 0x18}};
    PutShadedTriangleData(scene, v);
    SetUpSceneFrame(scene, ShadedTriangleCommands());
    const CaptureFrame frame = scene.Finish();
    ASSERT_EQ(frame.rdram.size(), 0x400000u);
    uint32_t z;
    std::memcpy(&z, frame.rdram.data() + kSceneVertexAddress + 4, 4);
    ASSERT_EQ(z, 0x00180000u);
    std::vector<uint8_t> seed;
    std::string error;
    ASSERT_TRUE(MakeDisplayListFuzzSeed(player, frame, seed, error)) << error;
    const uint32_t w = uint32_t(kFuzzHeaderSize) + WordAt(seed, kFuzzListAddress);
    // The vertex command is the list's 12th; its pointer moved, the z words did not.
    ASSERT_EQ(WordAt(seed, w + 8 * 11), 0x01003006u);
    const uint32_t vertices = uint32_t(kFuzzHeaderSize) + WordAt(seed, w + 8 * 11 + 4);
    for (uint32_t k = 0; k < 3; ++k)
        EXPECT_EQ(WordAt(seed, vertices + 16 * k + 4), 0x00180000u) << k;
}

TEST(DisplayListSeed, AFrameTooLargeForTheWindowIsRefused) {
    FuzzPlayer player;
    SceneBuilder scene;
    scene.SetUpGraphicsTask(0x00180000, {{0xDF000000, 0}}, kSignatureF3dzex);
    for (uint32_t a = 0x00100000; a < 0x00110000; a += 4)
        scene.WriteWord(a, 1);
    std::vector<uint8_t> seed;
    std::string error;
    EXPECT_FALSE(MakeDisplayListFuzzSeed(player, scene.Finish(), seed, error));
    EXPECT_NE(error.find("bytes of RDRAM"), std::string::npos) << error;
}

} // namespace
