/*
 * Holds the RDP state shared by the command handlers and tells whether an address is a depth
 * image.
 */
#include "dlist/rdp_state.h"

#include "backend/render_texture_records.h"
#include "dlist/rdp_images.h"
#include "shell/host_records.h"

RdpState g_rdp;
uint8_t g_textureStateChanged = 0;
uint8_t g_texturesChanged = 0;
uint8_t g_primEnvColorChanged = 0;
RdpScissor g_rdpScissor;

RenderTextureRecord g_depthImageRecords[2];

bool IsDepthImageAddress(uint32_t address) {
    const RenderTextureRecord& current = g_depthImageRecords[0];
    const RenderTextureRecord& previous = g_depthImageRecords[1];
    // g_depthImage holds the current record's address.
    if (address == g_depthImage.address) return true;
    // An image replaced at list 100 still matches up to list 109. Address 0 means no earlier
    // image.
    return previous.image.address != 0 && address == previous.image.address &&
           g_runtimeState.displayListCount - current.frameStamp < 10;
}
