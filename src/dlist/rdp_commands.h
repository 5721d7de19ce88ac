// RDP state, rectangle, tile and TMEM command handlers and their helpers.
#pragma once

#include <cstdint>

struct TextureSourceDesc;
struct TmemLoadRecord;
struct CachedTexture;
class TextureCache;

// The cache the texture binding asks (the global cache; tests put a recording one here).
extern TextureCache* g_drawTextureCache;

// State and rectangle commands.
void RdpTriFill(const uint32_t* command);
void RdpTriFillZ(const uint32_t* command);
void RdpTriTexture(const uint32_t* command);
void RdpTriTextureZ(const uint32_t* command);
void RdpTriShade(const uint32_t* command);
void RdpTriShadeZ(const uint32_t* command);
void RdpTriShadeTexture(const uint32_t* command);
void RdpTriShadeTextureZ(const uint32_t* command);
void RdpTexRect(const uint32_t* command);
void RdpTexRectFlip(const uint32_t* command);
// The texture rectangle of `command` with its s,t and dsdx,dtdy words already read; with
// `skipIntoDepthImage` nothing is drawn while the colour image is the depth image.
void DrawTexRectWithOperands(const uint32_t* command, uint32_t stWord, uint32_t slopeWord,
                             bool skipIntoDepthImage);
void RdpLoadSync(const uint32_t* command);
void RdpPipeSync(const uint32_t* command);
void RdpTileSync(const uint32_t* command);
void RdpFullSync(const uint32_t* command);
void RdpSetKeyGB(const uint32_t* command);
void RdpSetKeyR(const uint32_t* command);
void RdpSetConvert(const uint32_t* command);
void RdpSetScissor(const uint32_t* command);
void RdpSetPrimDepth(const uint32_t* command);
void RdpSetOtherMode(const uint32_t* command);
void RdpFillRect(const uint32_t* command);
void RdpSetFillColor(const uint32_t* command);
void RdpSetFogColor(const uint32_t* command);
void RdpSetBlendColor(const uint32_t* command);
void RdpSetPrimColor(const uint32_t* command);
void RdpSetEnvColor(const uint32_t* command);
void RdpSetCombine(const uint32_t* command);
void RdpSetDepthImage(const uint32_t* command);
void RdpSetColorImage(const uint32_t* command);

// Tile and TMEM commands.
void RdpSetTextureImage(const uint32_t* command);
void RdpSetTile(const uint32_t* command);
void RdpSetTileSize(const uint32_t* command);
void RdpLoadBlock(const uint32_t* command);
void RdpLoadTile(const uint32_t* command);
void RdpLoadTlut(const uint32_t* command);

uint32_t GetPrimitiveColor();
void StoreEnvironmentColor(uint32_t argb);

// Texture requests of the current tiles.
void BindDrawTextures();
CachedTexture* BuildTextureInfo(uint32_t tile);
// Steps of BuildTextureInfo before the cache look-up: false when the tile gives no
// texture.
bool FillTextureRequest(uint32_t tile, TextureSourceDesc& request);
bool ComputeTileExtentsA(uint32_t tile, const TmemLoadRecord& rec, TextureSourceDesc& request);
bool ComputeTileExtentsB(uint32_t tile, const TmemLoadRecord& rec, TextureSourceDesc& request);
void ComputeMaskedExtent(uint32_t maskBits, bool clamp, bool mirror, int32_t extent, int32_t& width,
                         int32_t& convertWidth);
uint32_t LineWordsFromDxt(uint32_t dxt, uint32_t width, uint32_t size);
uint32_t RowWordsForWidth(uint32_t width, uint32_t size);
uint32_t DxtToLineWords(uint32_t x);
void InitTextureInfoFromTile(TextureSourceDesc& request, uint32_t tile);

// Shift factor of a tile's texture coordinates.
float ShiftScaleFor(uint32_t shift);
