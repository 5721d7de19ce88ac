// The RDP fixture with a renderer that keeps what the image drawing hands it: the tile
// textures as a device renderer binds them, the textured rectangles with their vertices and
// the prepared quads.
#pragma once

#include <memory>
#include <vector>

#include "../rdp/rdp_fixture.h"
#include "dlist/microcode_detect.h"
#include "image_records.h"
#include "render/vertex_buffer.h"
#include "texture/memory_device_texture.h"

struct DrawnRect {
    float x0, y0, x1, y1, u0, v0, u1, v1;
    uint32_t diffuse, specular;
    float z;
};

class ImageRender : public RecordingRender {
  public:
    std::vector<DrawnRect> rects;
    // The vertices each rectangle is drawn with, as a device renderer prepares them.
    std::vector<std::vector<RenderVertex>> preparedRects;
    std::vector<std::vector<RenderVertex>> quads;

    // As the device renderers do: the tile record takes the texture and its surface size.
    void BindTileTexture(uint32_t tile, DeviceTexture* texture, uint32_t width, uint32_t height,
                         CachedTexture* entry) override {
        TileTextureInfo& info = g_tileTextures[tile & 7];
        info.cacheEntry = entry;
        if (texture != nullptr) {
            info.textureObject = texture;
            info.width = width;
            info.height = height;
            info.scaleU = float(texture->surfaceWidth);
            info.scaleV = float(texture->surfaceHeight);
        }
        RecordingRender::BindTileTexture(tile, texture, width, height, entry);
    }
    void BindTileTextureFromCache(uint32_t tile, CachedTexture* entry) override {
        if (entry != nullptr && entry->deviceTexture != nullptr)
            BindTileTexture(tile, entry->deviceTexture, entry->key.width, entry->key.height, entry);
        else
            BindTileTexture(tile, nullptr, 64, 64, nullptr);
        RecordingRender::BindTileTextureFromCache(tile, entry);
    }
    bool DrawTexturedRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                          float v1, uint32_t diffuse, uint32_t specular, float z,
                          float rhw) override {
        rects.push_back({x0, y0, x1, y1, u0, v0, u1, v1, diffuse, specular, z});
        PrepareRectVertices(x0, y0, x1, y1, u0, v0, u1, v1, diffuse, specular, z, rhw);
        preparedRects.emplace_back(g_rectVertices, g_rectVertices + 4);
        return RecordingRender::DrawTexturedRect(x0, y0, x1, y1, u0, v0, u1, v1, diffuse, specular,
                                                 z, rhw);
    }
    void DrawPreparedQuad() override {
        quads.emplace_back(g_rectVertices, g_rectVertices + 4);
        Record("DrawPreparedQuad");
    }
};

class S2dexTest : public RdpTest {
  protected:
    void SetUp() override {
        RdpTest::SetUp();
        delete render_;
        image_ = new ImageRender;
        render_ = image_;
        g_pRender = render_;
        g_displayState.scaleX = g_displayState.scaleY = 1.0f;
        for (auto& info : g_tileTextures)
            info = {nullptr, nullptr, 64, 64, 64.0f, 64.0f, nullptr};
        g_objectMatrix = {1, 0, 0, 1, 0, 0, 0, 0};
        g_lastObjectTexture = 0;
        std::memset(g_tlutCopy, 0, sizeof g_tlutCopy);
        render_->ops.clear();
    }
    void TearDown() override {
        g_activeCommandMap = g_f3dex1CommandMap;
        for (auto& info : g_tileTextures)
            info = {nullptr, nullptr, 64, 64, 64.0f, 64.0f, nullptr};
        cache_.entry.deviceTexture = nullptr;
        RdpTest::TearDown();
    }
    // The cache serves a texture of `width` x `height` texels on a surface of `surfaceW`
    // x `surfaceH`.
    void ServeTexture(uint32_t width, uint32_t height, uint32_t surfaceW = 0,
                      uint32_t surfaceH = 0) {
        texture_ =
            std::make_unique<MemoryDeviceTexture>(width, height, 0, false, surfaceW, surfaceH);
        cache_.entry.deviceTexture = texture_.get();
    }
    // The S2DEX 1.x map is the active one.
    static void UseS2dex1() {
        g_runtimeState.microcodeSelectedLatch = 0;
        SelectMicrocode(7, 0x1000, 0x2000, 0x800);
    }
    // Runs a command written at `at` through the active map, as the loop would.
    void RunInMap(uint32_t w0, uint32_t w1, uint32_t at = 0x30000) {
        Put(at, w0, w1);
        StartLevel(at + 8);
        g_activeCommandMap[w0 >> 24](RdramWordSpan(at, 2));
    }
    void PutBytes(uint32_t address, const uint8_t* bytes, uint32_t length) {
        for (uint32_t i = 0; i < length; i++)
            WriteRdramByte(address + i, bytes[i]);
    }
    void PutObject(uint32_t address, const ObjectDrawRecord& record, uint32_t from = 0,
                   uint32_t length = 48) {
        PutBytes(address, record.bytes + from, length);
    }
    // A background record in RDRAM: the copy form, or the one-cycle form with its scales.
    void PutBackground(uint32_t address, const BackgroundRecord& b) {
        uint8_t bytes[32] = {};
        PutHalf(bytes, 0, b.imageX);
        PutHalf(bytes, 2, b.imageW);
        PutHalf(bytes, 4, uint16_t(b.frameX));
        PutHalf(bytes, 6, b.frameW);
        PutHalf(bytes, 8, b.imageY);
        PutHalf(bytes, 10, b.imageH);
        PutHalf(bytes, 12, uint16_t(b.frameY));
        PutHalf(bytes, 14, b.frameH);
        PutWord(bytes, 16, b.imageAddress);
        bytes[22] = b.format;
        bytes[23] = b.size;
        PutHalf(bytes, 24, b.paletteNumber);
        PutHalf(bytes, 28, b.scaleW);
        PutHalf(bytes, 30, b.scaleH);
        PutBytes(address, bytes, 32);
    }

    ImageRender* image_ = nullptr;
    std::unique_ptr<MemoryDeviceTexture> texture_;
};
