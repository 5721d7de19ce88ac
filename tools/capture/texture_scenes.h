// Pieces of textured scenes: texture loads, tiles, texture rectangles and
// textured triangles, as F3DEX2 and RDP commands for the scene builder.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "capture/scene_builder.h"

namespace texture_scenes {

// Texel formats and sizes of the RDP.
constexpr uint32_t kFormatRgba = 0, kFormatCi = 2, kFormatIa = 3;
constexpr uint32_t kSize4 = 0, kSize8 = 1, kSize16 = 2;

// Where the scenes keep their texels and palettes.
constexpr uint32_t kTexelAddress = 0x00140000;
constexpr uint32_t kPaletteAddress = 0x00141000;
constexpr uint32_t kTexturedVertexAddress = 0x00190200;

// Combiner inputs: (a - b) x c + d in both cycles, colour and alpha.
struct CombineInputs {
    uint32_t a, b, c, d;     // colour
    uint32_t aa, ab, ac, ad; // alpha
};

inline DisplayCommand CombineCommand(const CombineInputs& one, const CombineInputs& two) {
    const uint32_t w0 = 0xFC000000 | (one.a & 15) << 20 | (one.c & 31) << 15 | (one.aa & 7) << 12 |
                        (one.ac & 7) << 9 | (two.a & 15) << 5 | (two.c & 31);
    const uint32_t w1 = (one.b & 15) << 28 | (two.b & 15) << 24 | (two.aa & 7) << 21 |
                        (two.ac & 7) << 18 | (one.d & 7) << 15 | (one.ab & 7) << 12 |
                        (one.ad & 7) << 9 | (two.d & 7) << 6 | (two.ab & 7) << 3 | (two.ad & 7);
    return {w0, w1};
}

// Colour and alpha straight from texel 0 in both cycles.
inline DisplayCommand Texel0CombineCommand() {
    const CombineInputs texel{15, 15, 31, 1, 7, 7, 7, 1};
    return CombineCommand(texel, texel);
}

// G_SETOTHERMODE_H of `length` bits at `shift`.
inline DisplayCommand OtherModeHighCommand(uint32_t shift, uint32_t length, uint32_t value) {
    return {0xE3000000 | (32 - shift - length) << 8 | (length - 1), value};
}
inline DisplayCommand CycleTypeCommand(uint32_t type) { // 0 one, 1 two, 2 copy, 3 fill
    return OtherModeHighCommand(20, 2, type << 20);
}
inline DisplayCommand TextureFilterCommand(uint32_t filter) { // 0 point, 2 bilinear, 3 average
    return OtherModeHighCommand(12, 2, filter << 12);
}
inline DisplayCommand TextureLutCommand(uint32_t lut) { // 0 none, 2 RGBA16, 3 IA16
    return OtherModeHighCommand(14, 2, lut << 14);
}

inline DisplayCommand SetTextureImageCommand(uint32_t format, uint32_t size, uint32_t width,
                                             uint32_t address) {
    return {0xFD000000 | format << 21 | size << 19 | (width - 1), address};
}

struct TileFields {
    uint32_t format = 0, size = 0, line = 0, tmem = 0, tile = 0, palette = 0;
    uint32_t cmT = 0, maskT = 0, shiftT = 0, cmS = 0, maskS = 0, shiftS = 0;
};

inline DisplayCommand SetTileCommand(const TileFields& f) {
    return {0xF5000000 | f.format << 21 | f.size << 19 | f.line << 9 | f.tmem,
            f.tile << 24 | f.palette << 20 | f.cmT << 18 | f.maskT << 14 | f.shiftT << 10 |
                f.cmS << 8 | f.maskS << 4 | f.shiftS};
}

// Corners in whole texels (stored as 10.2).
inline DisplayCommand SetTileSizeCommand(uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs,
                                         uint32_t lrt) {
    return {0xF2000000 | (uls * 4) << 12 | (ult * 4), tile << 24 | (lrs * 4) << 12 | (lrt * 4)};
}

inline DisplayCommand LoadBlockCommand(uint32_t tile, uint32_t lastTexel, uint32_t dxt) {
    return {0xF3000000, tile << 24 | lastTexel << 12 | dxt};
}

inline DisplayCommand LoadTlutCommand(uint32_t tile, uint32_t count) {
    return {0xF0000000, tile << 24 | ((count - 1) * 4) << 12};
}

constexpr DisplayCommand kLoadSync{0xE6000000, 0};
constexpr DisplayCommand kPipeSync{0xE7000000, 0};
constexpr DisplayCommand kTileSync{0xE8000000, 0};

// Loads a width x height texture of `bits` per texel from kTexelAddress with one
// 16-bit LoadBlock, then sets tile 0 to it (wrapping, no mask) with `palette`.
inline std::vector<DisplayCommand> LoadTextureCommands(uint32_t format, uint32_t size,
                                                       uint32_t width, uint32_t height,
                                                       uint32_t palette = 0) {
    const uint32_t bits = 4u << size;
    const uint32_t bytes = width * height * bits / 8;
    const uint32_t lineWords = (width * bits / 8 + 7) / 8; // 64-bit words per row
    const uint32_t dxt = (2048 + lineWords - 1) / lineWords;
    TileFields load;
    load.format = format;
    load.size = kSize16;
    load.tile = 7;
    TileFields draw;
    draw.format = format;
    draw.size = size;
    draw.line = lineWords;
    draw.palette = palette;
    return {SetTextureImageCommand(format, kSize16, 1, kTexelAddress),
            SetTileCommand(load),
            kLoadSync,
            LoadBlockCommand(7, bytes / 2 - 1, dxt),
            kPipeSync,
            SetTileCommand(draw),
            SetTileSizeCommand(0, 0, 0, width - 1, height - 1)};
}

// Loads `count` RGBA16 palette entries from kPaletteAddress to TMEM 256 + 16 x palette.
inline std::vector<DisplayCommand> LoadPaletteCommands(uint32_t count, uint32_t palette = 0) {
    TileFields lut;
    lut.tmem = 256 + 16 * palette;
    lut.tile = 7;
    return {SetTextureImageCommand(kFormatRgba, kSize16, 1, kPaletteAddress), SetTileCommand(lut),
            kLoadSync, LoadTlutCommand(7, count), kPipeSync};
}

// Texture rectangle (ulx, uly)-(lrx, lry) in pixels, s and t of the first texel in
// texels, dsdx and dtdy in texels per pixel.
inline std::vector<DisplayCommand> TexRectCommands(uint32_t tile, uint32_t ulx, uint32_t uly,
                                                   uint32_t lrx, uint32_t lry, double s, double t,
                                                   double dsdx, double dtdy) {
    const uint32_t s105 = uint32_t(int32_t(s * 32)) & 0xFFFF;
    const uint32_t t105 = uint32_t(int32_t(t * 32)) & 0xFFFF;
    const uint32_t ds = uint32_t(int32_t(dsdx * 1024)) & 0xFFFF;
    const uint32_t dt = uint32_t(int32_t(dtdy * 1024)) & 0xFFFF;
    return {{0xE4000000 | (lrx * 4) << 12 | (lry * 4), tile << 24 | (ulx * 4) << 12 | (uly * 4)},
            {0xE1000000, s105 << 16 | t105},
            {0xF1000000, ds << 16 | dt}};
}

// RGBA16 texel from 5-bit colour parts and the alpha bit.
constexpr uint16_t Rgba5551(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return uint16_t(r << 11 | g << 6 | b << 1 | a);
}
// 5-bit to 8-bit as the console's video output widens it.
constexpr uint32_t Widen5(uint32_t v) {
    return v << 3 | v >> 2;
}
constexpr uint32_t Rgb5551ToRgb(uint16_t t) {
    return Widen5(t >> 11 & 31) << 16 | Widen5(t >> 6 & 31) << 8 | Widen5(t >> 1 & 31);
}

inline void PutTexels16(SceneBuilder& scene, uint32_t address, const std::vector<uint16_t>& t) {
    for (size_t i = 0; i < t.size(); i++)
        scene.WriteHalf(address + uint32_t(2 * i), t[i]);
}
inline void PutTexels8(SceneBuilder& scene, uint32_t address, const std::vector<uint8_t>& t) {
    for (size_t i = 0; i < t.size(); i++)
        scene.WriteByte(address + uint32_t(i), t[i]);
}

// A vertex with texture coordinates in texels.
struct TexturedVertex {
    int16_t x, y;
    double s, t;
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

inline void PutTexturedVertices(SceneBuilder& scene, uint32_t address, const TexturedVertex* v,
                                uint32_t count) {
    for (uint32_t k = 0; k < count; k++) {
        const uint32_t a = address + 16 * k;
        scene.WriteHalf(a, uint16_t(v[k].x));
        scene.WriteHalf(a + 2, uint16_t(v[k].y));
        scene.WriteHalf(a + 4, 0);
        scene.WriteHalf(a + 6, 0);
        scene.WriteHalf(a + 8, uint16_t(int32_t(v[k].s * 32)));
        scene.WriteHalf(a + 10, uint16_t(int32_t(v[k].t * 32)));
        scene.WriteByte(a + 12, v[k].r);
        scene.WriteByte(a + 13, v[k].g);
        scene.WriteByte(a + 14, v[k].b);
        scene.WriteByte(a + 15, v[k].a);
    }
}

// Matrices and viewport of PutShadedTriangleData (its triangle is drawn over later),
// then a quad (-100, 100)-(100, -100), N64 pixels (35, 26)-(285, 214), with the
// texture's (0, 0)-(width, height) over it.
inline void PutTexturedQuadData(SceneBuilder& scene, double width, double height) {
    const ShadedVertex unused[3] = {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    PutShadedTriangleData(scene, unused);
    const TexturedVertex quad[4] = {{-100, 100, 0, 0},
                                    {100, 100, width, 0},
                                    {100, -100, width, height},
                                    {-100, -100, 0, height}};
    PutTexturedVertices(scene, kTexturedVertexAddress, quad, 4);
}

// The state of ShadedTriangleCommands without its triangle, texturing on at scale 1.
inline std::vector<DisplayCommand> TexturedQuadCommands() {
    std::vector<DisplayCommand> list = ShadedTriangleCommands();
    list.resize(list.size() - 2);             // keep set-up, drop vertices and triangle
    list.push_back({0xD7000002, 0xFFFFFFFF}); // texture on, tile 0, scale ~1
    list.push_back(TextureFilterCommand(0));  // point sampling
    list.push_back(Texel0CombineCommand());
    return list;
}

inline std::vector<DisplayCommand> TexturedQuadDrawCommands() {
    return {{0x01004008, kTexturedVertexAddress}, // 4 vertices into slots 0-3
            {0x06000204, 0x00000406}};            // triangles (0, 1, 2) and (0, 2, 3)
}

// The whole list of a textured quad: the set-up, the texture's `loads`, the quad.
inline std::vector<DisplayCommand>
TexturedQuadList(std::initializer_list<std::vector<DisplayCommand>> loads) {
    std::vector<DisplayCommand> list = TexturedQuadCommands();
    for (const auto& part : loads)
        list.insert(list.end(), part.begin(), part.end());
    const std::vector<DisplayCommand> draw = TexturedQuadDrawCommands();
    list.insert(list.end(), draw.begin(), draw.end());
    return list;
}

} // namespace texture_scenes
