#include "dlist/rdp_state.h"

#include "dlist/rdp_images.h"

RdpState g_rdp;
uint8_t g_textureStateChanged = 0;
uint8_t g_texturesChanged = 0;
uint8_t g_primEnvColorChanged = 0;
RdpScissor g_rdpScissor;

bool IsDepthImageAddress(uint32_t address) { return address == g_depthImage.address; }
