/*
 * Tracks which RDRAM images the game draws into and which ones the video interface shows, and
 * decides at a colour-image command whether drawing goes to the screen or to a render texture.
 * NoteDisplayedAddress stamps addresses with the display-list count, IsAddressShownRecently reads
 * those stamps, and OnColorImageChange classifies the next image with the answer. Displayed images
 * move to the front of a short list of record pointers, which address lookups search from newest
 * to oldest. Much of the state lives in globals such as g_runtimeState and g_colorImage, so the
 * steps of OnColorImageChange depend on their order.
 */
#include "backend/frame_buffer_emulator.h"

#include <cstring>

#include "backend/frame_buffer_rules.h"
#include "backend/graphics_context.h"
#include "backend/render_texture_records.h"
#include "backend/render_texture_surface.h"
#include "dlist/display_list.h"
#include "dlist/rdp_state.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "shell/rdram_access.h"

ColorImageRecord g_colorImageRecords[kRecentColorImageCount];
ColorImageRecord* g_recentColorImages[kRecentColorImageCount] = {
    &g_colorImageRecords[0], &g_colorImageRecords[1], &g_colorImageRecords[2],
    &g_colorImageRecords[3], &g_colorImageRecords[4]};
DisplayedAddress g_displayedAddresses[kRecentColorImageCount];
FrameBufferEmulator* g_frameBufferEmulator = nullptr;

namespace {

constexpr uint32_t kRecentFrames = 20;

uint32_t RdramMask() {
    // The size less one works as an address mask only while g_rdramSize is a power of two.
    return g_rdramSize - 1;
}

uint32_t ViWidthRegister() {
    return g_hostInfo.viWidth ? *g_hostInfo.viWidth : 0;
}

} // namespace

size_t ReadUpcomingCommands(UpcomingCommand* out, size_t max) {
    if (gDlistStackPointer < 0 || gDlistStackPointer >= kDisplayListStackDepth) return 0;
    const uint32_t pc = g_displayListStack[gDlistStackPointer].pc;
    size_t count = 0;
    for (; count < max; count++) {
        // Sixty-four bits keep pc + 8 * count from wrapping; 0xFFFFFFF8 is the last start whose
        // eight bytes still fit 32-bit addresses.
        const uint64_t at = uint64_t(pc) + 8 * count;
        if (at > 0xFFFFFFF8u || !RdramSpanInRange(uint32_t(at), 8)) break;
        out[count] = {ReadRdramWord(uint32_t(at)), ReadRdramWord(uint32_t(at) + 4)};
    }
    return count;
}

FrameBufferEmulator::FrameBufferEmulator() {
    std::memset(columnOffsets_, 0, sizeof columnOffsets_);
}

FrameBufferEmulator::~FrameBufferEmulator() {
    // The global is cleared only when it points here, so destroying one emulator leaves another
    // installed one in place.
    if (g_frameBufferEmulator == this) g_frameBufferEmulator = nullptr;
}

void FrameBufferEmulator::ResetTracking() {
    renderingToTexture = 0;
    currentRenderTextureIndex = previousRenderTextureIndex = -1;
    PluginRuntimeState& rs = g_runtimeState;
    rs.drawnSinceColorImageChange = rs.colorImageOffscreen = 0;
    rs.renderTextureActive = rs.previousColorImageOffscreen = 0;
    // Surfaces still held go first: zeroing would lose them.
    for (int32_t i = 0; i < kRenderTextureCount; i++) {
        RenderTextureSurface* surface = g_renderTextures[i].surface;
        g_renderTextures[i].surface = nullptr;
        delete surface;
        g_renderTextures[i] = RenderTextureRecord{};
    }
    g_currentRenderTexture = nullptr;
    // Address 0 marks a free entry, so zeroing empties the table.
    std::memset(g_displayedAddresses, 0, sizeof g_displayedAddresses);
}

void FrameBufferEmulator::DeleteRenderTextureSurfaces() {
    // The pictures go with the surfaces: their records cannot serve textures any more.
    for (int32_t i = 0; i < kRenderTextureCount; i++)
        if (g_renderTextures[i].surface != nullptr) DropRenderTexture(i);
}

void FrameBufferEmulator::MoveColorImageToFront(const ImageDescriptor& image) {
    ColorImageRecord** recent = g_recentColorImages;
    // An image already in front keeps its record as it is, stamps and copiedBack included.
    if (image.address == recent[0]->address) return;
    int32_t found = -1;
    for (int32_t i = 1; i < kRecentColorImageCount; i++) {
        if (recent[i]->address == image.address) {
            found = i;
            break;
        }
    }
    // An unknown address takes over the last record in the list. With a match at index 3, entries
    // 0 to 2 move to 1 to 3 and the match goes to 0; the others keep their order.
    const int32_t from = found >= 0 ? found : kRecentColorImageCount - 1;
    ColorImageRecord* moved = recent[from];
    for (int32_t i = from; i > 0; i--)
        recent[i] = recent[i - 1];
    recent[0] = moved;
    if (found < 0) moved->copiedBack = 0;

    ColorImageRecord& r = *moved;
    r.screenWidth = g_displayState.n64WidthPixels;
    r.screenHeight = g_displayState.n64HeightPixels;
    r.format = image.format;
    r.sizeCode = image.size;
    r.width = image.width & 0x3FF;
    r.address = image.address;
    // The scissor's bottom serves as the height, a negative one as 0. A bottom of 240 with 320
    // 16-bit pixels a row gives ((320 * 240) >> 1) << 2 = 153600 bytes.
    SetColorImageRecordHeight(r, g_rdpScissor.bottom > 0 ? uint32_t(g_rdpScissor.bottom) : 0);
    r.copiedBack = 0;
    r.frameSet = g_runtimeState.displayListCount;
    r.commandStamp = g_runtimeState.commandsRun;
}

void FrameBufferEmulator::NoteDisplayedAddress(uint32_t viOrigin) {
    const uint32_t a = viOrigin & RdramMask();
    const uint32_t w = ViWidthRegister();
    const uint32_t frame = g_runtimeState.displayListCount;
    for (ColorImageRecord* r : g_recentColorImages) {
        // The origin belongs to an image when it lies 2 * w bytes (one 16-bit row) past its start,
        // or less than 4096 bytes into it. Several records can match, so the loop does not stop at
        // the first.
        if (uint64_t(r->address) + 2ull * w == a || (r->address <= a && a - r->address < 4096))
            r->frameDisplayed = frame;
    }
    DisplayedAddress* entries = g_displayedAddresses;
    for (int32_t i = 0; i < kRecentColorImageCount; i++) {
        if (entries[i].address == a) {
            entries[i].frame = frame;
            return;
        }
    }
    for (int32_t i = 0; i < kRecentColorImageCount; i++) {
        if (entries[i].address == 0) {
            entries[i] = {a, frame};
            return;
        }
    }
    // With no match and no free entry, the address shown longest ago is replaced.
    int32_t oldest = 0;
    for (int32_t i = 1; i < kRecentColorImageCount; i++)
        if (entries[i].frame < entries[oldest].frame) oldest = i;
    entries[oldest] = {a, frame};
}

bool FrameBufferEmulator::IsAddressShownRecently(uint32_t address, uint32_t width) const {
    const uint32_t a = address & RdramMask();
    const uint32_t frame = g_runtimeState.displayListCount;
    // The first record at the address decides alone; the displayed-address table is then not
    // asked.
    for (const ColorImageRecord* r : g_recentColorImages)
        if (r->address != 0 && r->address == a) return frame - r->frameDisplayed < kRecentFrames;
    if (width != 0) {
        for (const DisplayedAddress& d : g_displayedAddresses) {
            const uint32_t c = d.address;
            // The origin may lie one to four times `width` bytes above the image: at width 320, an
            // origin 640 bytes on gives 640 / 320 = 2 and matches.
            if (c != 0 && a < c && (c - a) % width == 0 && (c - a) / width <= 4)
                return frame - d.frame < kRecentFrames;
        }
    }
    // Nothing is known of the address: it counts as shown while the display-list count is 20 or
    // less, when the tables have had little time to fill.
    return frame < kRecentFrames + 1;
}

int32_t FrameBufferEmulator::FindColorImageContaining(uint32_t address) const {
    for (int32_t i = 0; i < kRecentColorImageCount; i++) {
        const ColorImageRecord& r = *g_recentColorImages[i];
        // The first comparison keeps the unsigned subtraction from wrapping. The newest image wins
        // where two overlap, and a record with memorySize 0 holds no address.
        if (r.address <= address && address - r.address < r.memorySize) return i;
    }
    return -1;
}

int32_t FrameBufferEmulator::ScanUpcomingFillCommands() const {
    UpcomingCommand commands[kLookAheadCommands];
    const size_t count = ReadUpcomingCommands(commands, kLookAheadCommands);
    return ScanFillCommands(commands, count, g_colorImage.width, g_rdp.fillColorConverted);
}

void FrameBufferEmulator::OnColorImageChange(const ImageDescriptor& next) {
    PluginRuntimeState& rs = g_runtimeState;
    EffectiveGameOptions& game = g_effectiveGameOptions;
    // Read before the flag is overwritten below; the depth-buffer step needs the state of the
    // image being left.
    const bool wasOffscreen = rs.colorImageOffscreen != 0;
    const uint32_t a = next.address;
    const bool main =
        IsDisplayedColorImage(next.format, next.size, next.width, a == g_depthImage.address,
                              IsAddressShownRecently(a, next.width));
    rs.colorImageOffscreen = rs.previousColorImageOffscreen = main ? 0 : 1;

    // Leaving the depth buffer after drawing into it: the screen drawn there is kept.
    if (!wasOffscreen && g_colorImage.address == g_depthImage.address &&
        rs.drawnSinceColorImageChange && g_gameHackId != 14 &&
        g_recentColorImages[0]->copiedBack == 0) {
        // g_colorImage still describes the old image here, which is why this runs before the new
        // one is stored. A -1 in the saved rectangle means none was recorded, and the whole
        // picture is kept.
        MoveColorImageToFront(g_colorImage);
        const int32_t* saved = rs.savedFillRect;
        const bool haveRect = saved[0] != -1 && saved[1] != -1 && saved[2] != -1 && saved[3] != -1;
        PreserveBackBuffer(0, haveRect ? saved : nullptr, false);
    }

    game.clearNewRenderTexture = 0;
    if (g_colorImage.address == a && rs.renderTextureActive &&
        (g_colorImage.format != next.format || g_colorImage.size != next.size ||
         g_colorImage.width != next.width)) {
        // The same address with another format, size or width is a different picture, so the
        // active render texture is finished and saved while g_colorImage still holds its
        // description.
        FinishRenderTexture(true);
        if (g_gameHackId == 4) game.clearNewRenderTexture = 1;
    }

    g_colorImage.address = a;
    g_colorImage.format = next.format;
    g_colorImage.size = next.size;
    g_colorImage.width = next.width;
    g_colorImage.bytesPerRow = next.bytesPerRow;

    // The scan takes its width from g_colorImage, so it must follow the store above. A result of 1
    // means the image at the depth address is drawn into, not cleared, and it is then treated as
    // off-screen.
    if (a == g_depthImage.address && main && ScanUpcomingFillCommands() == 1)
        rs.colorImageOffscreen = rs.previousColorImageOffscreen = 1;
    const bool offscreen = rs.colorImageOffscreen != 0;

    rs.drawnSinceColorImageChange = 0;
    for (int32_t& v : rs.savedFillRect)
        v = -1;

    if (game.screenUpdate == 3 && !offscreen) {
        // Address 0 means no image has been seen yet: the first one is only remembered. A later
        // change of address presents the finished image, with viOriginBase set to it first.
        if (rs.lastColorImageAddress == 0) rs.lastColorImageAddress = a;
        if (rs.lastColorImageAddress != a) {
            rs.viOriginBase = rs.lastColorImageAddress;
            if (GraphicsContext* context = GetCurrentGraphicsContext()) context->PresentFrame(0);
            rs.lastColorImageAddress = a;
        }
    }

    if (game.writeBackEveryFrame && !rs.renderTextureActive) {
        // The image just left is written back, so this test needs the old lastColorImageAddress,
        // which is replaced only afterwards.
        if (rs.lastColorImageAddress != a &&
            IsWriteBackFrame(rs.displayListCount, game.writeBackInterval)) {
            const DisplayState& ds = g_displayState;
            WriteBackBufferToRdram(WholeImageWriteBack(
                rs.lastColorImageAddress, next.format, next.size, ds.n64WidthPixels,
                ds.n64HeightPixels, ds.renderWidth, ds.renderHeight));
        }
        rs.lastColorImageAddress = a;
    }

    if (game.renderToTextureLevel == 0) {
        // At level 0 off-screen images get no render texture; one still active is ended without
        // saving.
        if (rs.renderTextureActive) FinishRenderTexture(false);
        rs.renderTextureActive = 0;
        if (!offscreen) {
            MoveColorImageToFront(g_colorImage);
            // The image's own scissor comes after this command: the one in force is the last
            // image's, or the renderer's 640 x 640 in a game's first list. A displayed image is
            // no taller than the screen; more rows would let a read of the RDRAM below it write
            // the back buffer over that memory.
            ColorImageRecord& front = *g_recentColorImages[0];
            const uint32_t screenHeight = g_displayState.n64HeightPixels;
            if (screenHeight != 0 && front.height > screenHeight)
                SetColorImageRecordHeight(front, screenHeight);
        }
    } else {
        // The previous render texture is saved before the flag and the current texture change to
        // the new image.
        if (rs.renderTextureActive) FinishRenderTexture(true);
        rs.renderTextureActive = offscreen ? 1 : 0;
        if (offscreen && g_gameHackId != 1) PrepareRenderTextureFromColorImage();
    }
}
