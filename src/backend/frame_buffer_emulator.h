// Emulation of the console's frame buffers in RDRAM.
#pragma once

#include <cstdint>

struct ImageDescriptor;
struct CachedTexture;

struct ColorImageRecord {
    uint32_t format;
    uint32_t sizeCode;
    uint32_t width;
    uint32_t address;
    uint32_t screenWidth;
    uint32_t screenHeight;
    uint32_t height;
    uint32_t memorySize;
    uint8_t copiedBack;
    uint32_t checksum;
    uint32_t frameSet;
    uint32_t frameDisplayed;
    uint32_t commandStamp;
};

constexpr int kRecentColorImageCount = 5;
extern ColorImageRecord g_colorImageRecords[kRecentColorImageCount];

class FrameBufferEmulator {
  public:
    virtual ~FrameBufferEmulator() = default;

    virtual void FinishRenderTexture(bool save) {}
    virtual void ActivateRenderTexture() {}
    virtual void RevalidateRenderTextures() {}
    // Records a new colour image and stores it into g_colorImage.
    virtual void OnColorImageChange(const ImageDescriptor& image) {}
    virtual void DeleteRenderTextureSurfaces() {}
    void ResetTracking() {}
    void NoteDisplayedAddress(uint32_t viOrigin) {}
    void NoteCpuRead(uint32_t address) {}
    void NoteCpuWrite(uint32_t address, uint32_t size) {}
    // Index of the render texture holding `address`, or -1.
    virtual int32_t FindRenderTextureAt(uint32_t address, bool validate) { return -1; }
    // Writes a recent colour image back before it is read; its index or -1.
    virtual int32_t FlushColorImageBeforeRead(uint32_t address) { return -1; }
    // Copies render texture `index` into a cache entry.
    virtual void LoadRenderTextureAsTile(CachedTexture* entry, int32_t index) {}

    uint8_t renderingToTexture = 0;
    int32_t currentRenderTextureIndex = -1;
    int32_t previousRenderTextureIndex = -1;
};

// The emulation object of the running game (owned by the factory); null when none.
extern FrameBufferEmulator* g_frameBufferEmulator;

// Set when a palette load may have changed the reverse-palette table of the write-back.
extern uint8_t g_reversePaletteDirty;
// Copies a colour-indexed texture rectangle into the current render texture's RDRAM image.
void CopyTexRectToRenderTextureMemory(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry,
                                      float s0, float t0, float s1, float t1, uint32_t tile);
