// A texture cache that records every request and serves fixed entries, and a
// frame-buffer emulation that records its calls.
#pragma once

#include <string>
#include <vector>

#include "backend/frame_buffer_emulator.h"
#include "dlist/rdp_images.h"
#include "texture/texture_cache.h"

class RecordingTextureCache : public TextureCache {
  public:
    std::vector<TextureSourceDesc> requests;
    std::vector<uint32_t> constantCodes;
    int blankRequests = 0;
    // Served by LookUpEntry when `serve` is set; its key is the request.
    CachedTexture entry{};
    CachedTexture blank{};
    CachedTexture constant{};
    bool serve = true;

    CachedTexture* LookUpEntry(const TextureSourceDesc& desc, bool, bool, bool) override {
        requests.push_back(desc);
        if (!serve) return nullptr;
        entry.key = desc;
        return &entry;
    }
    CachedTexture* ConstantEntryForInput(uint32_t code) override {
        constantCodes.push_back(code);
        return &constant;
    }
    CachedTexture* BlankEntry() override {
        blankRequests++;
        return &blank;
    }
};

class RecordingFrameBufferEmulator : public FrameBufferEmulator {
  public:
    std::vector<std::string> calls;
    std::vector<ImageDescriptor> images;
    void ActivateRenderTexture() override { calls.push_back("ActivateRenderTexture"); }
    void OnColorImageChange(const ImageDescriptor& image) override {
        calls.push_back("OnColorImageChange");
        images.push_back(image);
        g_colorImage = image;
    }
};
