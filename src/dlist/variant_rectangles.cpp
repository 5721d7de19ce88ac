// The texture rectangle of types 17 and 19 and the sky rectangle of types 2 and 9.
#include "dlist/variant_commands.h"

#include "dlist/display_list.h"
#include "dlist/rdp_commands.h"
#include "render/render.h"
#include "render/rsp_state.h"
#include "shell/host_records.h"
#include "shell/rdram_access.h"

namespace {

// The sky payload: an RDP shade-and-texture triangle whose words are the w1 of 40
// consecutive half commands, the first being the sky command itself.
constexpr uint32_t kSkyPayloadWords = 40;
constexpr uint32_t kSkyTriangleOpcode = 0xCE;

struct SkyRectangle {
    int32_t uly, lry;
    uint32_t color; // 0xAARRGGBB
};

SkyRectangle DecodeSkyPayload(uint32_t commandAddress) {
    auto word = [&](uint32_t k) { return ReadRdramWord(commandAddress + 8 * k + 4); };
    const uint32_t edges = word(1), shadeRg = word(8), shadeBa = word(9);
    SkyRectangle sky;
    sky.uly = int32_t((edges >> 2) & 0xFFF);
    sky.lry = int32_t(edges >> 18);
    sky.color = ((shadeBa & 0xFF) << 24) | (((shadeRg >> 16) & 0xFF) << 16) |
                ((shadeRg & 0xFF) << 8) | ((shadeBa >> 16) & 0xFF);
    return sky;
}

} // namespace

void DrawTexRectVariant(const uint32_t* command) {
    uint32_t stWord = 0, slopeWord = 0;
    if (gDlistStackPointer >= 0) {
        DisplayListStackEntry& level = g_displayListStack[gDlistStackPointer];
        stWord = ReadRdramWord(level.pc);
        slopeWord = ReadRdramWord(level.pc + 4);
        level.pc += 8;
    }
    DrawTexRectWithOperands(command, stWord, slopeWord, false);
}

void DrawSkyRectangle(const uint32_t* command) {
    g_runtimeState.rspCycles += 10;
    if ((command[1] >> 24) != kSkyTriangleOpcode || gDlistStackPointer < 0) return;
    DisplayListStackEntry& level = g_displayListStack[gDlistStackPointer];
    const uint32_t at = level.pc - 8;
    // A payload that leaves RDRAM leaves this a plain half command.
    if (level.pc < 8 || !RdramSpanInRange(at, 8 * kSkyPayloadWords)) return;
    const SkyRectangle sky = DecodeSkyPayload(at);
    level.pc += 8 * (kSkyPayloadWords - 1);

    Render* render = g_pRender;
    BindDrawTextures();
    render->ApplyCombinerAndBlender();
    const TileTextureInfo& tile0 = g_tileTextures[0];
    const int32_t width = g_rsp.viewportLrx - g_rsp.viewportUlx, height = sky.lry - sky.uly;
    // Without a texture or with an empty rectangle there is nothing to stretch.
    if (tile0.textureObject == nullptr || width == 0 || height == 0) return;
    render->DrawN64TexRect(g_rsp.viewportUlx, sky.uly, g_rsp.viewportLrx, sky.lry, 0, 0,
                           float(tile0.width) / float(width), float(tile0.height) / float(height),
                           true, sky.color);
}
