/*
 * Checks how the RDP mode words, combiner mux, texture commands and tile settings turn into
 * renderer calls, and when a triangle batch is drawn or dropped. The fixture's renderer records
 * operations by name in ops, and the fake combiner and blender keep their own counts and calls.
 * Tests clear ops before the call they look at, since exact comparisons would otherwise include
 * earlier work. The flush tests fill the shared vertex count, which FlushTriangles sets back to
 * zero.
 */
#include "dlist/rdp_images.h"
#include "render_fixture.h"

namespace {

using OtherModeTest = RenderTest;

TEST_F(OtherModeTest, AlphaAndDepthTable) {
    struct Case {
        uint32_t low, high;
        uint32_t reference;
        std::vector<std::string> expected;
    };
    // Bit 0x10 asks for the depth test and 0x20 for depth writes. Bit 0x1000 turns on the alpha
    // test only along with others such as 0x8 or 0x2000. A reference of 0 is raised to a threshold
    // of 1. In copy and fill mode the depth bits are overruled, and no depth write call is made at
    // all.
    const Case cases[] = {
        {0x0, 0, 255, {"EnableAlphaTest 0", "EnableDepthTest 0", "EnableDepthWrite 0"}},
        {0x1000 | 0x8 | 0x30, 0, 255,
         {"SetAlphaThresholdUncached 128", "EnableAlphaTest 1", "EnableDepthTest 1", "EnableDepthWrite 1"}},
        {0x1000 | 0x2000 | 0x10, 0, 255,
         {"SetAlphaThresholdUncached 128", "EnableAlphaTest 1", "EnableDepthTest 1", "EnableDepthWrite 0"}},
        {0x1000, 0, 255, {"EnableAlphaTest 0", "EnableDepthTest 0", "EnableDepthWrite 0"}},
        {0x3, 0, 255, {"EnableAlphaTest 0", "EnableDepthTest 0", "EnableDepthWrite 0"}},
        {0x1, 0, 0, {"SetAlphaThresholdUncached 1", "EnableAlphaTest 1", "EnableDepthTest 0", "EnableDepthWrite 0"}},
        {0x2, 0, 90, {"SetAlphaThresholdUncached 90", "EnableAlphaTest 1", "EnableDepthTest 0", "EnableDepthWrite 0"}},
        {0x1 | 0x2000, 0, 90, {"EnableAlphaTest 0", "EnableDepthTest 0", "EnableDepthWrite 0"}},
        {0x1 | 0x2000 | 0x1000, 0, 90,
         {"SetAlphaThresholdUncached 90", "EnableAlphaTest 1", "EnableDepthTest 0", "EnableDepthWrite 0"}},
        {0x30, 2u << 20, 255, {"EnableAlphaTest 0", "EnableDepthTest 0"}}, // copy
        {0x30, 3u << 20, 255, {"EnableAlphaTest 0", "EnableDepthTest 0"}}, // fill
    };
    for (const auto& c : cases) {
        g_rdp.otherModeLow = c.low;
        g_rdp.otherModeHigh = c.high;
        render_->alphaReference = c.reference;
        render_->ops.clear();
        render_->ApplyOtherModeDepthAlpha();
        // The filter update comes first in each row, so it is added here instead of being repeated
        // in the table.
        std::vector<std::string> expected = {"UpdateTextureFilters"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(render_->ops, expected) << std::hex << c.low;
    }
}

// Shows the precedence by adding one setting at a time: normalBlender replaces the ordinary blend
// mode, and DisableAlphaBlender wins over both. The combiner is applied on each of the three
// calls.
TEST_F(OtherModeTest, CombinerAndBlenderOrder) {
    render_->ApplyCombinerAndBlender();
    EXPECT_EQ(g_fakeBlender->calls.back(), "ApplyBlendMode");
    g_effectiveGameOptions.normalBlender = 1;
    render_->ApplyCombinerAndBlender();
    EXPECT_EQ(g_fakeBlender->calls.back(), "EnableNormalBlend");
    g_currentGameOptions.DisableAlphaBlender = 1;
    render_->ApplyCombinerAndBlender();
    EXPECT_EQ(g_fakeBlender->calls.back(), "EnableOpaqueBlend");
    EXPECT_EQ(g_fakeCombiner->applyCount, 3);
}

TEST_F(OtherModeTest, SameMuxTwiceSelectsOnce) {
    render_->SetCombinerMux(0x00121824, 0xFF33FFFF);
    render_->SetCombinerMux(0x00121824, 0xFF33FFFF);
    EXPECT_EQ(g_fakeCombiner->selectCount, 1);
    // The two words are joined into one 64-bit key, the first as the upper half. A mux that
    // differs in a single low bit must therefore select again.
    EXPECT_EQ(render_->currentMux, 0x00121824FF33FFFFull);
    render_->SetCombinerMux(0x00121824, 0xFF33FFFE);
    EXPECT_EQ(g_fakeCombiner->selectCount, 2);
    EXPECT_EQ(g_fakeCombiner->lastMux1, 0xFF33FFFEu);
}

TEST_F(OtherModeTest, TextureFilterOption) {
    // Option 0 follows the mode bits, 1 forces the filter off, 2 and 3 force it on, and 5 leaves
    // it alone. Where a change is expected, before is the opposite of after, so a missing write is
    // noticed.
    const struct { uint32_t option, bits; uint32_t before, after; } cases[] = {
        {0, 0x3000, 0, 1}, {0, 0x2000, 0, 1}, {0, 0x0000, 1, 0}, {1, 0x3000, 1, 0},
        {2, 0x0000, 0, 1}, {3, 0x0000, 0, 1}, {5, 0x3000, 0, 0}, {5, 0x0000, 1, 1}};
    for (const auto& c : cases) {
        g_pluginOptions.ForceTextureFilter = c.option;
        render_->bilinearFilter[0] = render_->bilinearFilter[1] = c.before;
        render_->ops.clear();
        render_->SetTextureFilterFromOtherMode(c.bits);
        EXPECT_EQ(render_->bilinearFilter[0], c.after);
        EXPECT_EQ(render_->bilinearFilter[1], c.after);
        EXPECT_TRUE(render_->Has("UpdateTextureFilters"));
    }
}

TEST_F(OtherModeTest, TextureCommandScales) {
    // A scale of 0 is not kept: it ends up as 1/32, the same as 0.5 does.
    render_->SetTextureTileAndScale(3, true, 0, 0.5f);
    EXPECT_EQ(g_rsp.currentTile, 3u);
    EXPECT_FLOAT_EQ(g_rsp.textureScaleS, 1 / 32.0f);
    EXPECT_FLOAT_EQ(g_rsp.textureScaleT, 1 / 32.0f);
    EXPECT_EQ(g_textureStateChanged, 1);
    // Switching texturing off must ignore the tile and scales that come with the command and clear
    // only textureOn.
    render_->SetTextureTileAndScale(5, false, 0.25f, 0.25f);
    EXPECT_EQ(g_rsp.currentTile, 3u);
    EXPECT_FLOAT_EQ(g_rsp.textureScaleS, 1 / 32.0f);
    EXPECT_EQ(g_rsp.textureOn, 0);
}

TEST_F(OtherModeTest, TileAddressModes) {
    TileDescriptor& d = g_tiles[1];
    d = TileDescriptor{};
    d.maskS = 5;
    d.mirrorS = 1;
    d.maskT = 0;
    render_->ComputeTileAddressModes(1);
    // Mode 1 is mirror, 2 clamp and 0 wrap. A mask with the mirror flag gives mirror; without a
    // mask the tile clamps, except in copy mode, where it wraps.
    EXPECT_TRUE(render_->Has("SetAddressModeU 1 1"));
    EXPECT_TRUE(render_->Has("SetAddressModeV 2 1")); // no mask: clamp
    g_rdp.otherModeHigh = 2u << 20;                  // copy
    render_->ComputeTileAddressModes(1);
    EXPECT_TRUE(render_->Has("SetAddressModeV 0 1"));
    // The forced clamp outranks the mirror flag that is still set on this tile.
    d.forcedClampS = 1;
    d.forcedWrapT = 1;
    render_->ComputeTileAddressModes(1);
    EXPECT_TRUE(render_->Has("SetAddressModeU 2 1"));
}

class FlushTest : public RenderTest {
  protected:
    // Sets only the count; the vertex data stays as it is, since the fake draw needs no real
    // triangles.
    void Fill(uint32_t n) { g_rsp.renderVertexCount = n; }
};

TEST_F(FlushTest, EmptyBatchDrawsNothing) {
    g_runtimeState.drawnSinceColorImageChange = 1;
    EXPECT_TRUE(render_->FlushTriangles());
    EXPECT_TRUE(render_->ops.empty());
}

// Goes through the reasons for dropping a batch. A dropped batch counts as success and is emptied,
// so callers go on as if it had been drawn. Each condition is undone before the next step so that
// it cannot hide the rule under test.
TEST_F(FlushTest, DiscardRules) {
    g_runtimeState.drawnSinceColorImageChange = 1;
    g_colorImage.address = 0x100000;
    g_depthImage.address = 0x200000;
    // Off-screen drawing hidden.
    Fill(3);
    g_runtimeState.colorImageOffscreen = 1;
    g_effectiveGameOptions.hideOffscreenDrawing = 1;
    EXPECT_TRUE(render_->FlushTriangles());
    EXPECT_EQ(g_rsp.renderVertexCount, 0u);
    g_runtimeState.colorImageOffscreen = 0;
    // The skipped combine mode of game 14.
    Fill(3);
    g_gameHackId = 14;
    g_skipDrawForCurrentMux = 1;
    EXPECT_TRUE(render_->FlushTriangles());
    g_skipDrawForCurrentMux = 0;
    // Game 8: a depth-image draw, then the next batch too.
    g_gameHackId = 8;
    // The colour image now has the address of the depth image, so game 8 drops this batch.
    g_colorImage.address = 0x200000;
    g_rdp.otherModeLow = 0x10;
    Fill(3);
    EXPECT_TRUE(render_->FlushTriangles());
    // The address is back to normal, yet the batch after a depth-image draw is dropped as well.
    // The one after that is drawn, so the rule lasts for one extra batch.
    g_colorImage.address = 0x100000;
    Fill(3);
    EXPECT_TRUE(render_->FlushTriangles());
    EXPECT_FALSE(render_->Has("DrawTriangleBatch"));
    Fill(3);
    // A failed draw is reported to the caller, but the batch is emptied all the same, so it is not
    // drawn again by the next flush.
    render_->drawResult = false;
    EXPECT_FALSE(render_->FlushTriangles());
    EXPECT_EQ(render_->Count("DrawTriangleBatch"), 1);
    EXPECT_EQ(g_rsp.renderVertexCount, 0u);
}

TEST_F(FlushTest, FogOffForDrawAndHalving) {
    g_runtimeState.drawnSinceColorImageChange = 1;
    g_rsp.fogOn = 1;
    g_fakeCombiner->UseTextures(true, false);
    // For this game and texel size 3, the coordinates are halved around the tile offset: u is (3 +
    // 1) / 2 - 1 = 1, and v with offset 0 is 8 / 2 = 4.
    g_gameHackId = 22;
    g_tiles[0].size = 3;
    g_rsp.tileOffsetU[0] = 1;
    g_rsp.tileOffsetV[0] = 0;
    g_renderVertices[0].u0 = 3;
    g_renderVertices[0].v0 = 8;
    Fill(3);
    render_->FlushTriangles();
    EXPECT_FLOAT_EQ(g_renderVertices[0].u0, (3 + 1) / 2.0f - 1);
    EXPECT_FLOAT_EQ(g_renderVertices[0].v0, 4);
    // Fog is switched off before the draw and back on after it, with the scissor set in between,
    // so the order is compared exactly.
    const std::vector<std::string> expected = {"SwitchFog 0", "ApplyClipWindowScissor 0",
                                               "DrawTriangleBatch", "SwitchFog 1"};
    EXPECT_EQ(render_->ops, expected);
}

TEST_F(OtherModeTest, ResetRenderStateAndNesting) {
    g_rsp.renderVertexCount = 9;
    g_rsp.currentTile = 4;
    render_->ResetRenderState();
    EXPECT_EQ(g_rsp.renderVertexCount, 0u);
    EXPECT_EQ(g_rsp.currentTile, 0u);
    EXPECT_TRUE(render_->Has("SetDepthBias 0"));
    // An end without a begin must not take the depth below 0, or the next begin would reach 0
    // instead of 1.
    g_renderNestingDepth = 0;
    render_->EndDrawing();
    EXPECT_EQ(g_renderNestingDepth, 0);
    render_->BeginDrawing();
    EXPECT_EQ(g_renderNestingDepth, 1);
}

TEST_F(OtherModeTest, RequireRenderReportsAndReturns) {
    g_pRender = nullptr;
    EXPECT_EQ(RequireRender(), nullptr);
    // Puts the fixture's renderer back, which also shows that the same pointer is returned once
    // one is set.
    g_pRender = render_;
    EXPECT_EQ(RequireRender(), render_);
}

} // namespace
