// Shared set-up of the texture tests: a 4 MB RDRAM and clean RDP/TMEM state.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "dlist/convert_coefficients.h"
#include "dlist/rdp_state.h"
#include "dlist/tiles.h"
#include "dlist/tmem.h"
#include "fake_host.h"
#include "shell/options.h"
#include "shell/rdram_access.h"
#include "texture/memory_device_texture.h"
#include "texture/texel_decoders.h"
#include "texture/texture_cache.h"

class TextureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host.Install();
        g_pluginOptions = {};
        g_effectiveGameOptions = {};
        g_currentGameOptions = {};
        g_runtimeState = {};
        g_rdp = {};
        g_convertCoefficients = {};
        std::memset(g_tiles, 0, sizeof(g_tiles));
        std::memset(g_tmemImage, 0, sizeof(g_tmemImage));
        std::memset(g_tlutCopy, 0, sizeof(g_tlutCopy));
        g_i4SwizzleFlip = 0;
    }

    // A request for `width` x `height` texels at RDRAM `address`, no tile.
    static TextureSourceDesc Desc(uint32_t format, uint32_t size, uint32_t width, uint32_t height, int32_t pitch,
                                  uint32_t address = 0x1000) {
        TextureSourceDesc d{};
        d.width = d.convertWidth = width;
        d.height = d.convertHeight = height;
        d.address = address;
        d.source = g_rdram.bytes + address;
        d.format = format;
        d.size = size;
        d.pitch = pitch;
        d.palette = g_tlutCopy;
        d.tile = -1;
        return d;
    }
    // Palette entry i as the TLUT load leaves it in the copy.
    static void SetPalette(uint32_t i, uint16_t v) { g_tlutCopy[i ^ 1] = v; }
    // The 16-bit value at 16-bit index `index16` of the TMEM image, high byte first, as
    // the TLUT load leaves a palette entry there.
    static void SetTmemHalf(uint32_t index16, uint16_t v) {
        g_tmemImage[2 * index16] = uint8_t(v >> 8);
        g_tmemImage[2 * index16 + 1] = uint8_t(v);
    }

    static std::unique_ptr<MemoryDeviceTexture> Run(TexelDecoder decoder, const TextureSourceDesc& d, bool sixteen,
                                                    uint32_t padding = 0) {
        auto t = std::make_unique<MemoryDeviceTexture>(d.width, d.height, 0, sixteen, 0, 0, padding);
        decoder(t.get(), d);
        return t;
    }

    FakeHost host{0x400000};
};
