// Scene pieces for fog, two-cycle combine modes and vertex lighting (F3DEX2).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "capture/scene_builder.h"

// One combiner cycle: (a - b) x c + d for colour and for alpha, in the RDP's
// per-slot input codes (colour a 0-15, b 0-15, c 0-31, d 0-7; alpha 0-7 each).
struct CombineCycle {
    uint32_t a, b, c, d;
    uint32_t aa, ab, ac, ad;
};

// Colour input codes by slot, and alpha codes, that the scenes use.
constexpr uint32_t kCcCombined = 0, kCcPrim = 3, kCcShade = 4, kCcEnv = 5;
constexpr uint32_t kCcZeroA = 15, kCcZeroB = 15, kCcZeroC = 31, kCcZeroD = 7;
constexpr uint32_t kCcPrimAlphaC = 10;
constexpr uint32_t kAcCombined = 0, kAcShade = 4, kAcZero = 7;

inline DisplayCommand SetCombineCommand(const CombineCycle& c0, const CombineCycle& c1) {
    const uint32_t w0 = 0xFC000000u | (c0.a & 0xF) << 20 | (c0.c & 0x1F) << 15 | (c0.aa & 7) << 12 |
                        (c0.ac & 7) << 9 | (c1.a & 0xF) << 5 | (c1.c & 0x1F);
    const uint32_t w1 = (c0.b & 0xF) << 28 | (c1.b & 0xF) << 24 | (c1.aa & 7) << 21 |
                        (c1.ac & 7) << 18 | (c0.d & 7) << 15 | (c0.ab & 7) << 12 |
                        (c0.ad & 7) << 9 | (c1.d & 7) << 6 | (c1.ab & 7) << 3 | (c1.ad & 7);
    return {w0, w1};
}

inline DisplayCommand PrimColorCommand(uint32_t rgba) {
    return {0xFA000000u, rgba};
}
inline DisplayCommand EnvColorCommand(uint32_t rgba) {
    return {0xFB000000u, rgba};
}
inline DisplayCommand FogColorCommand(uint32_t rgba) {
    return {0xF8000000u, rgba};
}
// F3DEX2 move-word fog: multiplier and offset as signed halves.
inline DisplayCommand FogFactorCommand(int16_t multiplier, int16_t offset) {
    return {0xDB080000u, uint32_t(uint16_t(multiplier)) << 16 | uint16_t(offset)};
}
// F3DEX2 geometry mode: clear everything, set `bits`.
inline DisplayCommand GeometryModeCommand(uint32_t bits) {
    return {0xD9000000u, bits};
}
constexpr uint32_t kGeomShade = 0x4, kGeomFog = 0x10000, kGeomLighting = 0x20000,
                   kGeomSmooth = 0x200000;
// Other-mode low word from bit 3 up (render mode and blender), and the cycle type.
inline DisplayCommand RenderModeCommand(uint32_t low) {
    return {0xE200001Cu, low};
}
inline DisplayCommand CycleTypeCommand(uint32_t type) {
    return {0xE3000A01u, type << 20};
}

// Blender: fog colour by shade alpha over the pixel in cycle 1, the pixel in cycle 2.
constexpr uint32_t kRenderModeFogShade = 0xCB020000u;

// F3DEX2 light commands: count, and a 16-byte light record at `address`.
inline DisplayCommand LightCountCommand(uint32_t lights) {
    return {0xDB020000u, lights * 24};
}
// Light `index` (0-based; the one at the count is the ambient light).
inline DisplayCommand LightCommand(uint32_t index, uint32_t address) {
    const uint32_t offset = (index + 2) * 24;
    return {0xDC08000Au | (offset / 8) << 8, address};
}
inline void PutLight(SceneBuilder& scene, uint32_t address, uint8_t r, uint8_t g, uint8_t b,
                     int8_t dx = 0, int8_t dy = 0, int8_t dz = 0) {
    for (uint32_t copy = 0; copy < 8; copy += 4) {
        scene.WriteByte(address + copy, r);
        scene.WriteByte(address + copy + 1, g);
        scene.WriteByte(address + copy + 2, b);
        scene.WriteByte(address + copy + 3, 0);
    }
    scene.WriteByte(address + 8, uint8_t(dx));
    scene.WriteByte(address + 9, uint8_t(dy));
    scene.WriteByte(address + 10, uint8_t(dz));
    for (uint32_t o = 11; o < 16; o++)
        scene.WriteByte(address + o, 0);
}

constexpr uint32_t kSceneLightAddress = 0x00190400;
constexpr uint32_t kSceneSecondTriangle = kSceneVertexAddress + 48;

// Shaded-triangle set-up, then the triangle of slots 0-2 and a second one loaded
// from kSceneSecondTriangle; `extra` goes before the first vertex load.
inline std::vector<DisplayCommand> TwoTriangleCommands(const std::vector<DisplayCommand>& modes,
                                                       uint32_t geometryMode) {
    std::vector<DisplayCommand> list = ShadedTriangleCommands();
    list.erase(list.end() - 2, list.end()); // vertex load and triangle come last
    for (DisplayCommand& c : list)
        if (c.first == 0xD9000000u) c.second = geometryMode;
    list.insert(list.end(), modes.begin(), modes.end());
    list.push_back({0x01003006, kSceneVertexAddress});
    list.push_back({0x05000204, 0});
    list.push_back({0x01003006, kSceneSecondTriangle});
    list.push_back({0x05000204, 0});
    return list;
}

// Upper-left half (35, 26)-(285, 26)-(35, 214) and lower-right half of the same square.
inline void PutTwoTriangles(SceneBuilder& scene, ShadedVertex first, ShadedVertex second) {
    const ShadedVertex a[3] = {{-100, 100, first.r, first.g, first.b, first.z, first.a},
                               {100, 100, first.r, first.g, first.b, first.z, first.a},
                               {-100, -100, first.r, first.g, first.b, first.z, first.a}};
    const ShadedVertex b[3] = {{100, 100, second.r, second.g, second.b, second.z, second.a},
                               {100, -100, second.r, second.g, second.b, second.z, second.a},
                               {-100, -100, second.r, second.g, second.b, second.z, second.a}};
    PutShadedTriangleData(scene, a);
    PutShadedVertices(scene, kSceneSecondTriangle, b, 3);
}

// A lit surface of `strips` x 15 quads (two triangles each): rows of 16 vertices,
// loaded two rows (32 slots) at a time, with normals that vary across the grid.
constexpr uint32_t kLitModelVertices = 0x00200000 + 0x8000;
inline std::vector<DisplayCommand> PutLitModel(SceneBuilder& scene, uint32_t strips) {
    constexpr uint32_t kColumns = 16;
    std::vector<DisplayCommand> list;
    PutLight(scene, kSceneLightAddress, 220, 200, 160, 40, 60, 90);
    PutLight(scene, kSceneLightAddress + 16, 30, 30, 50);
    list.push_back(LightCountCommand(1));
    list.push_back(LightCommand(0, kSceneLightAddress));
    list.push_back(LightCommand(1, kSceneLightAddress + 16));
    for (uint32_t s = 0; s < strips; s++) {
        const uint32_t address = kLitModelVertices + s * 32 * 16;
        for (uint32_t row = 0; row < 2; row++)
            for (uint32_t col = 0; col < kColumns; col++) {
                const double u = double(col) / (kColumns - 1);
                const double v = double(s + row) / double(strips);
                const double angle = (u + v) * 6.2832;
                ShadedVertex vx{int16_t(-110 + 220 * u),
                                int16_t(110 - 220 * v),
                                uint8_t(int8_t(std::lround(90 * std::cos(angle)))),
                                uint8_t(int8_t(std::lround(60 * std::sin(angle)))),
                                uint8_t(int8_t(80)),
                                int16_t((col * 7 + s) % 64 - 32)};
                PutShadedVertices(scene, address + (row * kColumns + col) * 16, &vx, 1);
            }
        list.push_back({0x01020040, address}); // 32 vertices into slots 0-31
        for (uint32_t col = 0; col + 1 < kColumns; col++) {
            const uint32_t a = col, b = col + 1, c = kColumns + col, d = kColumns + col + 1;
            list.push_back({0x06000000u | (a * 2) << 16 | (c * 2) << 8 | (b * 2),
                            (b * 2) << 16 | (c * 2) << 8 | (d * 2)});
        }
    }
    return list;
}
