/*
 * Defines the image and scissor records that RDP command handlers share.
 */
#include "dlist/rdp_images.h"

ImageDescriptor g_textureImage;
ImageDescriptor g_colorImage;
ImageDescriptor g_depthImage;
RdpScissor g_rdpScissor;
