// Render textures from preparation to finish, and copies of the back buffer.
#include "backend/device_state_cache.h"
#include "backend/frame_buffer_emulator.h"
#include "backend/frame_buffer_rules.h"
#include "backend/graphics_context.h"
#include "backend/graphics_factory.h"
#include "backend/render_texture_records.h"
#include "backend/render_texture_surface.h"
#include "dlist/rdp_state.h"
#include "dlist/screen_size.h"
#include "render/render.h"
#include "shell/host_records.h"
#include "shell/messages.h"
#include "shell/options.h"

namespace {

constexpr uint32_t kHeightFromScissorCommand = 0xED;
constexpr uint32_t kHeightFromBackBuffer = 1;

float Ratio(uint32_t buffer, uint32_t image) {
    // An image of unknown size gets scale 1 instead of a division by zero; a 640 buffer for a 320
    // image gives 2.
    return image == 0 ? 1.0f : float(buffer) / float(image);
}

// A render texture is worth keeping only when both flags are set. StopDrawingToRenderTexture and
// FinishRenderTexture drop it otherwise.
bool DrewBoth() {
    return g_runtimeState.drewIntoRenderTexture && g_runtimeState.drewTexturedIntoRenderTexture;
}

// A record about to be drawn into or copied: buffer size, scales and stamps; nothing drawn yet.
void StartRecord(RenderTextureRecord& r, uint32_t bufferWidth, uint32_t bufferHeight) {
    r.knownHeight = 0;
    r.bufferWidth = bufferWidth;
    r.bufferHeight = bufferHeight;
    r.bufferScaleX = Ratio(bufferWidth, r.imageWidth);
    r.bufferScaleY = Ratio(bufferHeight, r.imageHeight);
    // These flags are shared by all records, so starting one, even for a back-buffer copy, forgets
    // what was drawn before.
    g_runtimeState.drewIntoRenderTexture = g_runtimeState.drewTexturedIntoRenderTexture = 0;
    r.frameStamp = g_runtimeState.displayListCount;
    r.commandStamp = g_runtimeState.commandsRun;
}

} // namespace

void FrameBufferEmulator::RestoreScreenScale() {
    const DisplayState& ds = g_displayState;
    // Undoes the scale ActivateRenderTexture set from the buffer. While the N64 size is not yet
    // known, the scale stays as it is, since the division would have no valid divisor.
    if (ds.n64Width > 0 && ds.n64Height > 0)
        SetScreenScale(ds.renderWidth / ds.n64Width, ds.renderHeight / ds.n64Height);
}

void FrameBufferEmulator::MakeSurfaceFor(RenderTextureRecord& record, uint32_t width,
                                         uint32_t height, int32_t usage) {
    RenderTextureSurface* surface = nullptr;
    if (width != 0 && height != 0 && HasGraphicsFactory()) {
        try {
            // A factory that throws is treated like one that returns null, so callers need to test
            // only record.surface.
            surface = GetGraphicsFactory()->MakeRenderTextureSurface(width, height, &record, usage);
        } catch (...) {
            surface = nullptr;
        }
    }
    if (surface == nullptr) EmitDebugTrace("No render-texture surface of %ux%u", width, height);
    record.surface = surface;
}

void FrameBufferEmulator::TakeIntoSlot(int32_t slot, const RenderTextureRecord& from) {
    RenderTextureRecord& r = g_renderTextures[slot];
    // The surface and cache entry belong to the slot, not to the description being copied, so they
    // are saved before the assignment overwrites the whole record and put back after it.
    RenderTextureSurface* surface = r.surface;
    const CachedTexture entry = r.cachedTexture;
    r = from;
    r.surface = surface;
    r.cachedTexture = entry;
    r.inUse = 1;
    r.cachedTexture.deviceTexture = surface != nullptr ? surface->deviceTexture : nullptr;
    // The cache entry stores the slot counted from one: slot 0 is written as 1.
    r.cachedTexture.renderTextureIndex = slot + 1;
    // The surface points back at its record, and this link must follow the slot it now serves.
    if (surface != nullptr) surface->record = &r;
}

void FrameBufferEmulator::PrepareRenderTextureFromColorImage() {
    RenderTextureRecord& p = g_pendingRenderTexture;
    p.image = g_colorImage;
    p.imageWidth = g_colorImage.width;
    p.heightSource = EstimateImageHeight(g_colorImage, p.imageHeight);
    // Nothing is bound yet. The flag marks the image as pending, and the slot and surface are
    // claimed by ActivateRenderTexture, so an image that is never drawn into costs no surface.
    g_runtimeState.renderTextureActive = 1;
    const BufferSize size =
        RenderTextureBufferSize(p.imageWidth, p.imageHeight, g_pluginOptions.InN64Resolution != 0,
                                g_pluginOptions.DoubleSizeForSmallTxtrBuf != 0);
    StartRecord(p, size.width, size.height);
}

void FrameBufferEmulator::ClearNewRenderTarget() {
    GraphicsContext* context = GetCurrentGraphicsContext();
    if (context == nullptr || g_currentRenderTexture == nullptr) return;
    const uint32_t w = g_currentRenderTexture->imageWidth;
    // The game option clears to the fill colour. Otherwise hack 4 clears to 0 for widths 33 to 63
    // and 65 to 299, leaving out 64 itself; in other cases the old contents stay.
    if (g_effectiveGameOptions.clearNewRenderTexture)
        context->ClearTargets(1, g_rdp.fillColorConverted, 1.0f);
    else if (g_gameHackId == 4 && ((64 < w && w < 300) || (32 < w && w < 64)))
        context->ClearTargets(1, 0, 1.0f);
}

// The image is drawn as without render textures: no surface could serve it.
void FrameBufferEmulator::FallBackFromRenderTexture(int32_t slot) {
    EmitDebugTrace("Render texture at 0x%08X drawn without a surface", g_colorImage.address);
    // Slot -1 means no slot was claimed, so there is nothing to drop.
    if (slot >= 0) DropRenderTexture(slot);
    g_currentRenderTexture = nullptr;
    g_runtimeState.renderTextureActive = 0;
    if (g_pRender != nullptr) g_pRender->ComputeWindowViewport();
}

void FrameBufferEmulator::ActivateRenderTexture() {
    // Without an active render texture this just records the image and its height, then returns.
    // Otherwise it finds a slot, gives it a surface, fills the record, unbinds the old target,
    // binds the new one, clears it and sets scale and viewport. A missing slot, surface or binding
    // falls back to plain drawing.
    PluginRuntimeState& rs = g_runtimeState;
    rs.drawnSinceColorImageChange = 1;
    if (!rs.renderTextureActive) {
        // A negative bottom becomes 0; cast directly, -1 would turn into a height of 4294967295.
        const uint32_t scissorBottom = g_rdpScissor.bottom > 0 ? uint32_t(g_rdpScissor.bottom) : 0;
        MoveColorImageToFront(g_colorImage);
        // Already at the front when the colour-image change recorded it, before its scissor
        // was set: the image is drawn with the scissor in force now.
        SetColorImageRecordHeight(*g_recentColorImages[0], scissorBottom);
        MatchRenderTextureDropOverlaps(g_colorImage, scissorBottom, false);
        return;
    }
    const RenderTextureRecord& p = g_pendingRenderTexture;
    const int32_t match = MatchRenderTextureDropOverlaps(g_colorImage, p.imageHeight, true);
    // A matching record is reused in place; a new slot is picked only when none matches.
    const int32_t slot = match >= 0 ? match : PickRenderTextureSlot();
    if (slot < 0) {
        FallBackFromRenderTexture(-1);
        return;
    }
    RenderTextureRecord& r = g_renderTextures[slot];
    // A matched slot keeps its surface. A newly picked one gets a surface of the pending size,
    // whatever it held before.
    if (r.surface == nullptr || match < 0) {
        uint32_t width = p.bufferWidth;
        // When the image shares the depth image's address and its height came from the scissor,
        // the scissor's right edge sets the surface width in place of the prepared one.
        if (p.heightSource == kHeightFromScissorCommand && p.image.address == g_depthImage.address)
            width = g_rdpScissor.right > 0 ? uint32_t(g_rdpScissor.right) : 0;
        MakeSurfaceFor(r, width, p.bufferHeight, kSurfaceUsageRenderTarget);
    }
    // This must follow MakeSurfaceFor, because it keeps the slot's surface and takes the device
    // texture from it.
    TakeIntoSlot(slot, p);
    g_currentRenderTexture = &r;

    const int32_t current = currentRenderTextureIndex;
    if (current >= 0 && current < kRenderTextureCount && g_renderTextures[current].inUse &&
        g_renderTextures[current].surface != nullptr) {
        // The earlier target is released before the new one is bound, even when both are the same
        // slot.
        g_renderTextures[current].surface->BindAsRenderTarget(false);
        renderingToTexture = 0;
    }
    if (r.surface == nullptr || !r.surface->BindAsRenderTarget(true)) {
        FallBackFromRenderTexture(slot);
        return;
    }
    renderingToTexture = 1;
    // The clear comes after the binding so that it reaches the new surface and not the previous
    // target.
    ClearNewRenderTarget();
    currentRenderTextureIndex = slot;
    rs.renderTextureCleared = 0;
    SetScreenScale(r.bufferScaleX, r.bufferScaleY);
    if (g_pRender != nullptr) g_pRender->ComputeWindowViewport();
    // The viewport covers the whole buffer in buffer pixels, with the full depth range 0 to 1.
    DeviceViewport viewport{0, 0, r.bufferWidth, r.bufferHeight, 0.0f, 1.0f};
    g_deviceStateCache.CacheViewport(viewport);
}

void FrameBufferEmulator::StopDrawingToRenderTexture() {
    const int32_t index = currentRenderTextureIndex;
    if (index < 0 || index >= kRenderTextureCount) return;
    if (RenderTextureSurface* surface = g_renderTextures[index].surface)
        surface->BindAsRenderTarget(false);
    renderingToTexture = 0;
    previousRenderTextureIndex = index;
    // Finished with it: a later finish without a new activation must not reach this record.
    currentRenderTextureIndex = -1;
    // The index was saved in a local because the member is already -1 here. A texture lacking
    // either kind of drawing has nothing to keep.
    if (!DrewBoth()) DropRenderTexture(index);
}

void FrameBufferEmulator::FinishRenderTexture(bool save) {
    PluginRuntimeState& rs = g_runtimeState;
    // Read before StopDrawingToRenderTexture, which resets the member; the steps below still need
    // the slot.
    const int32_t index = currentRenderTextureIndex;
    if (index < 0) {
        // Prepared but never drawn into: nothing was bound.
        if (rs.renderTextureActive) {
            rs.renderTextureActive = 0;
            if (g_pRender != nullptr) g_pRender->ComputeWindowViewport();
        }
        return;
    }
    rs.renderTextureActive = 0;
    StopDrawingToRenderTexture();
    if (!save || !DrewBoth()) {
        // When drawing was missing, StopDrawingToRenderTexture has already dropped this slot, so
        // DropRenderTexture must accept a second call for it.
        DropRenderTexture(index);
    } else {
        PushRenderTextureToRdram(-1);
        if (!g_effectiveGameOptions.renderTextureWriteBack) {
            RenderTextureRecord& r = g_renderTextures[index];
            // The hash is taken after the push, so it describes the memory as the push left it. It
            // is stored with the frame number for a texture that stays in its slot; with
            // write-back on, the slot is released instead.
            r.checksum = HashRenderTextureMemory(index);
            r.checksumFrame = rs.displayListCount;
        } else {
            DropRenderTexture(index);
        }
    }
    // The screen scale goes back first, so that the viewport and scissor are set up again under
    // it.
    RestoreScreenScale();
    if (g_pRender != nullptr) {
        g_pRender->ComputeWindowViewport();
        g_pRender->ApplyClipWindowScissor(false);
    }
}

int32_t FrameBufferEmulator::MakeRenderTextureForBackBuffer(const ImageDescriptor& image,
                                                            int32_t recentIndex) {
    if (recentIndex < 0 || recentIndex >= kRecentColorImageCount) return -1;
    const ColorImageRecord& c = *g_recentColorImages[recentIndex];
    const DisplayState& ds = g_displayState;
    RenderTextureRecord t{};
    t.image = image;
    // The size is that of the screen when the image was recorded, not the descriptor's, so the
    // scales relate the back buffer to that screen: 640 rendered over 320 gives 2.
    t.imageWidth = c.screenWidth;
    t.imageHeight = c.screenHeight;
    t.heightSource = kHeightFromBackBuffer;
    StartRecord(t, ds.renderWidth, ds.renderHeight);

    // Called for its effect on overlapping records; the match it returns is not used, and the copy
    // goes to a picked slot.
    MatchRenderTextureDropOverlaps(image, t.imageHeight, false);
    const int32_t slot = PickRenderTextureSlot();
    if (slot < 0) return -1;
    RenderTextureRecord& r = g_renderTextures[slot];
    if (r.surface == nullptr)
        MakeSurfaceFor(r, ds.renderWidth, ds.renderHeight, kSurfaceUsageBackBufferCopy);
    // Leaving before TakeIntoSlot means a failed surface never gets a record marked in use.
    if (r.surface == nullptr) return -1;
    TakeIntoSlot(slot, t);
    return slot;
}

void FrameBufferEmulator::PreserveBackBuffer(int32_t k, const int32_t* rect, bool force) {
    if (k < 0 || k >= kRecentColorImageCount) return;
    ColorImageRecord& c = *g_recentColorImages[k];
    GraphicsContext* context = GetCurrentGraphicsContext();
    if (k == 1 && context != nullptr) context->PresentFrame(1);
    // There are two ways to save the image: a copy held in a render texture, or a write into RDRAM
    // when write-back is on or forced.
    if (!g_effectiveGameOptions.frameBufferWriteBack && !force) {
        // The last field is the row size in bytes: width 320 at size code 2 gives (320 << 2) >> 1
        // = 640.
        const ImageDescriptor image{c.format, c.sizeCode, c.width, c.address,
                                    (c.width << c.sizeCode) >> 1};
        const int32_t slot = MakeRenderTextureForBackBuffer(image, k);
        if (slot < 0) return; // nothing could hold the copy: the image is not marked saved
        GrabBackBufferIntoRenderTexture(slot, c, rect);
        g_renderTextures[slot].checksumFrame = g_runtimeState.displayListCount;
        // The memory is hashed alongside the copy, and copiedBack is set last, once a slot really
        // holds the image.
        g_renderTextures[slot].checksum = HashRenderTextureMemory(slot);
        c.copiedBack = 1;
        return;
    }
    const DisplayState& ds = g_displayState;
    const uint32_t viWidth = g_hostInfo.viWidth ? *g_hostInfo.viWidth : 0;
    // An image as wide as the video output is written at the screen's size.
    const bool screenSized = c.width == viWidth && c.width != ds.n64WidthPixels;
    // The rectangle argument limits just the texture copy above; here the whole image is written,
    // scaled from the render size. With VI and image width 320 but a 400-pixel N64 screen, the
    // target is 400 wide.
    const RdramWriteBack target = WholeImageWriteBack(
        c.address, c.format, c.sizeCode, screenSized ? ds.n64WidthPixels : c.width,
        screenSized ? ds.n64HeightPixels : c.height, ds.renderWidth, ds.renderHeight);
    WriteBackBufferToRdram(target);
    c.copiedBack = 1;
    if (k == 1 && context != nullptr) context->PresentFrame(1);
}
