// The render-texture records: height estimate, overlap, slot choice, checksums and look-ups.
#include "backend/render_texture_records.h"

#include "backend/frame_buffer_emulator.h"
#include "backend/frame_buffer_rules.h"
#include "backend/rdram_checksum.h"
#include "backend/render_texture_surface.h"
#include "dlist/rdp_state.h"
#include "render/rsp_state.h"
#include "shell/host_records.h"
#include "shell/options.h"

// A slot counts as filled only while inUse is set. Its record owns the surface through a plain
// pointer, which DropRenderTexture deletes, so clearing or overwriting a filled record by hand
// would leak it.
RenderTextureRecord g_renderTextures[kRenderTextureCount];
RenderTextureRecord g_pendingRenderTexture;
RenderTextureRecord* g_currentRenderTexture = nullptr;

namespace {

// Tiles still bound to a texture that goes lose their pointers to it, so the next draw
// looks its texture up again; the API surface lets go of the API object itself.
void ForgetTileTexturesOf(const DeviceTexture* texture, const CachedTexture* entry) {
    for (TileTextureInfo& tile : g_tileTextures) {
        // Without the null test, a record that has no texture would match every tile whose
        // textureObject is null, and each match would flag a texture change.
        if ((texture != nullptr && tile.textureObject == texture) || tile.cacheEntry == entry) {
            tile.textureObject = nullptr;
            tile.cacheEntry = nullptr;
            g_textureStateChanged = 1;
        }
    }
}

bool ValidIndex(int32_t index) {
    return index >= 0 && index < kRenderTextureCount;
}

} // namespace

// Measures by the effective height, so with heightSource 0 only the knownHeight rows count and
// FindRenderTextureAt ignores addresses past them.
uint64_t RenderTextureByteCount(const RenderTextureRecord& r) {
    return ImageByteCount(r.imageWidth, EffectiveHeight(r), r.image.size);
}

RdramWriteBack RenderTextureWriteBack(const RenderTextureRecord& r) {
    const uint32_t h = EffectiveHeight(r);
    const bool indexed = r.image.size == 1 && r.image.format == 2;
    RdramWriteBack target =
        WholeImageWriteBack(r.image.address, indexed ? 2 : r.image.format, r.image.size,
                            r.imageWidth, h, r.bufferWidth, r.bufferHeight);
    target.startAddress = r.image.address;
    target.pitch = r.imageWidth;
    // One byte per pixel for size 1, two for the other sizes: a 320 by 240 image gives 76800 or
    // 153600 bytes.
    if (r.image.size == 1) {
        target.byteCount = r.imageWidth * h;
        target.surfaceFormat = kSurfaceFormatArgb;
    } else {
        target.byteCount = r.imageWidth * h * 2;
        target.surfaceFormat = kSurfaceFormatXrgb;
    }
    return target;
}

// An index out of range or a record without a surface counts as not bound, so callers need no
// check of their own.
bool FrameBufferEmulator::RecordIsBound(int32_t index) const {
    if (!ValidIndex(index)) return false;
    const RenderTextureSurface* surface = g_renderTextures[index].surface;
    return surface != nullptr && surface->IsBoundAsTarget();
}

// Does not test whether the surface is still the target; callers do that first. On an empty slot
// it is harmless, as deleting a null surface does nothing.
void FrameBufferEmulator::DropRenderTexture(int32_t index) {
    if (!ValidIndex(index)) return;
    RenderTextureRecord& r = g_renderTextures[index];
    r.inUse = 0;
    RenderTextureSurface* surface = r.surface;
    // Must come before the delete, because it reads deviceTexture from the surface and compares
    // tiles with it.
    ForgetTileTexturesOf(surface ? surface->deviceTexture : nullptr, &r.cachedTexture);
    // The record lets go before the delete: a surface destroyed while bound runs UnbindOnDelete,
    // which looks at record->surface and then finishes the render texture.
    r.surface = nullptr;
    r.cachedTexture.deviceTexture = nullptr;
    delete surface;
}

// Works from at most kLookAheadCommands commands that are still to come, together with the current
// scissor box. The height goes out through the reference; the return value tells which source it
// came from.
uint32_t FrameBufferEmulator::EstimateImageHeight(const ImageDescriptor& image,
                                                  uint32_t& height) const {
    UpcomingCommand commands[kLookAheadCommands];
    const size_t count = ReadUpcomingCommands(commands, kLookAheadCommands);
    const ScissorBox scissor{g_rdpScissor.left, g_rdpScissor.top, g_rdpScissor.right,
                             g_rdpScissor.bottom};
    const HeightEstimate e =
        EstimateHeightFromCommands(commands, count, image.width, image.size, image.address, scissor,
                                   g_runtimeState.isNtsc != 0, g_rdramSize);
    height = e.height;
    return e.source;
}

// Returns the first record that agrees in address, size, width, format and height, or -1. On the
// way it drops unbound records that share memory with the image; a match ends the loop early, so
// later slots are then left unexamined.
int32_t FrameBufferEmulator::MatchRenderTextureDropOverlaps(const ImageDescriptor& image,
                                                            uint32_t height, bool wantMatch) {
    const uint64_t a = image.address;
    // Half the pixel count shifted by the size gives bytes: 320 by 240 at size 2 is 38400 << 2 =
    // 153600, so an image at 0x100000 ends before 0x125800. The 64-bit product keeps large sizes
    // from wrapping.
    const uint64_t aEnd = a + ((uint64_t(height) * image.width >> 1) << image.size);
    for (int32_t i = 0; i < kRenderTextureCount; i++) {
        RenderTextureRecord& r = g_renderTextures[i];
        if (!r.inUse) continue;
        // Stays true for a record at the same address that failed the match, or when no match is
        // wanted, so that record is dropped without comparing ranges.
        bool overlaps = true;
        if (r.image.address == image.address) {
            if (wantMatch && r.image.size == image.size && r.image.width == image.width &&
                r.image.format == image.format && height == r.imageHeight)
                return i;
        } else {
            const uint64_t b = r.image.address;
            const uint64_t bEnd =
                b + ((uint64_t(r.imageHeight) * r.imageWidth >> 1) << r.image.size);
            overlaps = RangesOverlap(a, aEnd, b, bEnd);
        }
        // The record being drawn into stays until its drawing ends.
        if (overlaps && !RecordIsBound(i)) DropRenderTexture(i);
    }
    return -1;
}

// The chosen slot is emptied before its index is returned, so the caller can fill it without
// leaking the old surface. A negative choice is passed on and nothing is dropped.
int32_t FrameBufferEmulator::PickRenderTextureSlot() {
    SlotState slots[kRenderTextureCount];
    for (int32_t i = 0; i < kRenderTextureCount; i++) {
        const RenderTextureRecord& r = g_renderTextures[i];
        slots[i] = {r.inUse != 0, RecordIsBound(i), r.frameStamp, r.commandStamp};
    }
    const int32_t slot =
        ChooseRenderTextureSlot(slots, kRenderTextureCount, g_runtimeState.displayListCount);
    if (slot >= 0) DropRenderTexture(slot);
    return slot;
}

void FrameBufferEmulator::PushRenderTextureToRdram(int32_t index) {
    if (!g_effectiveGameOptions.renderTextureWriteBack) return;
    // The previous index may itself be out of range, so the range check has to follow this
    // substitution.
    if (index == -1) index = previousRenderTextureIndex;
    if (!ValidIndex(index)) return;
    RenderTextureSurface* surface = g_renderTextures[index].surface;
    if (surface != nullptr && !surface->IsBoundAsTarget()) surface->WriteToRdram(index);
}

// Covers the effective height only, and yields 0 for an unused record or an address outside RDRAM.
// RevalidateRenderTextures and FindRenderTextureAt compare it with the stored checksum.
uint32_t FrameBufferEmulator::HashRenderTextureMemory(int32_t index) const {
    if (!ValidIndex(index) || !g_renderTextures[index].inUse) return 0;
    const RenderTextureRecord& r = g_renderTextures[index];
    if (g_rdram.bytes == nullptr || r.image.address >= g_rdramSize) return 0;
    // The last argument is the row length in bytes: 320 pixels at size 2 give (320 << 2) >> 1 =
    // 640.
    return HashRdramBlock(g_rdram.bytes + r.image.address, 0, 0, r.imageWidth, EffectiveHeight(r),
                          r.image.size, int32_t((r.imageWidth << r.image.size) >> 1));
}

// Hashes a record at most once per display list, since a match stamps checksumFrame with the
// current count. A mismatch means the RDRAM below has changed since the checksum was taken, so the
// record is dropped.
void FrameBufferEmulator::RevalidateRenderTextures() {
    const uint32_t frame = g_runtimeState.displayListCount;
    for (int32_t i = 0; i < kRenderTextureCount; i++) {
        RenderTextureRecord& r = g_renderTextures[i];
        if (!r.inUse || RecordIsBound(i) || r.checksumFrame >= frame) continue;
        if (HashRenderTextureMemory(i) == r.checksum)
            r.checksumFrame = frame;
        else
            DropRenderTexture(i);
    }
}

int32_t FrameBufferEmulator::FindRenderTextureAt(uint32_t address, bool validate) {
    const uint32_t frame = g_runtimeState.displayListCount;
    for (int32_t i = 0; i < kRenderTextureCount; i++) {
        RenderTextureRecord& r = g_renderTextures[i];
        if (!r.inUse || RecordIsBound(i)) continue;
        // Any address inside the record matches, not just its start. The lower bound is tested
        // first because the unsigned subtraction would wrap for a smaller address.
        if (address < r.image.address || address - r.image.address >= RenderTextureByteCount(r))
            continue;
        if (!validate || r.checksumFrame >= frame) return i;
        if (HashRenderTextureMemory(i) == r.checksum) {
            r.checksumFrame = frame;
            return i;
        }
        // The search goes on after a stale record is dropped, as a later slot may cover the same
        // address.
        DropRenderTexture(i);
    }
    return -1;
}

// An index out of range, such as -1, asks for a search by the entry's address, with the checksum
// tested. A valid index is used as given, without hashing.
void FrameBufferEmulator::LoadRenderTextureAsTile(CachedTexture* entry, int32_t index) {
    if (entry == nullptr) return;
    if (!ValidIndex(index)) index = FindRenderTextureAt(entry->key.address, true);
    if (!ValidIndex(index)) return;
    RenderTextureRecord& r = g_renderTextures[index];
    if (r.inUse && r.surface != nullptr) r.surface->CopyIntoCachedTexture(entry);
}
