// Texture-image, tile and tile-size commands.
#include "dlist/display_list.h"
#include "dlist/rdp_commands.h"
#include "dlist/rdp_images.h"
#include "dlist/rdp_state.h"
#include "dlist/tiles.h"
#include "shell/options.h"

// Shifts 1 to 10 divide, so 1 gives 0.5; 11 to 15 multiply, so 11 gives 32 and 15 gives 2. The
// mask keeps 16 - shift from going below 1.
float ShiftScaleFor(uint32_t shift) {
    shift &= 0xF;
    if (shift == 0) return 1.0f;
    if (shift <= 10) return 1.0f / float(1u << shift);
    return float(1u << (16 - shift));
}

void RdpSetTextureImage(const uint32_t* command) {
    const uint32_t w0 = command[0], w1 = command[1];
    g_textureStateChanged = 1;
    g_textureImage.format = (w0 >> 21) & 7;
    g_textureImage.size = (w0 >> 19) & 3;
    // The field plus one: 1..1024 texels.
    g_textureImage.width = (w0 & 0x3FF) + 1;
    g_textureImage.address = SegmentedToPhysical(w1);
    // Size 0 is half a byte per texel, hence shifting up by the size and back by one: 320 texels
    // of size 2 take 640 bytes.
    g_textureImage.bytesPerRow = (g_textureImage.width << g_textureImage.size) >> 1;
}

void RdpSetTile(const uint32_t* command) {
    const uint32_t w0 = command[0], w1 = command[1];
    g_textureStateChanged = 1;
    const uint32_t tileNo = (w1 >> 24) & 7;
    g_lastSetTile = tileNo;
    TileDescriptor& t = g_tiles[tileNo];
    t.format = (w0 >> 21) & 7;
    t.size = (w0 >> 19) & 3;
    t.line = (w0 >> 9) & 0x1FF;
    t.tmem = w0 & 0x1FF;
    t.palette = (w1 >> 20) & 0xF;
    t.clampT = (w1 >> 19) & 1;
    t.mirrorT = (w1 >> 18) & 1;
    t.maskT = (w1 >> 14) & 0xF;
    t.shiftT = (w1 >> 10) & 0xF;
    t.clampS = (w1 >> 9) & 1;
    t.mirrorS = (w1 >> 8) & 1;
    t.maskS = (w1 >> 4) & 0xF;
    t.shiftS = w1 & 0xF;
    t.shiftScaleS = ShiftScaleFor(t.shiftS);
    t.shiftScaleT = ShiftScaleFor(t.shiftT);
    // Makes the next tile-size command count as a first one, so that it sets both copies.
    t.lastCommand = 0;
    // ComputeTileExtentsB may have forced these for the previous setup; left in place they would
    // carry over to the new tile.
    t.forcedWrapS = t.forcedWrapT = t.forcedClampS = t.forcedClampT = 0;
}

void RdpSetTileSize(const uint32_t* command) {
    const uint32_t w0 = command[0], w1 = command[1];
    g_textureStateChanged = 1;
    TileDescriptor& t = g_tiles[(w1 >> 24) & 7];
    const uint32_t uls = (w0 >> 12) & 0xFFF, ult = w0 & 0xFFF;
    const uint32_t lrs = (w1 >> 12) & 0xFFF, lrt = w1 & 0xFFF;
    t.forcedWrapS = t.forcedWrapT = t.forcedClampS = t.forcedClampT = 0;

    // The fields carry two fraction bits: 126 is stored as 31 in the integer bounds and as 31.5 in
    // the float bounds.
    auto setBoth = [&t](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        t.sl = t.sl2 = int32_t(a / 4);
        t.tl = t.tl2 = int32_t(b / 4);
        t.sh = t.sh2 = int32_t(c / 4);
        t.th = t.th2 = int32_t(d / 4);
        t.slF = t.slF2 = a / 4.0f;
        t.tlF = t.tlF2 = b / 4.0f;
        t.shF = t.shF2 = c / 4.0f;
        t.thF = t.thF2 = d / 4.0f;
    };

    // In this mode each command sets both copies, so repeated commands are not told apart.
    if (g_pluginOptions.fullTmemEffective) {
        setBoth(uls, ult, lrs, lrt);
        t.sizeValid = 1;
        t.lastCommand = 1;
        return;
    }
    // The first integer bounds sl, tl, sh and th keep the earlier command's values, and so does
    // sizeValid. lastCommand stays 1, so a third command in a row also lands here.
    if (t.lastCommand == 1) {
        // A second tile-size command in a row fills the second copy.
        t.shF2 = t.shF;
        t.thF2 = t.thF;
        const int32_t sUls = uls > 0x7FF ? int32_t(uls) - 0xFFF : int32_t(uls);
        const int32_t sUlt = ult > 0x7FF ? int32_t(ult) - 0xFFF : int32_t(ult);
        t.slF = t.slF2 = sUls / 4.0f;
        t.tlF = t.tlF2 = sUlt / 4.0f;
        t.sl2 = sUls / 4;
        t.tl2 = sUlt / 4;
        t.sh2 = int32_t(lrs / 4);
        t.th2 = int32_t(lrt / 4);
        return;
    }
    t.sizeValid = 1;
    // Reversed bounds, or a zero end with no shift, mark the size as unusable. The bounds are
    // still stored, and ComputeTileExtentsA reads the flag when it decides whether to trust the
    // pitch and length instead.
    if (lrs / 4 < uls / 4 || lrt / 4 < ult / 4 ||
        (lrs == 0 && lrt == 0 && t.shiftS == 0 && t.shiftT == 0))
        t.sizeValid = 0;
    setBoth(uls, ult, lrs, lrt);
    t.lastCommand = 1;
}
