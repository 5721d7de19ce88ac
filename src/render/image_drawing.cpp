// The image drawing of the renderer: RDRAM frame buffers, the render-texture image,
// Sprite2D sprites, object rectangles and object sprites, and their texture loads.
#include "backend/frame_buffer_emulator.h"
#include "backend/render_texture_records.h"
#include "combiner/alpha_blender.h"
#include "combiner/color_combiner.h"
#include "dlist/rdp_commands.h"
#include "dlist/rdp_state.h"
#include "dlist/s2dex_records.h"
#include "render/image_layout.h"
#include "render/image_requests.h"
#include "render/render.h"
#include "render/rsp_state.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "texture/device_texture.h"
#include "texture/texture_cache.h"

namespace {

// A scale of 0 would give an infinite texture coordinate, so it yields 1. A scale of 0.5 yields 2.
float InverseOr1(float scale) {
    return scale != 0 ? 1 / scale : 1.0f;
}

// The render texture a tile's texture is drawn from, or null for an RDRAM texture.
const RenderTextureRecord* RenderTextureOfTile(const TileTextureInfo& info) {
    const CachedTexture* entry = info.cacheEntry;
    // renderTextureIndex counts from 1: 0 or less means no render texture, and kRenderTextureCount
    // itself is still valid. Index 1 is therefore g_renderTextures[0]. The range check must stay
    // ahead of the array access.
    if (entry == nullptr || entry->renderTextureIndex <= 0 ||
        entry->renderTextureIndex > kRenderTextureCount)
        return nullptr;
    return &g_renderTextures[entry->renderTextureIndex - 1];
}

} // namespace

// The bind is requested before the entry is checked, so a false return does not mean that tile 0
// was left alone. Callers should give up the draw rather than go on with the earlier texture.
bool Render::BindImageTexture(const TextureSourceDesc& desc) {
    CachedTexture* entry = g_drawTextureCache->LookUpEntry(desc, false, true, false);
    BindTileTextureFromCache(0, entry);
    // Tile 0 no longer holds the tiles' texture: the next tile draw binds again.
    g_textureStateChanged = 1;
    return entry != nullptr && entry->deviceTexture != nullptr;
}

void Render::ActivateImageTarget() {
    // The render texture is activated only ahead of the first drawing since the colour image
    // changed; once drawnSinceColorImageChange is set, this does nothing.
    if (!g_runtimeState.drawnSinceColorImageChange && g_frameBufferEmulator != nullptr)
        g_frameBufferEmulator->ActivateRenderTexture();
}

// An image counts as covering the full height of the current render texture, so knownHeight is
// raised to imageHeight whatever the image's real extent. The combiner and blender are applied in
// either case, also when no render texture is active.
void Render::NoteImageDrawn() {
    PluginRuntimeState& rs = g_runtimeState;
    if (rs.renderTextureActive && g_currentRenderTexture != nullptr) {
        g_currentRenderTexture->knownHeight = g_currentRenderTexture->imageHeight;
        rs.drewIntoRenderTexture = 1;
        rs.drewTexturedIntoRenderTexture = 1;
    }
    ApplyCombinerAndBlender();
}

void Render::BeginImageDraw() {
    // The target comes first because NoteImageDrawn reads renderTextureActive and would otherwise
    // record the drawing against the state from before the activation.
    ActivateImageTarget();
    NoteImageDrawn();
}

void Render::ImageColors(uint32_t& diffuse, uint32_t& specular) {
    specular = AdjustSpecularColor();
    diffuse = AdjustDiffuseColor(0xFFFFFFFF);
}

// Binds tile 0 with the size from the cache key. A refused request or a missing entry returns
// before the bind; an entry without a device texture is bound all the same and then reported as
// false.
bool Render::LoadRdramFrameBuffer(int useViOrigin, unsigned left, unsigned top, unsigned width,
                                  unsigned height) {
    TextureSourceDesc desc;
    if (!MakeRdramFrameBufferRequest(CurrentImageRequestContext(), useViOrigin != 0, left, top,
                                     width, height, desc))
        return false;
    CachedTexture* entry = g_drawTextureCache->LookUpEntry(desc, false, true, false);
    if (entry == nullptr) return false;
    BindTileTexture(0, entry->deviceTexture, entry->key.width, entry->key.height, entry);
    g_textureStateChanged = 1;
    return entry->deviceTexture != nullptr;
}

// BeginDrawing and EndDrawing must stay paired, so there is no early return: a failed load only
// skips the rectangle. The depth, alpha test and blending settings changed here are not put back
// by this method.
void Render::DrawRdramFrameBuffer(int useViOrigin, unsigned left, unsigned top, unsigned width,
                                  unsigned height) {
    BeginDrawing();
    const bool loaded = LoadRdramFrameBuffer(useViOrigin, left, top, width, height);
    if (colorCombiner != nullptr) colorCombiner->PrepareTextureDraw(0);
    EnableDepthBuffer(false);
    EnableDepthWrite(false);
    EnableAlphaTest(left != 0);
    if (alphaBlender != nullptr) alphaBlender->DisableBlending();
    // Read only after the load, which is what puts the frame buffer's texture on tile 0.
    const DeviceTexture* texture = g_tileTextures[0].textureObject;
    if (loaded && texture != nullptr) {
        const float u1 = InverseOr1(texture->scaleS), v1 = InverseOr1(texture->scaleT);
        // With the VI origin the picture fills the whole N64 screen and the rectangle arguments
        // serve only the load request. Otherwise it is drawn at the place given by left, top,
        // width and height.
        if (useViOrigin)
            DrawTexturedRect(0, 0, g_displayState.n64WidthPixels, g_displayState.n64HeightPixels, 0,
                             0, u1, v1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 1.0f);
        else
            DrawTexturedRect(float(left), float(top), float(left) + float(width),
                             float(top) + float(height), 0, 0, u1, v1, 0xFFFFFFFF, 0xFFFFFFFF, 0,
                             1.0f);
    }
    EndDrawing();
}

bool Render::LoadRenderTextureImage() {
    if (g_currentRenderTexture == nullptr) return false;
    TextureSourceDesc desc;
    if (!MakeRenderTextureRequest(CurrentImageRequestContext(), *g_currentRenderTexture, desc))
        return false;
    return BindImageTexture(desc);
}

// Reads the sprite record itself, so it needs no earlier step from the caller. The result is false
// when the record can't be read, when no request can be made from it, or when no device texture
// comes back.
bool Render::LoadSprite2DTexture(const Sprite2DState& sprite, int) {
    Sprite2DRecord record;
    TextureSourceDesc desc;
    if (!ReadSprite2DRecord(sprite, record) ||
        !MakeSprite2DRequest(CurrentImageRequestContext(), record, sprite.scaleX, sprite.scaleY,
                             desc))
        return false;
    return BindImageTexture(desc);
}

// The sprite is placed twice. The first pass uses texture scales of 1 and only tests whether it
// can be drawn, before any state is touched. The second needs the scales of tile 0, which are
// known only after the texture is loaded.
void Render::DrawSprite2DScaled(Sprite2DState& sprite, int flag) {
    Sprite2DRecord record;
    if (!ReadSprite2DRecord(sprite, record)) return;
    // A scale of 0 has no reciprocal: nothing is drawn and the state keeps it.
    Sprite2DPlacement probe;
    if (!PlaceSprite2D(sprite, record, 1, 1, g_gameHackId, probe)) return;
    BeginImageDraw();
    // On a failed load the image has already been noted as drawn by BeginImageDraw, but the
    // sprite's scales are still unchanged.
    if (!LoadSprite2DTexture(sprite, flag)) return;
    const TileTextureInfo& tile0 = g_tileTextures[0];
    Sprite2DPlacement p;
    PlaceSprite2D(sprite, record, tile0.scaleU, tile0.scaleV, g_gameHackId, p);
    // The placement may change the scales, and the caller's sprite state takes them over, though
    // only once the texture has loaded.
    sprite.scaleX = p.scaleX;
    sprite.scaleY = p.scaleY;
    // BeginImageDraw applied these before the sprite's texture was on tile 0, so they are applied
    // again for the new binding.
    ApplyCombinerAndBlender();
    SetTileAddressU(0, 2);
    SetTileAddressV(0, 2);
    uint32_t diffuse, specular;
    ImageColors(diffuse, specular);
    DrawTexturedRect(p.x0, p.y0, p.x1, p.y1, 0, 0, p.uEnd, p.vEnd, diffuse, specular,
                     RectangleDepth(), 1.0f);
}

bool Render::LoadObjectTexture(const ObjectDrawRecord& object, int) {
    TextureSourceDesc desc;
    if (!MakeObjectTextureRequest(CurrentImageRequestContext(), object, desc)) return false;
    return BindImageTexture(desc);
}

// Loads no texture: it draws with whatever tile 0 holds, so the object's texture must be bound
// beforehand. The placement comes first, so a rectangle that can't be placed leaves the drawing
// state untouched.
void Render::DrawObjectRectangle(const ObjectDrawRecord& object, int form) {
    float x0, y0, x1, y1;
    if (!PlaceObjectRectangle(object, form, g_objectMatrix, g_currentGameOptions.IncTexRectEdge, x0,
                              y0, x1, y1))
        return;
    BeginImageDraw();
    uint32_t diffuse, specular;
    ImageColors(diffuse, specular);
    const DeviceTexture* texture = g_tileTextures[0].textureObject;
    float u1 = texture != nullptr ? InverseOr1(texture->scaleS) : 1.0f;
    float v1 = texture != nullptr ? InverseOr1(texture->scaleT) : 1.0f;
    // These span the whole device texture, a render texture's whole buffer: the buffer scale
    // the rectangle applies must not enlarge them again.
    if (const RenderTextureRecord* source = RenderTextureOfTile(g_tileTextures[0])) {
        // With scaleS 0.5 and a buffer scale of 2, u1 goes from 2 to 1. A buffer scale of 0 counts
        // as 1 to avoid dividing by zero.
        u1 /= source->bufferScaleX != 0 ? source->bufferScaleX : 1.0f;
        v1 /= source->bufferScaleY != 0 ? source->bufferScaleY : 1.0f;
    }
    DrawTexturedRect(x0, y0, x1, y1, 0, 0, u1, v1, diffuse, specular, RectangleDepth(), 1.0f);
}

void Render::DrawObjectSpriteWithMatrix(const ObjectDrawRecord& object, int, uint32_t tile,
                                        float s0, float t0, float width, float height) {
    // The mask keeps the index within 0 to 7 whatever tile number is passed.
    const TileTextureInfo& info = g_tileTextures[tile & 7];
    // One zero side is enough to replace both, so a caller's nonzero width is dropped when the
    // height is 0.
    if (width == 0 || height == 0) {
        width = float(info.width);
        height = float(info.height);
    }
    // A sprite scale of 0 draws nothing.
    ObjectSpriteQuad quad;
    // This call only tests whether the sprite can be placed; its coordinates, made with scales of
    // 1, are overwritten by the second call below.
    if (!PlaceObjectSprite(object, g_objectMatrix, 1, 1, s0, t0, width, height, 1, 1, quad)) return;
    // The first drawing into a render texture changes the window scale: placed after it.
    BeginImageDraw();
    PlaceObjectSprite(object, g_objectMatrix, g_displayState.scaleX, g_displayState.scaleY, s0, t0,
                      width, height, info.scaleU, info.scaleV, quad);
    // A render texture's picture is stored at its buffer's scale, as for the rectangles.
    float bufferScaleU = 1, bufferScaleV = 1;
    if (const RenderTextureRecord* source = RenderTextureOfTile(info)) {
        bufferScaleU = source->bufferScaleX;
        bufferScaleV = source->bufferScaleY;
    }
    uint32_t diffuse, specular;
    ImageColors(diffuse, specular);
    const float z = RectangleDepth();
    // DrawPreparedQuad takes no arguments, so the corners have to be in the shared g_rectVertices
    // by then. All four get the same depth and an rhw of 1, which keeps the sprite flat and its
    // texture free of perspective.
    for (int i = 0; i < 4; i++) {
        RenderVertex& v = g_rectVertices[i];
        v.x = quad.x[i];
        v.y = quad.y[i];
        v.z = z;
        v.rhw = 1.0f;
        v.diffuse = diffuse;
        v.specular = specular;
        // Here the buffer scale multiplies, where DrawObjectRectangle divides by it: a u of 0.25
        // at a buffer scale of 2 becomes 0.5. For an RDRAM texture both factors stay 1.
        v.u0 = quad.u[i] * bufferScaleU;
        v.v0 = quad.v[i] * bufferScaleV;
    }
    DrawPreparedQuad();
}
