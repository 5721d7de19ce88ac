// Emulation of the console's frame buffers in RDRAM: the recent colour images, render
// textures, write-back into RDRAM and the host CPU's frame-buffer reads and writes.
#pragma once

#include <cstdint>
#include <vector>

#include "backend/frame_buffer_rules.h"
#include "dlist/rdp_images.h"

struct CachedTexture;
struct RenderTextureRecord;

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

// A record covers `height` rows of its image: its height and the bytes that follow.
inline void SetColorImageRecordHeight(ColorImageRecord& r, uint32_t height) {
    r.height = height;
    r.memorySize = ((r.width * r.height) >> 1) << r.sizeCode;
}

constexpr int kRecentColorImageCount = 5;
extern ColorImageRecord g_colorImageRecords[kRecentColorImageCount];
// The records above, most recent first.
extern ColorImageRecord* g_recentColorImages[kRecentColorImageCount];

struct DisplayedAddress {
    uint32_t address;
    uint32_t frame;
};
extern DisplayedAddress g_displayedAddresses[kRecentColorImageCount];

// Start address and byte count meaning "the image's own address" and "to its end".
constexpr uint32_t kWholeImage = 0xFFFFFFFFu;
// Surface formats of the write-back (D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8).
constexpr uint32_t kSurfaceFormatArgb = 21;
constexpr uint32_t kSurfaceFormatXrgb = 22;

// A picture to be written into RDRAM: the image, the size of the source it is scaled
// from, the part of the image to write and the row pitch in pixels (0: the width).
struct RdramWriteBack {
    uint32_t address, format, sizeCode, width, height;
    uint32_t sourceWidth, sourceHeight;
    uint32_t startAddress = kWholeImage;
    uint32_t byteCount = kWholeImage;
    uint32_t pitch = 0;
    uint32_t surfaceFormat = kSurfaceFormatArgb;
};

// The whole `width` x `height` image at `address`, scaled from a source of
// `sourceWidth` x `sourceHeight`.
inline RdramWriteBack WholeImageWriteBack(uint32_t address, uint32_t format, uint32_t sizeCode,
                                          uint32_t width, uint32_t height, uint32_t sourceWidth,
                                          uint32_t sourceHeight) {
    RdramWriteBack w{};
    w.address = address;
    w.format = format;
    w.sizeCode = sizeCode;
    w.width = width;
    w.height = height;
    w.sourceWidth = sourceWidth;
    w.sourceHeight = sourceHeight;
    return w;
}

// 32-bit device pixels (bytes blue, green, red, alpha) of `width` x `height`, rows `pitch`
// bytes apart; reads never leave this rectangle.
struct PixelSource {
    const uint8_t* bits;
    int32_t pitch;
    uint32_t width, height;
};

class FrameBufferEmulator {
  public:
    FrameBufferEmulator();
    virtual ~FrameBufferEmulator();
    FrameBufferEmulator(const FrameBufferEmulator&) = delete;
    FrameBufferEmulator& operator=(const FrameBufferEmulator&) = delete;

    // x, y, width, height in pixels of the most recent colour image; a zero size clears it all.
    virtual void ZeroColorImage(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    virtual int32_t MakeRenderTextureForBackBuffer(const ImageDescriptor& image,
                                                   int32_t recentIndex);
    virtual void StopDrawingToRenderTexture();
    virtual void WriteBackForCpuRead(uint32_t address);
    virtual void PrepareRenderTextureFromColorImage();
    virtual void FinishRenderTexture(bool save);
    virtual void ActivateRenderTexture();
    virtual bool IsDrawingToRenderTexture() { return renderingToTexture != 0; }
    // rect: left, top, right, bottom in N64 pixels, or null for the whole picture.
    virtual void PreserveBackBuffer(int32_t recentIndex, const int32_t* rect, bool force);
    virtual void GrabBackBufferIntoRenderTexture(int32_t slot, const ColorImageRecord& image,
                                                 const int32_t* rect) {}
    virtual void ConvertPixelsToRdram(const RdramWriteBack& target, bool skip,
                                      const PixelSource& source);
    // Reads the back buffer into RDRAM; the base (OpenGL) writes nothing.
    virtual void WriteBackBufferToRdram(const RdramWriteBack& target) {}

    void ResetTracking();
    virtual void DeleteRenderTextureSurfaces();
    // Records a new colour image and stores it into g_colorImage.
    virtual void OnColorImageChange(const ImageDescriptor& image);
    void NoteDisplayedAddress(uint32_t viOrigin);
    void MoveColorImageToFront(const ImageDescriptor& image);
    bool IsAddressShownRecently(uint32_t address, uint32_t width) const;
    // Index into g_recentColorImages of the image holding `address`, or -1.
    int32_t FindColorImageContaining(uint32_t address) const;
    // 1 when the image at the depth address is drawn into, 0 for a depth-buffer clear.
    int32_t ScanUpcomingFillCommands() const;

    // Render textures.
    uint32_t EstimateImageHeight(const ImageDescriptor& image, uint32_t& height) const;
    int32_t MatchRenderTextureDropOverlaps(const ImageDescriptor& image, uint32_t height,
                                           bool wantMatch);
    int32_t PickRenderTextureSlot();
    void PushRenderTextureToRdram(int32_t index);
    uint32_t HashRenderTextureMemory(int32_t index) const;
    virtual void RevalidateRenderTextures();
    // Index of the render texture holding `address`, or -1.
    virtual int32_t FindRenderTextureAt(uint32_t address, bool validate);
    // Copies render texture `index` into a cache entry.
    virtual void LoadRenderTextureAsTile(CachedTexture* entry, int32_t index);
    // Ends a record: its surface deleted, nothing bound to it left behind.
    void DropRenderTexture(int32_t index);

    // The host CPU's reads and writes.
    void NoteCpuWrite(uint32_t address, uint32_t size);
    void NoteCpuRead(uint32_t address);
    // Writes a recent colour image back before it is read; its index or -1.
    virtual int32_t FlushColorImageBeforeRead(uint32_t address);
    void DrawCpuWrittenAreas();
    bool CollectCpuWriteRects();
    bool CheckColorImageUnchanged();

    uint8_t renderingToTexture = 0;
    int32_t currentRenderTextureIndex = -1;
    int32_t previousRenderTextureIndex = -1;

  private:
    bool RecordIsBound(int32_t index) const;
    void MakeSurfaceFor(RenderTextureRecord& record, uint32_t width, uint32_t height,
                        int32_t usage);
    void TakeIntoSlot(int32_t slot, const RenderTextureRecord& from);
    void FallBackFromRenderTexture(int32_t slot);
    void ClearNewRenderTarget();
    void RestoreScreenScale();
    uint32_t columnOffsets_[4096];
};

// Up to `max` commands after the current one of the running display list, as far as they
// lie inside RDRAM; their count.
size_t ReadUpcomingCommands(UpcomingCommand* out, size_t max);

// The emulation object of the running game (owned by the factory); null when none.
extern FrameBufferEmulator* g_frameBufferEmulator;
