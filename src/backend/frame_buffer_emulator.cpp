#include "backend/frame_buffer_emulator.h"

ColorImageRecord g_colorImageRecords[kRecentColorImageCount];
FrameBufferEmulator* g_frameBufferEmulator = nullptr;
uint8_t g_reversePaletteDirty = 0;
