// RDP syncs, key, convert, scissor, colours, other modes, combine and the images.
#include "backend/frame_buffer_emulator.h"
#include "backend/graphics_context.h"
#include "backend/render_texture_records.h"
#include "dlist/convert_coefficients.h"
#include "dlist/display_list.h"
#include "dlist/rdp_commands.h"
#include "dlist/rdp_images.h"
#include "dlist/rdp_state.h"
#include "dlist/screen_size.h"
#include "render/render.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "texture/texel_conversions.h"

void StorePrimColor(uint32_t argb, uint32_t minLevel, uint32_t fraction);
void StorePrimDepth(uint32_t z);

namespace {

void AddRdpCycles(int32_t cycles) {
    g_runtimeState.rdpCycles += cycles;
}

// 0xRRGGBBAA to 0xAARRGGBB.
uint32_t RgbaToArgb(uint32_t rgba) {
    // The alpha byte moves from the bottom to the top: 0x11223344 becomes 0x44112233.
    return (rgba >> 8) | (rgba << 24);
}

// A 9-bit two's-complement field.
int32_t SignedNineBits(uint32_t field) {
    // The mask lets callers pass a shifted word with other fields still above bit 8. Bit 8 is the
    // sign: 0x0FF gives 255, 0x100 gives -256 and 0x1FF gives -1.
    field &= 0x1FF;
    return (field & 0x100) ? int32_t(field) - 512 : int32_t(field);
}

void RecomputeKeyAverage() {
    // The integer division drops the remainder, and the float is derived from that truncated
    // value: 10, 20 and 25 give 18, then 18 / 255.
    g_rdp.keyAverage = (g_rdp.keyR + g_rdp.keyG + g_rdp.keyB) / 3;
    g_rdp.keyAverageFloat = g_rdp.keyAverage / 255.0f;
}

} // namespace

uint32_t GetPrimitiveColor() {
    return g_rdp.primitiveColor;
}

// The float copy is ordered red, green, blue, alpha, although alpha sits in the top byte of the
// packed word. The flag marks the colour as changed, even when the same value is stored again.
void StoreEnvironmentColor(uint32_t argb) {
    g_rdp.environmentColor = argb;
    g_rdp.environmentColorFloat[0] = ((argb >> 16) & 0xFF) / 255.0f;
    g_rdp.environmentColorFloat[1] = ((argb >> 8) & 0xFF) / 255.0f;
    g_rdp.environmentColorFloat[2] = (argb & 0xFF) / 255.0f;
    g_rdp.environmentColorFloat[3] = (argb >> 24) / 255.0f;
    g_primEnvColorChanged = 1;
}

// The eight RDP triangle commands are accepted but draw nothing and add no cycles.
void RdpTriFill(const uint32_t*) {}
void RdpTriFillZ(const uint32_t*) {}
void RdpTriTexture(const uint32_t*) {}
void RdpTriTextureZ(const uint32_t*) {}
void RdpTriShade(const uint32_t*) {}
void RdpTriShadeZ(const uint32_t*) {}
void RdpTriShadeTexture(const uint32_t*) {}
void RdpTriShadeTextureZ(const uint32_t*) {}

void RdpLoadSync(const uint32_t*) {
    AddRdpCycles(10);
}
void RdpPipeSync(const uint32_t*) {
    AddRdpCycles(10);
}
void RdpTileSync(const uint32_t*) {
    AddRdpCycles(10);
}
void RdpFullSync(const uint32_t*) {
    AddRdpCycles(80);
    RaiseDpInterrupt();
}

// Green and blue arrive together while red has its own command, so each handler recomputes the
// average from the new values and whatever the other one stored last.
void RdpSetKeyGB(const uint32_t* command) {
    AddRdpCycles(10);
    g_rdp.keyG = int32_t(command[1] >> 24);
    g_rdp.keyB = int32_t((command[1] >> 8) & 0xFF);
    RecomputeKeyAverage();
}

void RdpSetKeyR(const uint32_t* command) {
    AddRdpCycles(10);
    g_rdp.keyR = int32_t((command[1] >> 8) & 0xFF);
    RecomputeKeyAverage();
}

void RdpSetConvert(const uint32_t* command) {
    AddRdpCycles(20);
    const uint32_t w0 = command[0], w1 = command[1];
    ConvertCoefficients& k = g_convertCoefficients;
    k.k0 = SignedNineBits(w0 >> 13);
    k.k1 = SignedNineBits(w0 >> 4);
    // k2 straddles the two words: the low four bits of w0 become its bits 8 to 5, and the top five
    // bits of w1 become bits 4 to 0.
    k.k2 = SignedNineBits(((w0 << 5) & 0x1FF) | (w1 >> 27));
    k.k3 = SignedNineBits(w1 >> 18);
    k.k4 = SignedNineBits(w1 >> 9);
    k.k5 = SignedNineBits(w1);
    // k5 acts as a gain on k0 to k3, so the scale must be ready before the four products below.
    // With k5 = 51 the scale is 1.2, and k0 = 255 then gives k0Scaled = 1.2.
    k.scale = k.k5 / 255.0f + 1;
    k.k0Scaled = k.k0 / 255.0f * k.scale;
    k.k1Scaled = k.k1 / 255.0f * k.scale;
    k.k2Scaled = k.k2 / 255.0f * k.scale;
    k.k3Scaled = k.k3 / 255.0f * k.scale;
}

// Decodes into a local record first, so the new corners can be adjusted and compared before the
// shared scissor changes and the renderer is told.
void RdpSetScissor(const uint32_t* command) {
    AddRdpCycles(20);
    const uint32_t w0 = command[0], w1 = command[1];
    RdpScissor next;
    next.rawUlx = (w0 >> 12) & 0xFFF;
    next.rawUly = w0 & 0xFFF;
    next.rawLrx = (w1 >> 12) & 0xFFF;
    next.rawLry = w1 & 0xFFF;
    next.mode = (w1 >> 24) & 3;
    // Dividing by 4 drops the two fraction bits: a raw 1280 is pixel 320, and so is 1283.
    next.left = int32_t(next.rawUlx / 4);
    next.top = int32_t(next.rawUly / 4);
    next.right = int32_t(next.rawLrx / 4);
    next.bottom = int32_t(next.rawLry / 4);
    // With hacks enabled, a 512-wide scissor on a 512-wide colour image is refitted to the width
    // the video interface shows, keeping the same pixel count. For a width of 320, 512 x 240
    // becomes 320 x 384.
    if (g_pluginOptions.EnableHacks && g_colorImage.width == 512 && next.right == 512 &&
        g_hostInfo.viWidth != nullptr) {
        const int32_t viWidth = int32_t(*g_hostInfo.viWidth & 0xFFF);
        // A zero width must be excluded because it is the divisor below. The bottom is computed
        // first, as it still needs the old right edge.
        if (viWidth != 512 && viWidth != 0) {
            next.bottom = next.right * next.bottom / viWidth;
            next.right = viWidth;
        }
    }
    const RdpScissor& s = g_rdpScissor;
    // The work is skipped only when the corners match both the RDP scissor and the RSP's copy.
    // Testing just one would miss a case where the other has moved on.
    if (next.left == s.left && next.top == s.top && next.right == s.right &&
        next.bottom == s.bottom && next.left == g_rsp.scissorLeft && next.top == g_rsp.scissorTop &&
        next.right == g_rsp.scissorRight && next.bottom == g_rsp.scissorBottom)
        return;
    g_rdpScissor = next;
    if (!g_runtimeState.renderTextureActive) DetectN64ScreenSize();
    Render* render = g_pRender;
    // For this game, a colour image address with a non-zero low byte selects the right half of the
    // screen, 160 pixels across. The shift is applied after the fresh copy above, so repeated
    // commands don't add it up.
    if (g_gameHackId == 13 && (g_colorImage.address & 0xFF) != 0) {
        g_rdpScissor.left += 160;
        g_rdpScissor.right += 160;
        if (render) render->SetN64Viewport(160, 0, 320, 240, 0xFFFF);
    }
    if (render) {
        render->ComputeWindowViewport();
        render->RefreshScissor();
        render->ApplyViewport();
    }
}

void RdpSetPrimDepth(const uint32_t* command) {
    AddRdpCycles(20);
    StorePrimDepth(command[1] >> 16);
}

void RdpSetOtherMode(const uint32_t* command) {
    AddRdpCycles(10);
    const uint32_t w0 = command[0], w1 = command[1];
    // The raw words are stored before any comparison, because CurrentCycleType and CopyOrFillCycle
    // read otherModeHigh directly.
    g_rdp.otherModeHigh = w0;
    g_rdp.otherModeLow = w1;
    Render* render = g_pRender;
    // The top four bits are left out of the comparison, so a difference there alone doesn't
    // trigger a filter update.
    if ((w0 & 0x0FFFFFFF) != g_rdp.lastOtherModeHigh) {
        g_rdp.lastOtherModeHigh = w0 & 0x0FFFFFFF;
        if (render) render->SetTextureFilterFromOtherMode(w0 & 0x3000);
    }
    if (w1 != g_rdp.lastOtherModeLow) {
        // This compares against the previous low word, so it has to run before lastOtherModeLow is
        // overwritten. The bias is on only when both bits of 0xC00 are set.
        if ((w1 & 0xC00) != (g_rdp.lastOtherModeLow & 0xC00) && render)
            render->SetDepthBias((w1 & 0xC00) == 0xC00);
        g_rdp.lastOtherModeLow = w1;
        if (render) {
            render->EnableDepthTest((w1 >> 4) & 1);
            render->EnableDepthWrite((w1 >> 5) & 1);
            render->EnableAlphaTest((w1 & 3) != 0);
        }
    }
    // Set when at least one of four two-bit blender fields holds 3. For example, w1 = 0x00300000
    // has 3 at bit 20 and sets the flag.
    g_rdp.blenderFlag = ((w1 >> 30) & 3) == 3 || ((w1 >> 28) & 3) == 3 || ((w1 >> 22) & 3) == 3 ||
                        ((w1 >> 20) & 3) == 3;
}

void RdpSetFillColor(const uint32_t* command) {
    AddRdpCycles(10);
    // Both forms are kept: FillRdramImage writes the raw word to memory, while RdpFillRect draws
    // with the converted colour. The conversion uses only the low 16 bits.
    g_rdp.fillColorRaw = command[1];
    g_rdp.fillColorConverted = ConvertRgba5551To8888(uint16_t(command[1] & 0xFFFF));
}

void RdpSetFogColor(const uint32_t* command) {
    AddRdpCycles(10);
    const uint32_t w1 = command[1];
    if (g_pRender) g_pRender->SetFogRgba(w1 >> 24, (w1 >> 16) & 0xFF, (w1 >> 8) & 0xFF, w1 & 0xFF);
}

void RdpSetBlendColor(const uint32_t* command) {
    AddRdpCycles(10);
    // Only the low byte, the alpha of the blend colour, is used; it becomes the alpha test
    // threshold.
    if (g_pRender) g_pRender->SetAlphaThreshold(command[1] & 0xFF);
}

void RdpSetPrimColor(const uint32_t* command) {
    AddRdpCycles(10);
    // The first word carries two extra bytes below the opcode: the minimum level in bits 15 to 8
    // and the fraction in bits 7 to 0.
    StorePrimColor(RgbaToArgb(command[1]), (command[0] >> 8) & 0xFF, command[0] & 0xFF);
}

void RdpSetEnvColor(const uint32_t* command) {
    AddRdpCycles(10);
    StoreEnvironmentColor(RgbaToArgb(command[1]));
}

void RdpSetCombine(const uint32_t* command) {
    AddRdpCycles(10);
    if (g_pRender) g_pRender->SetCombinerMux(command[0] & 0xFFFFFF, command[1]);
}

void RdpSetDepthImage(const uint32_t* command) {
    AddRdpCycles(10);
    const uint32_t w0 = command[0], w1 = command[1];
    ImageDescriptor image{};
    image.address = SegmentedToPhysical(w1);
    image.format = (w0 >> 21) & 7;
    image.size = (w0 >> 19) & 3;
    image.width = (w0 & 0x3FF) + 1;
    // The command carries no row size, so the value already in g_depthImage is kept.
    image.bytesPerRow = g_depthImage.bytesPerRow;
    RenderTextureRecord& current = g_depthImageRecords[0];
    // Only a new address shifts the records. Setting the same depth image again keeps the older
    // one in slot 1 and leaves the stamp alone, which IsDepthImageAddress uses to measure how long
    // ago the replacement happened.
    if (image.address != current.image.address) {
        RenderTextureRecord& previous = g_depthImageRecords[1];
        previous.image = current.image;
        previous.frameStamp = current.frameStamp;
        current.image = image;
        current.frameStamp = g_runtimeState.displayListCount;
    }
    g_depthImage = image;
}

// Builds the new descriptor and stops early if nothing differs from the current one. Otherwise it
// presents a pending frame, applies the game-specific viewport, and then either hands the image to
// the frame buffer emulator or stores it directly.
void RdpSetColorImage(const uint32_t* command) {
    const uint32_t w0 = command[0], w1 = command[1];
    ImageDescriptor image{};
    image.format = (w0 >> 21) & 7;
    image.size = (w0 >> 19) & 3;
    image.width = (w0 & 0xFFF) + 1;
    image.address = (w1 + g_segmentTable[(w1 >> 24) & 0xF]) & 0xFFFFFF;
    // The size code doubles the bytes per texel at each step, starting at half a byte. A width of
    // 320 gives 160 bytes for size 0, 320 for size 1, 640 for size 2 and 1280 for size 3.
    image.bytesPerRow = (image.width << image.size) >> 1;
    if (image.address == g_colorImage.address && image.format == g_colorImage.format &&
        image.size == g_colorImage.size && image.width == g_colorImage.width)
        return;

    PluginRuntimeState& rs = g_runtimeState;
    // In this update mode the finished picture is presented before the switch to another image.
    // The request is cleared first, so it leads to one present.
    if (rs.screenUpdateRequested && g_effectiveGameOptions.screenUpdate == 4) {
        rs.screenUpdateRequested = 0;
        if (g_graphicsContext) g_graphicsContext->PresentFrame(0);
    }
    Render* render = g_pRender;
    if (g_gameHackId == 13) {
        // The same low-byte test as in RdpSetScissor picks the right half, 160 to 320. Otherwise
        // drawing starts at 0 and spans 320 pixels for a wide image or 160 for a narrow one.
        if ((image.address & 0xFF) != 0) {
            g_rdpScissor.left = 160;
            g_rdpScissor.right = 320;
            g_rsp.viewportUlx = 160;
            g_rsp.viewportLrx = 320;
            if (render) {
                render->ComputeWindowViewport();
                render->RefreshScissor();
                render->SetN64Viewport(160, 0, 320, 240, 0xFFFF);
            }
        } else {
            const int32_t right = image.width >= 320 ? 320 : 160;
            g_rdpScissor.left = 0;
            g_rdpScissor.right = right;
            if (render) {
                render->SetN64Viewport(0, 0, right, 240, 0xFFFF);
                render->ComputeWindowViewport();
                render->RefreshScissor();
            }
        }
    }
    if (g_effectiveGameOptions.frameBufferEmulationOn && g_frameBufferEmulator != nullptr) {
        // On this path the emulator receives the new descriptor while g_colorImage still holds the
        // old one. Without the emulator, the image is stored here and the per-image drawing flags
        // start again at 0.
        g_frameBufferEmulator->OnColorImageChange(image);
    } else {
        g_colorImage = image;
        rs.drawnSinceColorImageChange = 0;
        rs.colorImageOffscreen = 0;
    }
}
