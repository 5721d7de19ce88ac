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
