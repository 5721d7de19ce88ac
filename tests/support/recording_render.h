// A renderer that records every device operation it receives, and recording
// stand-ins for the colour combiner and the blender.
#pragma once

#include <string>
#include <vector>

#include "combiner/alpha_blender.h"
#include "combiner/color_combiner.h"
#include "render/render.h"
#include "render/render_vertex.h"

// A test sets the result fields, runs the code it checks, then reads ops and batches. No method
// here empties those lists, so entries add up over the object's life.
class RecordingRender : public Render {
  public:
    std::vector<std::string> ops;
    // Returned by DrawTriangleBatch; false lets a test play a failed draw.
    bool drawResult = true;
    // Holds the last draw's count, not a total, and can be larger than the number of entries
    // copied into the batch.
    uint32_t drawnVertexCount = 0;
    // Each triangle batch drawn: through the vertex shader (its slot indices) or the
    // fixed path (its render vertices).
    struct DrawnBatch {
        // Tells which of the two vectors below is filled: true means slots, false means vertices.
        bool shader;
        std::vector<uint32_t> slots;
        std::vector<RenderVertex> vertices;
    };
    std::vector<DrawnBatch> batches;
    uint32_t specularColor = 0;
    // A mask of 0 returns the colour unchanged; 0x00FFFFFF turns 0xFF102030 into 0xFFEFDFCF, which
    // makes an adjusted colour easy to recognise.
    uint32_t diffuseAdjustXor = 0;

    // Appends without merging, so repeated calls stay visible as repeated entries in call order.
    void Record(const std::string& op) { ops.push_back(op); }
    int Count(const std::string& op) const;
    bool Has(const std::string& op) const { return Count(op) > 0; }

    void SetFogRange(float min, float max) override;
    void SwitchFog(bool on) override;
    void ClearColorAndDepth(uint32_t color, float depth) override;
    void ClearDepth(float depth) override;
    void EnableDepthBuffer(bool on) override;
    void EnableDepthTest(bool on) override;
    void EnableDepthWrite(bool on) override;
    void SetDepthBias(bool on) override;
    void EnableAlphaTest(bool on) override;
    void UpdateTextureFilters() override;
    void SelectShadingMode(uint32_t mode) override;
    void SetAlphaThreshold(uint32_t reference) override;
    void SetAlphaThresholdUncached(uint32_t reference) override;
    uint32_t AdjustDiffuseColor(uint32_t color) override;
    uint32_t AdjustSpecularColor() override;
    bool DrawTriangleBatch() override;
    void SetAddressModeU(uint32_t mode, uint32_t tile) override;
    void SetAddressModeV(uint32_t mode, uint32_t tile) override;
    void BindTileTexture(uint32_t tile, DeviceTexture*, uint32_t, uint32_t, CachedTexture*) override;
    void BindTileTextureFromCache(uint32_t tile, CachedTexture*) override;
    void RestoreDeviceState() override;
    void DropDeviceObjects() override;
    void SetPolygonMode(uint32_t mode) override;
    bool DrawTexturedRect(float, float, float, float, float, float, float, float, uint32_t,
                          uint32_t, float, float) override;
    bool DrawFilledRect(uint32_t color, float depth) override;
    bool DrawWideLine() override;
    bool DrawPreparedTexRect() override;
    void ApplyClipWindowScissor(bool force) override;
};

// Counts the calls a test may ask about and ignores the rest. The mux is stored as given and not
// decoded, so selecting one does not change the texel flags.
class FakeCombiner : public ColorCombiner {
  public:
    explicit FakeCombiner(Render* r) : ColorCombiner(r) {}
    int selectCount = 0;
    int applyCount = 0;
    int releaseCount = 0;
    // Hold the latest pair and start at 0, so a selection of (0, 0) can be told from no selection
    // only through selectCount.
    uint32_t lastMux0 = 0, lastMux1 = 0;
    void ApplyForCycleType() override { applyCount++; }
    // Reports success so that a caller carries on as it would with a working device.
    bool InitializeDevice() override { return true; }
    void ReleaseResources() override { releaseCount++; }
    void SelectMux(uint32_t mux0, uint32_t mux1) override {
        selectCount++;
        lastMux0 = mux0;
        lastMux1 = mux1;
    }
    void PrepareTextureDraw(uint32_t) override {}
    void ApplyNormalCombiner() override {}
    void ApplyCopyCycle() override {}
    void ApplyFillCycle() override {}
    void ApplyMuxCombiner() override {}
    // Sets the inherited texel flags by hand, since SelectMux above does not derive them. The
    // third flag must remain the OR of the other two: (false, true) gives true.
    void UseTextures(bool t0, bool t1) {
        texel0Used = t0;
        texel1Used = t1;
        anyTexelUsed = t0 || t1;
    }
};

// Keeps its calls in a list of its own, so their order among themselves is known but not their
// order relative to the renderer's ops.
class FakeBlender : public AlphaBlender {
  public:
    explicit FakeBlender(Render* r) : AlphaBlender(r) {}
    std::vector<std::string> calls;
    void ApplyBlendMode() override { calls.push_back("ApplyBlendMode"); }
    void EnableNormalBlend() override { calls.push_back("EnableNormalBlend"); }
    void EnableOpaqueBlend() override { calls.push_back("EnableOpaqueBlend"); }
    // Both factors are written in decimal with one space between, such as "SetBlendFactors 5 6".
    void SetBlendFactors(uint32_t source, uint32_t destination) override {
        calls.push_back("SetBlendFactors " + std::to_string(source) + " " + std::to_string(destination));
    }
    void EnableBlending() override { calls.push_back("EnableBlending"); }
    void DisableBlending() override { calls.push_back("DisableBlending"); }
};

// The combiner and blender the fake factory made last (null once destroyed).
extern FakeCombiner* g_fakeCombiner;
extern FakeBlender* g_fakeBlender;
