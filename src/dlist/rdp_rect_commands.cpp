// Fill rectangle, texture rectangle and flipped texture rectangle commands.
#include "backend/frame_buffer_emulator.h"
#include "backend/frame_buffer_writeback.h"
#include "backend/render_texture_records.h"
#include "dlist/display_list.h"
#include "dlist/rdp_commands.h"
#include "dlist/rdp_images.h"
#include "dlist/rdp_state.h"
#include "dlist/tiles.h"
#include "render/render.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "shell/rdram_access.h"

void SelectCurrentTile(uint32_t tile);

namespace {

bool CopyOrFillCycle() {
    // Bit 21 is the upper bit of the two-bit cycle type, so this is true for copy (2) and fill (3)
    // and false for the other two.
    return (g_rdp.otherModeHigh >> 21) & 1;
}

// The render texture is activated lazily, by the first drawing after a colour image change, so an
// image that is set but never drawn to costs nothing here.
void ActivateRenderTextureUnlessDrawn() {
    if (!g_runtimeState.drawnSinceColorImageChange && g_frameBufferEmulator != nullptr)
        g_frameBufferEmulator->ActivateRenderTexture();
}

void GrowSavedFillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    // A negative entry means that side is not set yet, so the first rectangle replaces it. From
    // four -1 entries, (10, 20, 50, 60) is stored as is, and (0, 30, 40, 80) then grows it to (0,
    // 20, 50, 80).
    int32_t* r = g_runtimeState.savedFillRect;
    if (r[0] < 0 || ulx < r[0]) r[0] = ulx;
    if (r[1] < 0 || uly < r[1]) r[1] = uly;
    if (r[2] < 0 || lrx > r[2]) r[2] = lrx;
    if (r[3] < 0 || lry > r[3]) r[3] = lry;
}

void RaiseKnownHeight(uint32_t height) {
    if (g_currentRenderTexture != nullptr && g_currentRenderTexture->knownHeight < height)
        g_currentRenderTexture->knownHeight = height;
}

// Writes the raw fill colour into rows uly..lry-1, pixels ulx..lrx-1 of an RDRAM image.
void FillRdramImage(uint32_t address, uint32_t lineTexels, bool sixteenBit, uint32_t ulx,
                    uint32_t uly, uint32_t lrx, uint32_t lry) {
    const uint32_t color = g_rdp.fillColorRaw;
    for (uint32_t y = uly; y < lry; y++) {
        for (uint32_t x = ulx; x < lrx; x++) {
            // The offsets are 64-bit so a large row or address can't wrap round before the size
            // check. Texels past the end of RDRAM are skipped one by one. With 320 texels a line,
            // x = 5 and y = 2 give texel 645, which is byte offset 1290 in a 16-bit image.
            const uint64_t texel = uint64_t(y) * lineTexels + x;
            if (sixteenBit) {
                const uint64_t at = uint64_t(address) + texel * 2;
                if (at + 2 <= g_rdramSize) WriteRdramHalf(uint32_t(at), uint16_t(color));
            } else {
                const uint64_t at = uint64_t(address) + texel;
                if (at < g_rdramSize) WriteRdramByte(uint32_t(at), uint8_t(color));
            }
        }
    }
}

// Handles a fill whose colour image is really the depth buffer: the renderer clears instead of
// drawing a rectangle, and RDRAM is filled too if the game option asks for it.
void ClearDepthRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    Render* render = g_pRender;
    if (g_gameHackId == 19 && g_colorImage.address != g_depthImage.address &&
        g_colorImage.width != 0) {
        // This game points the colour image part-way into the depth buffer, so the address gap is
        // turned into rows of two-byte pixels and added to y. A gap of 38400 bytes at width 320
        // gives 120, halved to 60 rows.
        const int64_t difference = int64_t(g_colorImage.address) - int64_t(g_depthImage.address);
        const int32_t h = int32_t((difference / int64_t(g_colorImage.width)) >> 1);
        uly += h;
        lry += h;
    }
    const int32_t width = g_displayState.n64WidthPixels, height = g_displayState.n64HeightPixels;
    if (render) {
        // The far edges may be exclusive or inclusive, so 320 and 319 both count as the full width
        // of a 320-pixel screen. Other rectangles are scaled to window coordinates below.
        if (ulx == 0 && uly == 0 && (lrx == width || lrx == width - 1) &&
            (lry == height || lry == height - 1)) {
            render->ClearColorAndDepth(0, 1.0f);
        } else {
            const int32_t rect[4] = {
                int32_t(ulx * g_displayState.scaleX), int32_t(uly * g_displayState.scaleY),
                int32_t(lrx * g_displayState.scaleX), int32_t(lry * g_displayState.scaleY)};
            render->ClearColorAndDepthInRect(0, 1.0f, rect);
        }
    }
    // A negative corner would turn into a huge unsigned start, so it is refused. A negative far
    // edge becomes 0, which leaves the fill loops empty.
    if (g_currentGameOptions.EmulateClear && ulx >= 0 && uly >= 0)
        FillRdramImage(g_colorImage.address, g_colorImage.width, true, uint32_t(ulx), uint32_t(uly),
                       lrx > 0 ? uint32_t(lrx) : 0, lry > 0 ? uint32_t(lry) : 0);
}

// The s,t and dsdx,dtdy words of a texture rectangle; the level's pc moves past the
// half commands it reads.
void ReadTexRectOperands(uint32_t& stWord, uint32_t& slopeWord, bool allowCompact) {
    stWord = slopeWord = 0;
    // With no active display list there is nothing to read, and both words stay 0.
    if (gDlistStackPointer < 0) return;
    DisplayListStackEntry& level = g_displayListStack[gDlistStackPointer];
    // The four words are two 8-byte commands. In the usual layout the operands are the second word
    // of each, e and f, and the pc moves on by 16.
    const uint32_t d = ReadRdramWord(level.pc), e = ReadRdramWord(level.pc + 4);
    const uint32_t c = ReadRdramWord(level.pc + 8), f = ReadRdramWord(level.pc + 12);
    if (allowCompact && (g_gameHackId == 15 || g_gameHackId == 30)) {
        const uint32_t dOp = d >> 24, cOp = c >> 24;
        const bool dHalf = dOp == 0xB4 || dOp == 0xB3 || dOp == 0xB2 || dOp == 0xE1;
        const bool cHalf = cOp == 0xB4 || cOp == 0xB3 || cOp == 0xB2 || cOp == 0xF1;
        // Unless both commands are half commands, these games use a compact form: one 8-byte pair
        // with s and t packed in the first word and the slopes in the second. The pc then moves by
        // 8, as moving by 16 would swallow a real command.
        if (!dHalf || !cHalf) {
            level.pc += 8;
            slopeWord = e;
            // Both ten-bit fields are doubled while being placed in the normal s,t layout. A field
            // of 32 becomes 64, which the drawing code divides by 32 to get texel 2.
            stWord = (((d >> 12) & 0x3FF) << 17) | (((d & 0x3FF) * 2) & 0x1FFFF);
            return;
        }
    }
    level.pc += 16;
    stWord = e;
    slopeWord = f;
}

// The corners and tile of a texture rectangle command.
struct TexRectCorners {
    int32_t ulx, uly, lrx, lry;
    uint32_t tileNo;
};

// The lower-right corner is in the first word and the upper-left in the second. Each coordinate
// loses its two fraction bits, so a raw 1280 becomes 320.
TexRectCorners DecodeTexRect(uint32_t w0, uint32_t w1) {
    return {int32_t((w1 >> 14) & 0x3FF), int32_t((w1 >> 2) & 0x3FF), int32_t((w0 >> 14) & 0x3FF),
            int32_t((w0 >> 2) & 0x3FF), (w1 >> 24) & 7};
}

// Copy (2) and fill (3) cycles include the lower-right edge; copy steps four texels a pixel.
void WidenForCycleType(int32_t& lrx, int32_t& lry, float& dsdx) {
    // In copy mode, a right edge of 319 becomes 320 and a slope of 4.0 becomes 1.0, one texel per
    // pixel.
    const uint32_t cycle = CurrentCycleType();
    if (cycle == 2 || cycle == 3) {
        lrx++;
        lry++;
    }
    if (cycle == 2) dsdx /= 4;
}

} // namespace

// Sends a fill to one of several targets: the depth buffer, the RDRAM behind a render texture, or
// the renderer. The cycles are counted and the primitive kind recorded first, so skipped fills
// count too.
void RdpFillRect(const uint32_t* command) {
    const uint32_t w0 = command[0], w1 = command[1];
    PluginRuntimeState& rs = g_runtimeState;
    rs.rdpCycles += 160;
    rs.lastPrimitiveKind = 7;
    if (rs.colorImageOffscreen && g_effectiveGameOptions.hideOffscreenDrawing) return;
    if (g_gameHackId == 4) {
        uint32_t n0 = 0, n1 = 0;
        // For this game, a fill followed directly by another fill is dropped together with the
        // whole run. A single fill is drawn normally.
        if (PeekNextCommand(n0, n1) && (n0 >> 24) == 0xF6) {
            // Bounded: the peek fails once the pc leaves RDRAM.
            while (PeekNextCommand(n0, n1) && (n0 >> 24) == 0xF6)
                g_displayListStack[gDlistStackPointer].pc += 8;
            return;
        }
    }
    int32_t ulx = int32_t((w1 >> 14) & 0x3FF), uly = int32_t((w1 >> 2) & 0x3FF);
    int32_t lrx = int32_t((w0 >> 14) & 0x3FF), lry = int32_t((w0 >> 2) & 0x3FF);
    if (CopyOrFillCycle()) {
        lrx++;
        lry++;
    }
    if (g_gameHackId == 1 && rs.renderTextureActive) return;
    // This must come before the render texture handling, since a fill aimed at a depth image
    // clears depth and must not appear as colour.
    if (IsDepthImageAddress(g_colorImage.address)) {
        ClearDepthRect(ulx, uly, lrx, lry);
        return;
    }
    if (rs.renderTextureActive) {
        ActivateRenderTextureUnlessDrawn();
        GrowSavedFillRect(ulx, uly, lrx, lry);
        RenderTextureRecord* target = g_currentRenderTexture;
        RaiseKnownHeight(uint32_t(lry));
        if (target != nullptr) {
            const bool sixteen = target->image.size == 2;
            // Once the render texture is marked as cleared, the fill goes to RDRAM alone and
            // nothing is drawn.
            if (rs.renderTextureCleared) {
                FillRdramImage(target->image.address, target->imageWidth, sixteen, ulx, uly, lrx,
                               lry);
                rs.drewTexturedIntoRenderTexture = 1;
                return;
            }
            // Otherwise RDRAM is updated only for a fill that starts at the origin and covers the
            // full width. For a width of 320 the right edge may be 320 or 319.
            if (ulx == 0 && uly == 0 &&
                (uint32_t(lrx) == target->imageWidth || uint32_t(lrx) + 1 == target->imageWidth))
                FillRdramImage(target->image.address, target->imageWidth, sixteen, ulx, uly, lrx,
                               lry);
        }
        rs.drewTexturedIntoRenderTexture = 1;
        rs.drewIntoRenderTexture = 1;
    } else if (g_effectiveGameOptions.renderToTextureOn ||
               g_effectiveGameOptions.checkFrameBufferTextures) {
        ActivateRenderTextureUnlessDrawn();
        GrowSavedFillRect(ulx, uly, lrx, lry);
    }
    // The fill colour applies only in fill mode; in other cycle types the rectangle takes the
    // primitive colour.
    const uint32_t color = CurrentCycleType() == 3 ? g_rdp.fillColorConverted : GetPrimitiveColor();
    if (g_pRender) g_pRender->FillN64Rect(ulx, uly, lrx, lry, color);
}

void RdpTexRect(const uint32_t* command) {
    uint32_t stWord = 0, slopeWord = 0;
    // The operands are read before any test that could skip the drawing, because reading them also
    // moves the pc past their commands. Otherwise they would be run as commands of their own.
    ReadTexRectOperands(stWord, slopeWord, true);
    DrawTexRectWithOperands(command, stWord, slopeWord, true);
}

// Works from operands already read, so a caller can supply them from elsewhere. It selects the
// command's tile, computes texture coordinates, then draws, copies into render texture memory, or
// does both, and finally restores the tile.
void DrawTexRectWithOperands(const uint32_t* command, uint32_t stWord, uint32_t slopeWord,
                             bool skipIntoDepthImage) {
    const uint32_t w0 = command[0], w1 = command[1];
    PluginRuntimeState& rs = g_runtimeState;
    ActivateRenderTextureUnlessDrawn();
    rs.lastPrimitiveKind = 5;
    if (skipIntoDepthImage && !rs.renderTextureActive &&
        g_colorImage.address == g_depthImage.address)
        return;

    auto [ulx, uly, lrx, lry, tileNo] = DecodeTexRect(w0, w1);
    const RdpScissor& sc = g_rdpScissor;
    // The scissor test uses the corners before widening and comes before the tile switch, so this
    // return has no tile to restore.
    if (ulx >= sc.right || uly >= sc.bottom || lrx < sc.left || lry < sc.top) return;

    const uint32_t savedTile = g_rsp.currentTile;
    SelectCurrentTile(tileNo);
    // Coordinates have five fraction bits and slopes ten, all signed: 64 is 2.0 texels, 1024 is a
    // step of 1.0 and 0xFC00 is -1.0.
    const float s = int16_t(stWord >> 16) / 32.0f, t = int16_t(stWord & 0xFFFF) / 32.0f;
    float dsdx = int16_t(slopeWord >> 16) / 1024.0f, dtdy = int16_t(slopeWord & 0xFFFF) / 1024.0f;
    WidenForCycleType(lrx, lry, dsdx);
    // A zero slope would stretch one texel over the whole rectangle, so it is replaced by a step
    // of 1. Missing operands, which read as 0, end up here too.
    if (dsdx == 0) dsdx = 1;
    if (dtdy == 0) dtdy = 1;

    const TileDescriptor& tile = g_tiles[tileNo];
    const float ss = tile.shiftScaleS, st = tile.shiftScaleT;
    // These coordinates are relative to the tile's origin and scaled by its shift. They serve the
    // memory copy, while DrawN64TexRect receives the unadjusted s and t.
    const float s0 = (s - tile.sl) * ss, t0 = (t - tile.tl) * st;
    const float s1 = (lrx - ulx) * dsdx * ss + s0, t1 = (lry - uly) * dtdy * st + t0;
    const bool fullScreenBlank = ulx == 0 && uly == 0 &&
                                 lrx == int32_t(g_displayState.n64WidthPixels) - 1 &&
                                 lry == int32_t(g_displayState.n64HeightPixels) - 1 && s0 == 0 &&
                                 t0 == 0 && s1 == 0 && t1 == 0;
    if (!fullScreenBlank) {
        const RenderTextureRecord* target = g_currentRenderTexture;
        // True when the tile and the active render texture are both 8-bit colour-indexed. Such
        // texels are palette indices, so they are copied to memory as they are.
        const bool ciCopy = rs.renderTextureActive && target != nullptr &&
                            target->image.format == tile.format &&
                            target->image.size == tile.size && tile.format == 2 && tile.size == 1;
        if (!ciCopy) {
            if (g_pRender)
                g_pRender->DrawN64TexRect(ulx, uly, lrx, lry, s, t, dsdx, dtdy, false, 0xFFFFFFFF);
            rs.drewTexturedIntoRenderTexture = 1;
            rs.primitivesInList += 2;
        } else if (g_gameHackId == 9) {
            // This game takes the copy alone, with the textures bound first; nothing is drawn.
            BindDrawTextures();
            CopyTexRectToRenderTextureMemory(ulx, uly, lrx, lry, s0, t0, s1, t1, tileNo);
        } else {
            if (g_effectiveGameOptions.frameBufferEmulationOn)
                CopyTexRectToRenderTextureMemory(ulx, uly, lrx, lry, s0, t0, s1, t1, tileNo);
            // With other games the rectangle is also drawn, unless the render texture is marked as
            // cleared.
            if (!rs.renderTextureCleared) {
                if (g_pRender)
                    g_pRender->DrawN64TexRect(ulx, uly, lrx, lry, s, t, dsdx, dtdy, false,
                                              0xFFFFFFFF);
                rs.primitivesInList += 2;
            }
        }
    }
    if (rs.renderTextureActive) RaiseKnownHeight(uint32_t(lry));
    SelectCurrentTile(savedTile);
}

// Like the plain texture rectangle, but with the axes swapped: s advances down the screen and t
// across it. Its operands are read in the full 16-byte form only.
void RdpTexRectFlip(const uint32_t* command) {
    const uint32_t w0 = command[0], w1 = command[1];
    PluginRuntimeState& rs = g_runtimeState;
    rs.drawnSinceColorImageChange = 1;
    rs.lastPrimitiveKind = 6;
    uint32_t stWord = 0, slopeWord = 0;
    ReadTexRectOperands(stWord, slopeWord, false);

    auto [ulx, uly, lrx, lry, tileNo] = DecodeTexRect(w0, w1);
    const uint32_t savedTile = g_rsp.currentTile;
    SelectCurrentTile(tileNo);
    const float s = uint16_t(stWord >> 16) / 32.0f, t = uint16_t(stWord & 0xFFFF) / 32.0f;
    float dsdx = int16_t(slopeWord >> 16) / 1024.0f;
    const float dtdy = int16_t(slopeWord & 0xFFFF) / 1024.0f;
    WidenForCycleType(lrx, lry, dsdx);
    const TileDescriptor& tile = g_tiles[tileNo];
    const float s0 = s * tile.shiftScaleS - tile.sl, t0 = t * tile.shiftScaleT - tile.tl;
    // The height drives s and the width drives t. With steps and scales of 1 and a zero start, a
    // rectangle 32 wide and 16 high ends at s = 16 and t = 32.
    const float s1 = (lry - uly) * dsdx * tile.shiftScaleS + s0;
    const float t1 = (lrx - ulx) * dtdy * tile.shiftScaleT + t0;
    if (g_pRender) g_pRender->DrawN64TexRectFlipped(ulx, uly, lrx, lry, s0, t0, s1, t1);
    rs.primitivesInList += 2;
    if (rs.renderTextureActive) RaiseKnownHeight(uint32_t(lrx + uly - ulx));
    SelectCurrentTile(savedTile);
}
