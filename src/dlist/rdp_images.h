// The RDP's texture, colour and depth image records.
#pragma once

#include <cstdint>

struct ImageDescriptor {
    uint32_t format;
    uint32_t size;
    uint32_t width;
    uint32_t address;
    uint32_t bytesPerRow;
};

extern ImageDescriptor g_textureImage;
extern ImageDescriptor g_colorImage;
extern ImageDescriptor g_depthImage;

// The RDP scissor: raw 10.2 fixed-point corners, mode, and the corners in pixels.
struct RdpScissor {
    uint32_t rawUlx, rawUly, rawLrx, rawLry;
    uint32_t mode;
    int32_t left, top, right, bottom;
};

extern RdpScissor g_rdpScissor;
