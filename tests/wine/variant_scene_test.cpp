// Scenes of the game-specific microcodes, identified by their code's CRC (the YUV game by
// its name), played by replay-host through the DLL with Direct3D and OpenGL; hostile lists
// of every variant family end with both interrupts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/variant_scenes.h"
#include "process_runner.h"
#include "scene_captures.h"
#include "scene_player.h"

namespace {

using namespace variant_scenes;

std::vector<SceneApi> VariantApis() {
    return {{"Direct3D", Direct3DSettings()},
            {"OpenGL", OpenGLSettings(0), true},
            {"OpenGL1", OpenGLSettings(1), true}};
}

void CheckMatrixSlots(const Picture& p) {
    // Red over (35, 26)-(135, 101) through slot 0, green 150 pixels on through slot 1.
    for (double x : {45.0, 85.0, 125.0})
        for (double y : {36.0, 63.0, 91.0}) {
            ExpectTexelAt(p, x, y, kRed);
            ExpectTexelAt(p, x + 150, y, kGreen);
        }
    for (const auto& xy : {std::pair{160.0, 63.0}, {85.0, 150.0}, {235.0, 150.0}, {20.0, 63.0}})
        ExpectTexelAt(p, xy.first, xy.second, kBlue);
}

void CheckType8Sprite(const Picture& p) {
    ExpectQuadrants(p, kType8X, kType8Y, 32, 16, s2dex_scenes::kSpriteQuadrants, kBlue);
}

void CheckSpriteBase(const Picture& p) {
    const uint16_t* q = s2dex_scenes::kSpriteQuadrants;
    const uint16_t flipped[4] = {q[1], q[0], q[3], q[2]};
    ExpectQuadrants(p, kSpriteBaseX, kSpriteBaseY, 32, 16, flipped, kBlue);
}

void CheckYuvBackground(const Picture& p) {
    ExpectQuadrants(p, kYuvShownX, kYuvShownY, 16, 16, kYuvQuadrants, kBlue);
    // The decode went into RDRAM only: the screen there keeps the background.
    ExpectTexelAt(p, kYuvX + 8, kYuvY + 8, kBlue);
}

class VariantScene : public ::testing::TestWithParam<SceneApi> {};

TEST_P(VariantScene, FramesMatchTheirScenes) {
    const ApiSettingsGuard guard;
    const std::vector<CheckedScene> scenes = VariantCheckedScenes();
    std::vector<CaptureFile> captures;
    for (const CheckedScene& scene : scenes)
        captures.push_back(scene.capture);
    const std::vector<Picture> pictures =
        PlayScenes(captures, "variants_" + GetParam().name, GetParam().settings);
    ASSERT_EQ(pictures.size(), scenes.size());
    for (size_t i = 0; i < scenes.size(); ++i) {
        SCOPED_TRACE(scenes[i].name);
        scenes[i].check(pictures[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Apis, VariantScene, ::testing::ValuesIn(VariantApis()),
                         [](const ::testing::TestParamInfo<SceneApi>& info) {
                             return info.param.name;
                         });

// Hostile lists: addresses past the end of RDRAM or wrapping in 32 bits, counts and
// indices out of range, empty lists, recursion to a full stack. Each list ends with a
// full sync (the DP interrupt) and its end command.
constexpr uint32_t kEnd = 0x400000; // RDRAM size
constexpr uint32_t kEdgeList = kEnd - 16;

// The address of body command `index` of FrameCommands (six commands come first).
constexpr uint32_t BodyAddress(uint32_t index) {
    return kSceneListAddress + 8 * (6 + index);
}

std::vector<DisplayCommand> WithSky(std::vector<DisplayCommand> body) {
    // A sky payload whose triangle has no height.
    body.push_back({0xB4000000, 0xCE000000});
    for (int i = 0; i < 39; i++)
        body.push_back({0xB4000000, 0});
    return body;
}

struct HostileCase {
    const char* name;
    uint32_t crc;
    const char* signature;
    uint32_t endCommand;
    std::vector<DisplayCommand> body;
    void (*data)(SceneBuilder&);
};

void PutEdgeSky(SceneBuilder& scene) {
    // At the last 16 bytes of RDRAM: a sky command whose payload leaves RDRAM, and an end.
    scene.WriteWord(kEdgeList, 0xB4000000);
    scene.WriteWord(kEdgeList + 4, 0xCE000000);
    scene.WriteWord(kEdgeList + 8, 0xB8000000);
    scene.WriteWord(kEdgeList + 12, 0);
}

void PutHostileYuv(SceneBuilder& scene) {
    PutBigEndianWords(scene, kYuvMatrix,
                      {0x00010000, 0, 0, 0x00010000, 0x80008000, 1024u << 16 | 1024}); // X, Y < 0
    PutBigEndianWords(scene, kYuvMatrix + 32,
                      {0x00010000, 0, 0, 0x00010000, 0x7FFC7FFC, 1024u << 16 | 1024}); // far out
}

std::vector<HostileCase> HostileCases() {
    const std::vector<DisplayCommand> matrixSlots = {
        {0xBFFFFFFF, 0x00FFFFFF},   // bases at the top of the segment range
        {0x01000000, 0xFFFFFFF0},   // matrix address wraps in 32 bits
        {0x01C80000, 0},            // parameter of no slot
        {0xBC00000A, 0xFFFFFFFF},   // slot 7
        {0xBC000002, 0xFFFFFFFF},   // seven lights, billboard
        {0x04FFFE00, 0xFFFFFFF0},   // vertex address wraps
        {0xBF000000, kEnd - 16},    // vertex base near the end
        {0x04180000, 0},            // four vertices crossing the end
        {0x04FFFE00, 0},            // 32 vertices from slot 31
        {0x05000000, 0},            // empty DMA list
        {0x0501FFF0, kEnd - 0x100}, // 4095 triangles past the end
        {0x0500FFF0, 0},            // 4095 triangles of whatever RDRAM 0 holds
        {0x07000000, 0x00FFFFF8},   // counted call of no command beyond RDRAM
        {0x07010000, kEnd - 8},     // one command at the last 8 bytes
    };
    return {
        {"matrix slots", kCrcMatrixSlots, kF3dSignature, 0xB8000000, matrixSlots, nullptr},
        {"matrix slots, no offset", kCrcNoOffset, kF3dSignature, 0xB8000000, matrixSlots, nullptr},
        {"12-byte vertices and sky", kCrcTwelveByte, kF3dSignature, 0xB8000000,
         WithSky({{0x07000000, 0x00FFFFFF},  // colour table beyond RDRAM
                  {0x04F00000, kEnd - 8},    // 16 vertices crossing the end
                  {0x04F00000, 0x00100000},  // their colours beyond RDRAM
                  {0xB1FFFFFF, 0xFFFFFFFF},  // triangles of slot 15
                  {0x06000000, kEdgeList}}), // the sky at the very end
         PutEdgeSky},
        {"sky", kCrcSky, kF3dSignature, 0xB8000000, WithSky({{0x06000000, kEdgeList}}), PutEdgeSky},
        {"vertex index / 5",
         kCrcFifthVertex,
         kF3dSignature,
         0xB8000000,
         {{0x04FFFFFF, kEnd - 16}, {0x04000000, 0}, {0xB1FFFFFF, 0xFFFFFFFF}},
         nullptr},
        {"first vertex 0",
         kCrcFirstZero,
         kF3dSignature,
         0xB8000000,
         {{0x0400FFFF, kEnd - 0x100}, {0x04000000, 0x00FFFFFF}},
         nullptr},
        {"packed lights and 5-bit triangles",
         kCrcPackedLights,
         kSignatureF3dzex,
         0xDF000000,
         {{0x01FFFFFF, kEnd - 16},  // 4095 vertices, first below 0
          {0x010010A0, kEnd - 8},   // one vertex into slot 79 crossing the end
          {0xDC00000E, 0xFFFFFFFF}, // normal array beyond RDRAM
          {0xDC07FF0A, kEnd - 8},   // a light far past the last one
          {0xDB020000, 0xFFFFFFFF}, // a huge light count
          {0xD9FFFFFF, 0x00060000}, // lighting and texture generation on
          {0x01001002, 0x00100000}, // one lit vertex: every light, no normal
          {0x1FFFFFFF, 0xFFFFFFFF}, // every index 31
          {0x10000000, 0}},
         nullptr},
        {"separate colours and control",
         kCrcSeparateColour,
         kF3dex1Signature,
         0xB8000000,
         {{0x0400FF00, 0xFFFFFFFF}, // 63 positions, masked into RDRAM
          {0x02000000, kEnd - 4},   // their colours crossing the end
          {0x00000000, 0x00FFFFFF}, // call beyond RDRAM: none
          {0x05000000, 1},          // skip four
          {0x80000000, 0},
          {0x80000000, 0},
          {0x80000000, 0},
          {0x80000000, 0},
          {0x06000000, BodyAddress(8) - 16}, // calls itself until the stack is full
          {0xBC00058C, BodyAddress(9) - 16}, // the same through the move word
          {0x07000001, 0},                   // a branch of another kind: nothing
          {0xE4000000, 0}},                  // texture rectangle: operands from the sync
         nullptr},
        {"numbered calls",
         kCrcCallByNumber,
         kF3dex1Signature,
         0xB8000000,
         {{0x0E000000, BodyAddress(0)}, // calls itself until the stack is full
          {0x06000000, 0x00020000},     // no call here
          {0x0E000000, 0x00FFFFFF}},    // masked to the last byte: the list ends there
         nullptr},
        {"record lists",
         kCrcRecordLists,
         kF3dex1Signature,
         0xB8000000,
         {{0x80000000, 0}, // skips the pair after it
          {0x00000001, 5},
          {0x00000000, 0x00FFFFFF},
          {0x00000000, kEnd - 36}}, // record crossing the end: the level ends
         nullptr},
        {"sprite record",
         kCrcSpriteRecord,
         kF3dSignature,
         0xB8000000,
         {{0x09000000, kEnd - 24},  // record crossing the end
          {0x09000000, 0x00FFFFFF}, // masked to the last byte
          {0x09000000, 0x00100000}, // a record of zero scale
          {0xBE000000, 0},
          {0xBD000000, 0x7FFF8000}},
         nullptr},
        {"sprite base",
         kCrcSpriteBase,
         kF3dex1Signature,
         0xB8000000,
         {{0x09000000, 0x00FFFFFF}, // masked to the last byte
          {0xBE00FFFF, 0xFFFFFFFF},
          {0xBD000000, 0}, // draws and restores
          {0xBD000000, 0}, // the matrix pop on an empty stack
          {0x09000000, kEnd - 4},
          {0xBD000000, 0x80008000}},
         nullptr},
        {"YUV background",
         0,
         kSignatureF3dzex,
         0xDF000000,
         {texture_scenes::SetTextureImageCommand(1, 2, 1024, kEnd - 64),
          texture_scenes::SetTileCommand({1, 2, 0, 0, 7}),
          {0xFF10013F, kEnd - 320}, // colour image at the end of RDRAM
          {0xDC170000, 0x80000000 | kYuvMatrix},
          {0xDA000000, 0},
          {0xDC170000, 0x80000000 | (kYuvMatrix + 32)},
          {0xDA000000, 0},
          {0x02000000, 0x80FFFFF0}}, // the modify-vertex form, record beyond RDRAM
         PutHostileYuv},
    };
}

TEST(VariantHostile, ListsEndWithBothInterruptsAndNoFault) {
    const ApiSettingsGuard guard;
    const std::vector<HostileCase> cases = HostileCases();
    const TemporaryFolder folder("variant_hostile");
    std::vector<std::string> paths;
    for (size_t i = 0; i < cases.size(); i++) {
        const HostileCase& c = cases[i];
        const std::string rom = std::string(c.crc == 0 ? "OgreBattle64" : "HOSTILE VARIANT");
        const CaptureFile capture = VariantCapture(rom.c_str(), FrameCommands(c.body, c.endCommand),
                                                   c.signature, c.crc, c.data);
        paths.push_back(folder / ("hostile" + std::to_string(i) + ".n64cap"));
        std::string error;
        ASSERT_TRUE(WriteCaptureFile(paths.back(), capture, false, error)) << error;
    }
    for (const SceneApi& api : VariantApis()) {
        SCOPED_TRACE(api.name);
        const ScenePlay play = PlayCaptures(paths, folder / ("frames_" + api.name), api.settings);
        EXPECT_TRUE(play.ok) << play.log;
        const std::vector<uint32_t> interrupts = FrameInterrupts(play.log);
        ASSERT_EQ(interrupts.size(), cases.size()) << play.log;
        for (size_t i = 0; i < cases.size(); i++)
            EXPECT_EQ(interrupts[i], 0x21u) << cases[i].name << "\n" << play.log;
        EXPECT_NE(play.log.find("message boxes: 0"), std::string::npos) << play.log;
    }
}

} // namespace

std::vector<CheckedScene> VariantCheckedScenes() {
    using namespace variant_scenes;
    return {
        {"FourMatrixSlotsTenByteVerticesAndDmaTriangles", MatrixSlotCapture(), CheckMatrixSlots},
        {"Sprite2DOfTheType8Record", Type8SpriteCapture(), CheckType8Sprite},
        {"SelfPatchingSpriteBaseFlippedInX", SpriteBaseCapture(), CheckSpriteBase},
        {"YuvBackgroundDecodedIntoTheColourImage", YuvBackgroundCapture(), CheckYuvBackground,
         kReadsItsColourImage}};
}
