// Scenes of the game-specific microcodes, each identified by its code's CRC (or, for the
// YUV game, by its name on a standard microcode): four matrix slots with 10-byte
// vertices and a DMA triangle list, squares of 12-byte, packed-light and separate-colour
// vertices, Sprite2D sprites of the type-8 record and of the self-patching sprite base,
// and a YUV background decoded into the colour image.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "capture/s2dex_scenes.h"
#include "capture/scene_builder.h"
#include "capture/texture_scenes.h"

namespace variant_scenes {

using s2dex_scenes::PutBigEndianWords;
using texture_scenes::Rgba5551;

// CRCs of the known-microcode table that name the variants.
constexpr uint32_t kCrcMatrixSlots = 0x6AEF74F8;    // type 6
constexpr uint32_t kCrcSpriteRecord = 0x80129845;   // type 8
constexpr uint32_t kCrcTwelveByte = 0x7064A163;     // type 9
constexpr uint32_t kCrcPackedLights = 0x4E5F3E3B;   // type 10
constexpr uint32_t kCrcNoOffset = 0xBE0B83E7;       // type 11
constexpr uint32_t kCrcSpriteBase = 0xFC6529AA;     // type 12
constexpr uint32_t kCrcSky = 0xC02AC7BC;            // type 2
constexpr uint32_t kCrcFifthVertex = 0x2B94276F;    // type 4
constexpr uint32_t kCrcFirstZero = 0xB1870454;      // type 16
constexpr uint32_t kCrcSeparateColour = 0x2AD17281; // type 17
constexpr uint32_t kCrcCallByNumber = 0x57B8095A;   // type 18
constexpr uint32_t kCrcRecordLists = 0xA486BED3;    // type 19

// A signature text that would classify as the plain F3D family: the CRC decides.
constexpr const char* kF3dSignature = "RSP SW Version: 2.0D, 04-01-96";
constexpr const char* kF3dex1Signature = "RSP Gfx ucode F3DEX         1.23 Yoshitaka Yasumoto";

constexpr uint32_t kMatrices = 0x00160000; // two 64-byte matrices
constexpr uint32_t kTenByteVertices = 0x00160100;
constexpr uint32_t kDmaTriangles = 0x00160200;
constexpr uint32_t kViewport = 0x00160300;
constexpr uint32_t kType8Record = 0x00160400;
constexpr uint32_t kYuvMatrix = 0x00160500;
constexpr uint32_t kYuvImage = 0x00161000; // 16 x 16 YUV texels, 32 bytes a line

constexpr uint16_t kBlue = Rgba5551(0, 0, 31, 1);
constexpr uint16_t kRed = Rgba5551(31, 0, 0, 1);
constexpr uint16_t kGreen = Rgba5551(0, 31, 0, 1);

// A 4x4 matrix as the console keeps it: s15.16, integer halves then fraction halves.
inline void PutFixedMatrix(SceneBuilder& scene, uint32_t address, const double (&m)[4][4]) {
    for (uint32_t r = 0; r < 4; r++)
        for (uint32_t c = 0; c < 4; c++) {
            const uint32_t fixed = uint32_t(int32_t(std::lround(m[r][c] * 65536)));
            scene.WriteHalf(address + 8 * r + 2 * c, uint16_t(fixed >> 16));
            scene.WriteHalf(address + 32 + 8 * r + 2 * c, uint16_t(fixed & 0xFFFF));
        }
}

// Colour image, scissor, blue background through the raw other-mode command that every
// map has, then `body` and the map's end command.
inline std::vector<DisplayCommand> FrameCommands(const std::vector<DisplayCommand>& body,
                                                 uint32_t endCommand) {
    std::vector<DisplayCommand> list = {{0xFF10013F, kSceneColorImage},
                                        {0xED000000, (320u * 4 << 12) | (240u * 4)},
                                        {0xEF300000, 0}, // fill cycle
                                        FillColorCommand(kBlue),
                                        FillRectCommand(0, 0, 319, 239),
                                        {0xEF000000, 0}}; // one cycle, point sampled
    list.insert(list.end(), body.begin(), body.end());
    list.push_back({0xE9000000, 0}); // full sync
    list.push_back({endCommand, 0});
    return list;
}

// One frame of `commands` on a microcode whose first 2048 code bytes have `crc`.
inline CaptureFile VariantCapture(const char* romName, const std::vector<DisplayCommand>& commands,
                                  const char* signature, uint32_t crc,
                                  void (*data)(SceneBuilder&) = nullptr) {
    CaptureBuilder capture;
    capture.SetRomHeader(romName, 0x56415249, crc, 'E');
    SceneBuilder scene = capture.NewFrame();
    if (data) data(scene);
    scene.SetUpGraphicsTask(kSceneListAddress, commands, signature);
    if (crc != 0) scene.ForceMicrocodeCrc(kSceneUcodeAddress, crc);
    scene.SetVideo(kSceneColorImage, 320, 0x006C02EC, 0x002501FF, 0x200, 0x400);
    capture.AddFrame(scene.Finish());
    return capture.Finish();
}

// Four matrix slots: slot 0 scales model units by 1/128 (the viewport maps -1..1 onto
// the screen); slot 1 is a move of +120 model units in x times slot 0. Each of two
// squares of 10-byte vertices, (-100, 20)-(-20, 100), goes through one slot, and a DMA
// list of four triangles draws them: red over N64 pixels (35, 26)-(135, 101), green
// over (185, 26)-(285, 101).
inline void PutMatrixSlotData(SceneBuilder& scene) {
    const double scale[4][4] = {
        {1.0 / 128, 0, 0, 0}, {0, 1.0 / 128, 0, 0}, {0, 0, 1.0 / 128, 0}, {0, 0, 0, 1}};
    const double move[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {120, 0, 0, 1}};
    PutFixedMatrix(scene, kMatrices, scale);
    PutFixedMatrix(scene, kMatrices + 64, move);
    const int16_t corners[4][2] = {{-100, 100}, {-20, 100}, {-20, 20}, {-100, 20}};
    for (uint32_t square = 0; square < 2; square++)
        for (uint32_t k = 0; k < 4; k++) {
            const uint32_t a = kTenByteVertices + 10 * (4 * square + k);
            scene.WriteHalf(a, uint16_t(corners[k][0]));
            scene.WriteHalf(a + 2, uint16_t(corners[k][1]));
            scene.WriteHalf(a + 4, 0);
            scene.WriteByte(a + 6, square == 0 ? 255 : 0); // red
            scene.WriteByte(a + 7, square == 0 ? 0 : 255); // green
            scene.WriteByte(a + 8, 0);
            scene.WriteByte(a + 9, 255);
        }
    const uint32_t triangles[4][3] = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
    for (uint32_t t = 0; t < 4; t++) {
        scene.WriteWord(kDmaTriangles + 16 * t,
                        triangles[t][0] << 16 | triangles[t][1] << 8 | triangles[t][2]);
        for (uint32_t w = 1; w < 4; w++)
            scene.WriteWord(kDmaTriangles + 16 * t + 4 * w, 0);
    }
    const uint16_t viewport[8] = {640, 480, 0x1FF, 0, 640, 480, 0x1FF, 0};
    for (uint32_t i = 0; i < 8; i++)
        scene.WriteHalf(kViewport + 2 * i, viewport[i]);
}

inline CaptureFile MatrixSlotCapture() {
    const std::vector<DisplayCommand> body = {
        {0xFCFFFFFF, 0xFFFE793C},                   // combine: shade
        {0xB7000000, 0x00000204},                   // shade, smooth
        {0x03800010, kViewport},                    // viewport
        {0xBF000000 | kMatrices, kTenByteVertices}, // matrix and vertex bases
        {0x01000000, 0},                            // slot 0 = scale, slot 0 in use
        {0x01810000, 64},                           // slot 1 = move x slot 0
        {0x04180000, 0},                            // 4 vertices into 0..3 through slot 0
        {0xBC00000A, 1u << 6},                      // slot 1 in use
        {0x04180800, 40},                           // 4 vertices into 4..7 through slot 1
        {0x05000040, kDmaTriangles},                // 4 DMA triangles
    };
    return VariantCapture("DMA SLOTS", FrameCommands(body, 0xB8000000), kF3dSignature,
                          kCrcMatrixSlots, PutMatrixSlotData);
}

// Vertices in the other layouts: one square (-100, 20)-(-20, 100), model units times
// 1/128 through the projection, drawn red over N64 pixels (35, 26)-(135, 101) as the
// triangles (0, 1, 2) and (0, 2, 3).
constexpr uint32_t kLayoutMatrices = 0x00160600; // scale, then identity
constexpr uint32_t kLayoutVertices = 0x00160700;
constexpr uint32_t kLayoutColours = 0x00160800;
constexpr int16_t kLayoutCorners[4][2] = {{-100, 100}, {-20, 100}, {-20, 20}, {-100, 20}};

inline void PutLayoutMatrices(SceneBuilder& scene) {
    const double scale[4][4] = {
        {1.0 / 128, 0, 0, 0}, {0, 1.0 / 128, 0, 0}, {0, 0, 1.0 / 128, 0}, {0, 0, 0, 1}};
    const double identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    PutFixedMatrix(scene, kLayoutMatrices, scale);
    PutFixedMatrix(scene, kLayoutMatrices + 64, identity);
    const uint16_t viewport[8] = {640, 480, 0x1FF, 0, 640, 480, 0x1FF, 0};
    for (uint32_t i = 0; i < 8; i++)
        scene.WriteHalf(kViewport + 2 * i, viewport[i]);
}

// 12-byte vertices whose colour index 4 picks red from a table that starts with green.
inline void PutTwelveByteData(SceneBuilder& scene) {
    PutLayoutMatrices(scene);
    for (uint32_t k = 0; k < 4; k++) {
        const uint32_t a = kLayoutVertices + 12 * k;
        scene.WriteHalf(a, uint16_t(kLayoutCorners[k][0]));
        scene.WriteHalf(a + 2, uint16_t(kLayoutCorners[k][1]));
        scene.WriteHalf(a + 4, 0);
        scene.WriteByte(a + 6, 0);
        scene.WriteByte(a + 7, 4);
        scene.WriteHalf(a + 8, 0);
        scene.WriteHalf(a + 10, 0);
    }
    scene.WriteWord(kLayoutColours, 0x00FF00FF);
    scene.WriteWord(kLayoutColours + 4, 0xFF0000FF);
}

// F3D matrices and viewport, the colour table, 4 vertices into 0..3, two triangles.
inline CaptureFile TwelveByteCapture() {
    const std::vector<DisplayCommand> body = {
        {0xFCFFFFFF, 0xFFFE793C},               // combine: shade
        {0xB7000000, 0x00000204},               // shade, smooth
        {0x03800010, kViewport},                // viewport
        {0x01030040, kLayoutMatrices},          // projection, load
        {0x01020040, kLayoutMatrices + 64},     // modelview, load
        {0x07000000, kLayoutColours},           // colour table
        {0x04300000, kLayoutVertices},          // 4 vertices into 0..3
        {0xBF000000, 0u << 16 | 10u << 8 | 20}, // triangle 0, 1, 2
        {0xBF000000, 0u << 16 | 20u << 8 | 30}, // triangle 0, 2, 3
    };
    return VariantCapture("TWELVE BYTES", FrameCommands(body, 0xB8000000), kF3dSignature,
                          kCrcTwelveByte, PutTwelveByteData);
}

// 16-byte red vertices lit by light colours only (lighting is off: their own colours).
inline void PutPackedLightData(SceneBuilder& scene) {
    PutLayoutMatrices(scene);
    for (uint32_t k = 0; k < 4; k++) {
        const uint32_t a = kLayoutVertices + 16 * k;
        scene.WriteHalf(a, uint16_t(kLayoutCorners[k][0]));
        scene.WriteHalf(a + 2, uint16_t(kLayoutCorners[k][1]));
        for (uint32_t o = 4; o < 12; o += 2)
            scene.WriteHalf(a + o, 0);
        scene.WriteWord(a + 12, 0xFF0000FF);
    }
}

// F3DEX2 matrices and viewport, 4 vertices ending at slot 4, two triangles in one command.
inline CaptureFile PackedLightCapture() {
    const std::vector<DisplayCommand> body = {
        {0xFCFFFFFF, 0xFFFE793C},           // combine: shade
        {0xD9000000, 0x00200004},           // shade, smooth
        {0xDC080008, kViewport},            // viewport
        {0xDA380007, kLayoutMatrices},      // projection, load
        {0xDA380003, kLayoutMatrices + 64}, // modelview, load
        {0x01004008, kLayoutVertices},      // 4 vertices into 0..3
        {0x06000204, 0x00000406},           // triangles 0, 1, 2 and 0, 2, 3
    };
    return VariantCapture("PACKED LIGHTS", FrameCommands(body, 0xDF000000), kSignatureF3dzex,
                          kCrcPackedLights, PutPackedLightData);
}

// 8-byte positions and 4-byte red colours.
inline void PutSeparateColourData(SceneBuilder& scene) {
    PutLayoutMatrices(scene);
    for (uint32_t k = 0; k < 4; k++) {
        const uint32_t a = kLayoutVertices + 8 * k;
        scene.WriteHalf(a, uint16_t(kLayoutCorners[k][0]));
        scene.WriteHalf(a + 2, uint16_t(kLayoutCorners[k][1]));
        scene.WriteHalf(a + 4, 0);
        scene.WriteHalf(a + 6, 0);
        scene.WriteWord(kLayoutColours + 4 * k, 0xFF0000FF);
    }
}

// F3DEX1 matrices, the viewport (its move skips the two syncs after it), positions of 4
// vertices, their colours, two triangles in one command.
inline CaptureFile SeparateColourCapture() {
    const std::vector<DisplayCommand> body = {
        {0xFCFFFFFF, 0xFFFE793C},           // combine: shade
        {0xB7000000, 0x00000204},           // shade, smooth
        {0x03800010, kViewport},            // viewport
        {0xE7000000, 0},                    // pipe sync (skipped)
        {0xE7000000, 0},                    // pipe sync (skipped)
        {0x01030040, kLayoutMatrices},      // projection, load
        {0x01020040, kLayoutMatrices + 64}, // modelview, load
        {0x04001000, kLayoutVertices},      // positions of 4 vertices
        {0x02000000, kLayoutColours},       // their colours: 4 vertices into 0..3
        {0xB1000204, 0x00000406},           // triangles 0, 1, 2 and 0, 2, 3
    };
    return VariantCapture("SEPARATE COLOURS", FrameCommands(body, 0xB8000000), kF3dex1Signature,
                          kCrcSeparateColour, PutSeparateColourData);
}

// The Sprite2D texture of the S2DEX scenes (16 x 8 texels of four quadrants): the type-8
// record puts it at (60, 150), scale 0.5 (32 x 16 pixels), from its first texel.
constexpr uint32_t kType8X = 60, kType8Y = 150;
inline void PutType8Data(SceneBuilder& scene) {
    s2dex_scenes::PutS2dexData(scene);
    PutBigEndianWords(scene, kType8Record,
                      {s2dex_scenes::kSpriteImage, 0, 16u << 16 | 16, 8u << 16 | 0x0002,
                       512u << 16 | 512, 0x00000000, 0u << 16 | (kType8X * 4),
                       (kType8Y * 4) << 16});
}

inline CaptureFile Type8SpriteCapture() {
    const std::vector<DisplayCommand> body = {texture_scenes::Texel0CombineCommand(),
                                              {0x09000000, kType8Record}};
    return VariantCapture("SPRITE RECORD", FrameCommands(body, 0xB8000000), kF3dSignature,
                          kCrcSpriteRecord, PutType8Data);
}

// The self-patching sprite base: base, scale 0.5 flipped in x, draw at (200, 150); the
// second 0xBD is the matrix pop again.
constexpr uint32_t kSpriteBaseX = 200, kSpriteBaseY = 150;
inline void PutSpriteBaseData(SceneBuilder& scene) {
    s2dex_scenes::PutS2dexData(scene);
    PutBigEndianWords(scene, s2dex_scenes::kSprite2DRecord,
                      {s2dex_scenes::kSpriteImage, 0, 16u << 16 | 16, 8u << 16 | 0x0002, 0, 0});
}

inline CaptureFile SpriteBaseCapture() {
    const std::vector<DisplayCommand> body = {
        texture_scenes::Texel0CombineCommand(),
        {0x09000000, s2dex_scenes::kSprite2DRecord},
        {0xBE000100, 0x02000200},
        {0xBD000000, (kSpriteBaseX * 4) << 16 | (kSpriteBaseY * 4)},
        {0xBD000000, 0}};
    return VariantCapture("SPRITE BASE", FrameCommands(body, 0xB8000000), kF3dex1Signature,
                          kCrcSpriteBase, PutSpriteBaseData);
}

// A YUV block of four 8 x 8 quadrants, decoded at (100, 60) of the colour image; then
// that part of the colour image drawn as a texture at (200, 100). Quadrant colours
// (Y, U, V): (255, 128, 255), (128, 128, 128), (0, 255, 0), (100, 60, 200).
constexpr uint32_t kYuvX = 100, kYuvY = 60, kYuvShownX = 200, kYuvShownY = 100;
constexpr uint16_t kYuvQuadrants[4] = {0xFD3F, 0x8421, 0x0177, 0xC241};
inline void PutYuvData(SceneBuilder& scene) {
    const uint32_t words[4] = {0x80FFFFFF, 0x80808080, 0xFF000000, 0x3C64C864};
    for (uint32_t line = 0; line < 16; line++)
        for (uint32_t k = 0; k < 8; k++)
            scene.WriteWord(kYuvImage + 32 * line + 4 * k, words[(line >= 8) * 2 + (k >= 4)]);
    PutBigEndianWords(
        scene, kYuvMatrix,
        {0x00010000, 0, 0, 0x00010000, (kYuvX * 4) << 16 | (kYuvY * 4), 1024u << 16 | 1024});
}

inline CaptureFile YuvBackgroundCapture() {
    using namespace texture_scenes;
    TileFields yuv;
    yuv.format = 1;
    yuv.size = kSize16;
    yuv.tile = 7;
    TileFields load;
    load.size = kSize16;
    load.line = 4;
    load.tile = 7;
    TileFields draw = load;
    draw.tile = 0;
    const uint32_t shown = kSceneColorImage + (kYuvY * 320 + kYuvX) * 2;
    std::vector<DisplayCommand> body = {
        SetTextureImageCommand(1, kSize16, 16, kYuvImage),
        SetTileCommand(yuv),
        {0xDC170000, 0x80000000 | kYuvMatrix}, // object matrix: X 100, Y 60
        {0xDA000000, 0},                       // the background form
        kPipeSync,
        Texel0CombineCommand(),
        SetTextureImageCommand(kFormatRgba, kSize16, 320, shown),
        SetTileCommand(load),
        kLoadSync,
        {0xF4000000, 7u << 24 | (15u * 4) << 12 | (15u * 4)}, // load tile (0, 0)-(15, 15)
        kPipeSync,
        SetTileCommand(draw),
        SetTileSizeCommand(0, 0, 0, 15, 15)};
    const std::vector<DisplayCommand> rect =
        TexRectCommands(0, kYuvShownX, kYuvShownY, kYuvShownX + 16, kYuvShownY + 16, 0, 0, 1, 1);
    body.insert(body.end(), rect.begin(), rect.end());
    return VariantCapture("OgreBattle64", FrameCommands(body, 0xDF000000), kSignatureF3dzex, 0,
                          PutYuvData);
}

} // namespace variant_scenes
