#include "texture/device_texture.h"

// The surface-filling operations belong to the texture code's own file.
void DeviceTexture::StretchToSurface(bool, bool) {}
void DeviceTexture::ExtendRightEdge() {}
void DeviceTexture::ExtendBottomEdge() {}
void DeviceTexture::SetAlphaFromIntensity() {}
