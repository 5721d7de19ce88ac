/*
 * Checks the vertex path that leaves transform and lighting to a vertex shader, from loading RDRAM
 * vertices to the batches a flush draws. A test sets the global RSP, RDP and tile state, calls one
 * stage, then reads the global vertex arrays, the constants caught by a recording sink or the
 * batches caught by the recording renderer. The state is global, so the fixture resets it before a
 * test and attaches the sink last. Later tests cover the choice between the shader and the fixed
 * CPU path, which depends on the microcode and on whether a vertex was changed after its load.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "../render/render_fixture.h"
#include "backend/device_state_cache.h"
#include "backend/vertex_shader_path.h"
#include "dlist/rdp_state.h"
#include "dlist/rsp_commands.h"
#include "dlist/tiles.h"
#include "render/lighting.h"
#include "render/render_vertex.h"
#include "render/rsp_state.h"
#include "render/vertex_buffer.h"
#include "shell/host_records.h"

namespace {

// One upload as the sink received it. The log of these shows order and grouping, which the final
// register contents cannot: six registers sent in one call and six single calls leave the same
// values behind.
struct ConstantCall {
    uint32_t reg, count;
};

// Stands in for the device: it logs each upload and keeps the latest four floats of each register.
// Registers start at zero and persist between uploads, so a test can tell a register that was
// rewritten from one that was left as it was.
class RecordingConstantSink : public VertexShaderConstantSink {
  public:
    // `values` holds 4 x `count` floats, register after register. Nothing checks the range here,
    // so `reg + count` must not exceed kVertexShaderConstantCount.
    void SetVertexShaderConstantF(uint32_t reg, const float* values, uint32_t count) override {
        calls.push_back({reg, count});
        for (uint32_t i = 0; i < count; i++)
            std::memcpy(sent[reg + i], values + 4 * i, sizeof sent[0]);
    }
    std::vector<ConstantCall> calls;
    float sent[kVertexShaderConstantCount][4] = {};
};

using Lanes = std::vector<float>;
// Copies a register into a vector so that EXPECT_EQ compares the four lanes by value and prints
// them on a mismatch; comparing the raw arrays would compare addresses.
Lanes Sent(const RecordingConstantSink& s, uint32_t reg) {
    return Lanes(s.sent[reg], s.sent[reg] + 4);
}
Lanes All(float v) {
    return Lanes(4, v);
}

// The render fixture: a recording renderer over a fake host, and its vertex writer.
class VertexShaderPathTest : public RenderTest {
  protected:
    // The base SetUp goes first, and the sink is attached once the state is cleared. Vertex,
    // constant and tile arrays are zeroed so that a zero found later means "not written by this
    // test".
    void SetUp() override {
        RenderTest::SetUp();
        g_rsp = RspState{};
        g_rdp = RdpState{};
        std::memset(g_shaderVertices, 0, sizeof g_shaderVertices);
        std::memset(g_vertexShaderConstants, 0, sizeof g_vertexShaderConstants);
        std::memset(g_tiles, 0, sizeof g_tiles);
        std::memset(g_tileTextures, 0, sizeof g_tileTextures);
        g_lightCount = 0;
        g_fogMin = g_fogMax = g_fogFactor = 0;
        ResetShaderTexCoordFactors();
        AttachVertexShaderConstantSink(&sink_);
    }
    void TearDown() override {
        // The sink is a member of the fixture, so the global pointer to it must be dropped before
        // the fixture is destroyed. The transform routine goes back to the generic one because
        // some tests replace it.
        AttachVertexShaderConstantSink(nullptr);
        g_vertexTransformRoutine = &ProcessVertexDataGeneric;
        RenderTest::TearDown();
    }
    // The cast is unchecked: it relies on the base fixture having installed a FakeCombiner.
    FakeCombiner* Combiner() { return static_cast<FakeCombiner*>(render_->colorCombiner); }

    RecordingConstantSink sink_;
};

// The last four bytes of a vertex serve twice. The first three become a normal, as signed bytes
// over 128 (0x80 is -128, so -1; 0x40 is 64, so 0.5), and the same bytes with the fourth become
// the colour, alpha on top: 7F 80 40 C8 gives 0xC87F8040. Positions and texture coordinates are
// converted to float without scaling.
TEST_F(VertexShaderPathTest, CopierTakesTheVertexAsItIs) {
    PutVertex(0x2000, -300, 12, 32767, -5, 1024, 0x7F, 0x80, 0x40, 0xC8);
    PutVertex(0x2010, 1, -2, -32768, 7, -8, 0x00, 0xFF, 0x01, 0x00);
    CopyRdramVerticesForShader(0x2000, 4, 2);
    const ShaderVertex& v = g_shaderVertices[4];
    EXPECT_EQ(v.x, -300.0f);
    EXPECT_EQ(v.y, 12.0f);
    EXPECT_EQ(v.z, 32767.0f);
    EXPECT_EQ(v.nx, 127.0f / 128);
    EXPECT_EQ(v.ny, -1.0f);
    EXPECT_EQ(v.nz, 0.5f);
    EXPECT_EQ(v.color, 0xC87F8040u);
    EXPECT_EQ(v.s, -5.0f);
    EXPECT_EQ(v.t, 1024.0f);
    const ShaderVertex& w = g_shaderVertices[5];
    EXPECT_EQ(w.z, -32768.0f);
    EXPECT_EQ(w.ny, -1.0f / 128);
    EXPECT_EQ(w.color, 0x0000FF01u);
    EXPECT_EQ(w.t, -8.0f);
    // Two vertices loaded at slot 4 fill 4 and 5; the slots on either side must stay zero.
    EXPECT_EQ(g_shaderVertices[3].x, 0.0f);
    EXPECT_EQ(g_shaderVertices[6].x, 0.0f);
}

TEST_F(VertexShaderPathTest, CopiesStopAtTheLastSlotAndAtTheEndOfRdram) {
    for (uint32_t i = 0; i < 5; i++)
        PutVertex(0x3000 + 16 * i, int16_t(10 + i), 0, 0, 0, 0, 0, 0, 0, 255);
    CopyRdramVerticesForShader(0x3000, 78, 5); // slots 78 and 79 only
    EXPECT_EQ(g_shaderVertices[78].x, 10.0f);
    EXPECT_EQ(g_shaderVertices[79].x, 11.0f);
    EXPECT_EQ(g_shaderVertices[0].x, 0.0f); // nothing wrapped round
    // A start slot past the end copies nothing. With 0xFFFFFFFF the sum of start and count wraps
    // to 1 in 32 bits, so a bound check on the sum alone would let this load through.
    CopyRdramVerticesForShader(0x3000, 80, 1);
    CopyRdramVerticesForShader(0x3000, 0xFFFFFFFF, 2);
    EXPECT_EQ(g_shaderVertices[0].x, 0.0f);

    // The last whole vertex of RDRAM is copied; the one that would run past it is not.
    PutVertex(g_rdramSize - 16, 77, 0, 0, 0, 0, 0, 0, 0, 255);
    // Three vertices are asked for but one fits, so slot 10 is filled and slot 11 keeps its zero.
    CopyRdramVerticesForShader(g_rdramSize - 16, 10, 3);
    EXPECT_EQ(g_shaderVertices[10].x, 77.0f);
    EXPECT_EQ(g_shaderVertices[11].x, 0.0f);
    // Here the vertex starts inside RDRAM, but only 8 of its 16 bytes do, so it must be skipped as
    // a whole.
    CopyRdramVerticesForShader(g_rdramSize - 8, 12, 1);
    EXPECT_EQ(g_shaderVertices[12].color, 0u);
}

// Texture generation needs both the lighting and the texgen flag. The stored coordinates of 99 lie
// far outside the generated range of 0 to 1, so it is plain which source was used.
TEST_F(VertexShaderPathTest, GeneratedCoordinatesComeFromTheTransformedNormal) {
    g_modelViewMatrix = IdentityMatrix();
    g_rsp.lightingOn = 1;
    g_rsp.texGenOn = 1;
    // Spherical: s = (nx + 1) / 2, t = (1 - ny) / 2 of the unit normal.
    PutVertex(0x4000, 0, 0, 0, 99, 99, 0, 0, 127, 255);
    // The normal byte 127 is 127/128 before normalising, which would give s = 0.996. The expected
    // 1.0 therefore also proves that the normal is brought to unit length; 0x81, or -127, does the
    // same for t.
    PutVertex(0x4010, 0, 0, 0, 99, 99, 127, 0, 0, 255);
    PutVertex(0x4020, 0, 0, 0, 99, 99, 0, 0x81, 0, 255);
    CopyRdramVerticesForShader(0x4000, 0, 3);
    EXPECT_FLOAT_EQ(g_shaderVertices[0].s, 0.5f);
    EXPECT_FLOAT_EQ(g_shaderVertices[0].t, 0.5f);
    EXPECT_FLOAT_EQ(g_shaderVertices[1].s, 1.0f);
    EXPECT_FLOAT_EQ(g_shaderVertices[1].t, 0.5f);
    EXPECT_FLOAT_EQ(g_shaderVertices[2].s, 0.5f);
    EXPECT_FLOAT_EQ(g_shaderVertices[2].t, 1.0f);
    // Without lighting the vertex's own coordinates stay.
    g_rsp.lightingOn = 0;
    CopyRdramVerticesForShader(0x4000, 0, 1);
    EXPECT_EQ(g_shaderVertices[0].s, 99.0f);
}

TEST_F(VertexShaderPathTest, FixedBlockClearsEveryRegisterThenLoadsTheFirstSix) {
    // Filled with a value that the fixed block never sends, so a register that misses its clear
    // shows up as 7.
    for (auto& reg : sink_.sent)
        for (float& v : reg)
            v = 7;
    SetVertexShaderFixedConstants();
    ASSERT_EQ(sink_.calls.size(), 91u);
    for (uint32_t r = 0; r < 90; r++) {
        EXPECT_EQ(sink_.calls[r].reg, r);
        EXPECT_EQ(sink_.calls[r].count, 1u);
    }
    // The load has to follow the clears, as registers 0 to 5 are among those cleared. It is a
    // single call of six registers, hence 91 calls in total.
    EXPECT_EQ(sink_.calls[90].reg, 0u);
    EXPECT_EQ(sink_.calls[90].count, 6u);
    const float fixed[6] = {0.0f, 1.0f, 0.5f, 0.1f, 0.9f, 1.0f};
    for (uint32_t r = 0; r < 6; r++)
        EXPECT_EQ(Sent(sink_, r), All(fixed[r])) << r;
    for (uint32_t r = 6; r < 90; r++)
        EXPECT_EQ(Sent(sink_, r), All(0)) << r;
}

// Vertices are row vectors, so each output component is a dot product with a matrix column. With
// the model matrix here x' = x + 10 and y' = 2x + y, which gives the columns (1, 0, 0, 10) and (2,
// 1, 0, 0).
TEST_F(VertexShaderPathTest, MatrixRegistersHoldTheColumns) {
    Matrix4 model = IdentityMatrix();
    model.m[0][1] = 2;  // x feeds y
    model.m[3][0] = 10; // translation in x
    Matrix4 projection = IdentityMatrix();
    projection.m[2][3] = 0.5f; // w = z / 2 + 1
    render_->LoadProjectionMatrix(projection, false, true);
    render_->LoadModelViewMatrix(model, false, true);
    UploadVertexShaderMatrixConstants();
    // Both matrices travel in one call: c10 to c13 hold the combined matrix and c14 to c17 the
    // model-view matrix alone.
    ASSERT_EQ(sink_.calls.size(), 1u);
    EXPECT_EQ(sink_.calls[0].reg, 10u);
    EXPECT_EQ(sink_.calls[0].count, 8u);
    // Combined = model x projection; c10 + i is its column i, so v . c10 is clip x.
    EXPECT_EQ(Sent(sink_, 10), (Lanes{1, 0, 0, 10}));
    EXPECT_EQ(Sent(sink_, 11), (Lanes{2, 1, 0, 0}));
    EXPECT_EQ(Sent(sink_, 13), (Lanes{0, 0, 0.5f, 1}));
    EXPECT_EQ(Sent(sink_, 14), (Lanes{1, 0, 0, 10}));
    EXPECT_EQ(Sent(sink_, 15), (Lanes{2, 1, 0, 0}));
    // The fourth column tells the two apart: c13 carries the projection's w = z / 2 + 1, while c17
    // has no projection in it and stays (0, 0, 0, 1).
    EXPECT_EQ(Sent(sink_, 17), (Lanes{0, 0, 0, 1}));
}

// Two mode words and the result they should give: `force` is the value expected in c46, `forced`
// the alpha expected in c47. A negative `forced` means that the vertex alpha is used, so c47 is
// not checked.
struct AlphaCase {
    uint32_t high, low;
    float force, forced;
};

TEST_F(VertexShaderPathTest, DrawRegistersFollowTheRenderState) {
    const AlphaCase alphas[] = {
        {0x100, 0x8, 1.0f, 0x40 / 255.0f}, // chroma key: the key average
        {0, 0x0, 0.0f, -1},                // no AA_EN: the vertex alpha
        {0, 0x88, 0.0f, -1},               // AA_EN with 0x80: the vertex alpha
        {0, 0x8, 1.0f, 1.0f},              // AA_EN alone: opaque
    };
    // 0x140 masked to its low byte is 0x40, hence the 64 / 255 expected in the chroma key case.
    g_rdp.keyAverage = 0x140; // only the low byte counts
    for (const AlphaCase& a : alphas) {
        g_rdp.otherModeHigh = a.high;
        g_rdp.otherModeLow = a.low;
        sink_.sent[47][0] = -1;
        SetShaderDrawConstants(1, 1);
        EXPECT_EQ(Sent(sink_, 46), All(a.force)) << a.high << " " << a.low;
        if (a.forced >= 0) {
            EXPECT_EQ(sink_.sent[47][3], a.forced) << a.low;
        }
    }

    g_rsp.fogOn = 1;
    g_rsp.lightingOn = 1;
    g_rsp.microcodeType = 3;
    g_rdp.geometryMode = kGeometryFog; // no shade: the primitive colour for unlit geometry
    // The colour is packed with alpha on top, while the register wants red first: 0x80FF4000
    // becomes (255, 64, 0, 128) / 255.
    g_rdp.primitiveColor = 0x80FF4000;
    g_currentGameOptions.ZHack = 1;
    g_currentGameOptions.PrimaryDepthHack = 1;
    g_rdp.otherModeLow = 0x4;
    // The range value 750 maps to depth 0.5 and 1250 to 1.5, so the factor is 255 / (1.5 - 0.5) =
    // 255. Slope -1 in c60 and offset 1.5 in c61 then give 1 at the near end (1.5 - 0.5) and 0 at
    // the far end (1.5 - 1.5).
    ComputeFogRange(750, 1250); // fog from projected depth 0.5 to 1.5: factor 255
    SetShaderDrawConstants(1, 1);
    EXPECT_EQ(Sent(sink_, 42), All(1));
    EXPECT_EQ(Sent(sink_, 45), All(0)); // lit geometry keeps the lit colour
    EXPECT_EQ(Sent(sink_, 43), All(1));
    EXPECT_EQ(Sent(sink_, 44), (Lanes{1, 64 / 255.0f, 0, 128 / 255.0f}));
    EXPECT_EQ(Sent(sink_, 40), All(1));
    EXPECT_EQ(Sent(sink_, 48), All(1)); // the fog bit: depth in the shade alpha
    EXPECT_EQ(Sent(sink_, 49), All(1));
    EXPECT_EQ(Sent(sink_, 60), All(-1));   // -255 / 255
    EXPECT_EQ(Sent(sink_, 61), All(1.5f)); // 0.5 x 255 / 255 + 1

    // The same registers with the switches turned back. They held 1 from the draw before, so the
    // zeros expected here prove that an off state is sent and not merely skipped.
    g_rsp.fogOn = 0;
    g_rsp.lightingOn = 0;
    g_rdp.geometryMode = kGeometryShade;
    g_currentGameOptions = CurrentGameOptions{};
    SetShaderDrawConstants(1, 1);
    EXPECT_EQ(Sent(sink_, 42), All(0));
    EXPECT_EQ(Sent(sink_, 45), All(1));
    EXPECT_EQ(Sent(sink_, 43), All(0));
    EXPECT_EQ(Sent(sink_, 40), All(0));
    EXPECT_EQ(Sent(sink_, 48), All(0));
    EXPECT_EQ(Sent(sink_, 49), All(0));
    g_rdp.geometryMode = 0;
    // Geometry mode 0 with lighting off would select the primitive colour for a lower microcode
    // type, as c43 showed above; the type alone changes the outcome.
    g_rsp.microcodeType = 5; // above 4: the vertex colour even without shade
    SetShaderDrawConstants(1, 1);
    EXPECT_EQ(Sent(sink_, 43), All(0));
}

// Light colours occupy c21 to c27 and directions c30 to c36, seven of each, with the ambient
// colour in c20. A loop that ran to the light count of 9 would write the colours of lights 7 and 8
// into c28 and c29 and their directions into c37 and c38.
TEST_F(VertexShaderPathTest, LightRegistersPairColourAndDirectionWithoutOverlap) {
    g_rsp.ambientColor[0] = 51;
    g_rsp.ambientColor[1] = 102;
    g_rsp.ambientColor[2] = 255;
    for (uint32_t j = 0; j < kLightCount; j++) {
        // Colours are stored with red on top: light 0 gets 0x10330000, which is red 16, green 51,
        // blue 0. Red grows by 16 per light, so a register holding the wrong light's colour is
        // noticed.
        StoreLightColor(j, (j + 1) * 0x10000000u | 0x00330000u);
        // The length j + 1 differs from light to light, yet the register must hold (0, 0, 1) for
        // each one sent.
        StoreLightDirection(j, 0, 0, float(j + 1), 0);
    }
    g_lightCount = 9; // more lights than the shader sums
    SetShaderDrawConstants(1, 1);
    EXPECT_EQ(Sent(sink_, 20), (Lanes{0.2f, 0.4f, 1.0f, 0}));
    for (uint32_t j = 0; j < 7; j++) {
        EXPECT_EQ(Sent(sink_, 21 + j), (Lanes{float((j + 1) * 16) / 255, 51 / 255.0f, 0, 1})) << j;
        EXPECT_EQ(Sent(sink_, 30 + j), (Lanes{0, 0, 1, 0})) << j; // normalised
    }
    // c28, c29 and c37 on belong to no light.
    for (uint32_t r : {28u, 29u, 37u, 38u, 39u})
        EXPECT_EQ(Sent(sink_, r), All(0)) << r;

    // Going from nine lights to two, registers still hold the earlier lights. Those from the third
    // light on must be overwritten with zero, or the shader would go on adding them.
    g_lightCount = 2;
    // The non-zero fourth value marks the point light. As a direction, (3, 4, 0) has length 5 and
    // would have been normalised to (0.6, 0.8, 0).
    StoreLightDirection(1, 3, 4, 0, 2.5f); // a point light keeps its position
    SetShaderDrawConstants(1, 1);
    EXPECT_EQ(Sent(sink_, 31), (Lanes{3, 4, 0, 2.5f}));
    for (uint32_t j = 2; j < 7; j++) {
        EXPECT_EQ(Sent(sink_, 21 + j), All(0)) << j;
        EXPECT_EQ(Sent(sink_, 30 + j), All(0)) << j;
    }
}

TEST_F(VertexShaderPathTest, TextureRegistersScaleAndOffsetEachTile) {
    Combiner()->UseTextures(true, true);
    g_rsp.tileScaleU[0] = 0.25f;
    g_rsp.tileScaleV[0] = 0.5f;
    g_rsp.tileOffsetU[0] = 0.125f;
    g_rsp.tileOffsetV[0] = 2;
    g_rsp.tileScaleU[1] = 3;
    g_rsp.tileScaleV[1] = 4;
    g_rsp.tileOffsetU[1] = 5;
    g_rsp.tileOffsetV[1] = 6;
    // The two arguments multiply the scales of both textures: U 0.25 x 0.5 = 0.125 and V 0.5 x 2 =
    // 1 for the first, 3 x 0.5 and 4 x 2 for the second. Offsets are sent negated and without the
    // factor, so the shader can simply add them.
    SetShaderDrawConstants(0.5f, 2);
    EXPECT_EQ(Sent(sink_, 50), (Lanes{0.125f, 1, 0, 0}));
    EXPECT_EQ(Sent(sink_, 51), (Lanes{1.5f, 8, 0, 0}));
    EXPECT_EQ(Sent(sink_, 52), (Lanes{-0.125f, -2, 0, 0}));
    EXPECT_EQ(Sent(sink_, 53), (Lanes{-5, -6, 0, 0}));

    // Generated coordinates: 32768 x texture scale / texture size x shift scale.
    g_rsp.lightingOn = g_rsp.texGenOn = 1;
    // Generated coordinates take their scale from the current tile, not from the tile scales set
    // above. For tile 7, U is 32768 / 64 / 32 x 2 = 32 and V is 32768 / 32 / 64 x 0.5 = 8.
    g_rsp.currentTile = 7;
    g_rsp.textureScaleS = 1.0f / 64;
    g_rsp.textureScaleT = 1.0f / 32;
    g_tileTextures[7].scaleU = 32;
    g_tileTextures[7].scaleV = 64;
    g_tiles[7].shiftScaleS = 2;
    g_tiles[7].shiftScaleT = 0.5f;
    // Treating a size of 0 as 1 avoids a division by zero: U becomes 32768 / 64 / 1 = 512, and V
    // 32768 / 32 / 16 = 64.
    g_tileTextures[0].scaleU = 0; // no size yet: taken as 1
    g_tileTextures[0].scaleV = 16;
    g_tiles[0].shiftScaleS = g_tiles[0].shiftScaleT = 1;
    Combiner()->UseTextures(true, false);
    SetShaderDrawConstants(1, 1);
    EXPECT_EQ(Sent(sink_, 50), (Lanes{32, 8, 0, 0}));
    // These registers held values from the first draw. An unused second texture is cleared, and
    // generated coordinates take no offset.
    EXPECT_EQ(Sent(sink_, 51), All(0)); // texture 1 not used
    EXPECT_EQ(Sent(sink_, 52), All(0));
    Combiner()->UseTextures(true, true);
    SetShaderDrawConstants(1, 1);
    // The second texture uses the tile after the current one, and the tile number wraps at 8.
    EXPECT_EQ(Sent(sink_, 51), (Lanes{512, 64, 0, 0})); // tile 0 follows tile 7

    // Neither texture used: the texture registers are left as they are.
    Combiner()->UseTextures(false, false);
    // A new scale that would show up in c50 if the registers were sent. They still hold 32 and 8
    // until the microcode type forces the upload, which then also picks up the V scale of 0.5 set
    // at the start.
    g_rsp.tileScaleU[0] = 99;
    g_rsp.lightingOn = 0;
    SetShaderDrawConstants(1, 1);
    EXPECT_EQ(Sent(sink_, 50), (Lanes{32, 8, 0, 0}));
    g_rsp.microcodeType = 6; // except for the microcode that always textures
    SetShaderDrawConstants(1, 1);
    EXPECT_EQ(Sent(sink_, 50), (Lanes{99, 0.5f, 0, 0}));
}

// The scale and offset convert from the N64 viewport to the device viewport, so that the device's
// own mapping ends at the same pixel. For X the scale is 2 x 320 / 640 = 1 and the offset 2 x 330
// / 640 - 1 = 0.03125. Y has its sign turned, as device y grows upwards before the mapping.
TEST_F(VertexShaderPathTest, ViewportRegistersPutVerticesWhereTheFixedPathDoes) {
    g_rsp.viewportScaleX = 320;
    g_rsp.viewportOffsetX = 330;
    g_rsp.viewportScaleY = -240;
    g_rsp.viewportOffsetY = 250;
    const DeviceViewport viewports[] = {{0, 0, 640, 480, 0, 1}, {100, 50, 200, 100, 0, 1}};
    for (const DeviceViewport& vp : viewports) {
        SetShaderViewportConstants(vp);
        const float* scale = g_vertexShaderConstants[5];
        const float* offset = g_vertexShaderConstants[41];
        // The shadow copy in g_vertexShaderConstants must match what was sent, since the sums
        // below read the shadow copy.
        EXPECT_EQ(Sent(sink_, 5), Lanes(scale, scale + 4));
        EXPECT_EQ(Sent(sink_, 41), Lanes(offset, offset + 4));
        // Clip x, y with w: the device puts ndc (x s + w o) / w on the viewport.
        const std::array<float, 3> clips[] = {{0, 0, 1}, {2, -1, 2}, {-0.5f, 0.25f, 0.5f}};
        for (const std::array<float, 3>& clip : clips) {
            // The offset is multiplied by w because the device divides by w afterwards. The clips
            // with w = 2 and w = 0.5 would land elsewhere if that factor were left out; w = 1
            // alone would not show it.
            const float ndcX = (clip[0] * scale[0] + clip[2] * offset[0]) / clip[2];
            const float ndcY = (clip[1] * scale[1] + clip[2] * offset[1]) / clip[2];
            const float screenX = vp.X + (ndcX + 1) * vp.Width / 2;
            const float screenY = vp.Y + (1 - ndcY) * vp.Height / 2;
            EXPECT_NEAR(screenX, 320 * clip[0] / clip[2] + 330, 1e-3) << vp.X;
            EXPECT_NEAR(screenY, -240 * clip[1] / clip[2] + 250, 1e-3) << vp.X;
        }
    }
    // Values left by the second viewport. Scale: 2 x 320 / 200 = 3.2 and 2 x 240 / 100 = 4.8.
    // Offset: 2 x (330 - 100) / 200 - 1 = 1.3 and 1 - 2 x (250 - 50) / 100 = -3.
    EXPECT_EQ(Sent(sink_, 5), (Lanes{3.2f, 4.8f, 1, 1}));
    EXPECT_NEAR(sink_.sent[41][0], 1.3f, 1e-6);
    EXPECT_NEAR(sink_.sent[41][1], -3.0f, 1e-6);
}

// With this hack id and a 32-bit tile the coordinates are halved. On the shader path the flush
// cannot change vertices on the CPU, so it passes 0.5 on as a factor of the tile scales: 2 and 4
// arrive as 1 and 2.
TEST_F(VertexShaderPathTest, FlushHandsTheHalvingFactorToTheShaderDraw) {
    g_runtimeState.vertexShaderUsed = 1;
    Combiner()->UseTextures(true, false);
    g_gameHackId = 22;
    g_tiles[0].size = 3; // 32-bit
    g_rsp.tileScaleU[0] = 2;
    g_rsp.tileScaleV[0] = 4;
    g_rsp.renderVertexCount = 3;
    render_->FlushTriangles();
    float fu = 0, fv = 0;
    ShaderTexCoordFactors(fu, fv);
    EXPECT_EQ(fu, 0.5f);
    EXPECT_EQ(fv, 0.5f);
    EXPECT_EQ(Sent(sink_, 50), (Lanes{1, 2, 0, 0}));
    EXPECT_TRUE(render_->Has("DrawTriangleBatch"));
    // The factors outlive the flush, so they have to be reset explicitly to return to 1.
    ResetShaderTexCoordFactors();
    ShaderTexCoordFactors(fu, fv);
    EXPECT_EQ(fu, 1.0f);
}

// The microcodes whose vertex commands write only the vertex buffer: 10-byte vertices
// (6, 11), 12-byte vertices (9), packed lights (10), separate colours (17).
bool LoadsOnlyTheVertexBuffer(uint32_t type) {
    return type == 6 || type == 9 || type == 10 || type == 11 || type == 17;
}

TEST_F(VertexShaderPathTest, TrianglesOfMicrocodesWithTheirOwnLoadersTakeTheFixedPath) {
    g_runtimeState.vertexShaderUsed = 1;
    for (uint32_t i = 0; i < kVertexSlotCount; i++)
        g_vertexColors[i] = 0xFF000000 | i;
    for (uint32_t type = 0; type <= 20; type++) {
        SCOPED_TRACE(type);
        g_rsp.microcodeType = type;
        // The batch is emptied by hand, without a flush, so that each type starts from zeroed
        // output and a path that writes nothing to an array can be recognised.
        g_rsp.renderVertexCount = g_rsp.maxVertexIndex = 0;
        std::memset(g_renderVertices, 0, 3 * sizeof(RenderVertex));
        std::memset(g_triangleIndices, 0, 3 * sizeof(uint32_t));
        const bool fixed = LoadsOnlyTheVertexBuffer(type);
        EXPECT_EQ(VertexShaderCarriesMicrocode(type), !fixed);
        EXPECT_EQ(VertexShaderDrawsTriangles(), !fixed);
        AddTriangle(7, 3, 12);
        EXPECT_EQ(g_rsp.renderVertexCount, 3u);
        // The fixed path copies finished vertices into g_renderVertices and leaves maxVertexIndex
        // alone. The shader path records slot numbers and the highest slot used, and leaves the
        // render vertices untouched.
        if (fixed) {
            EXPECT_EQ(g_renderVertices[0].diffuse, 0xFF000007u);
            EXPECT_EQ(g_renderVertices[1].diffuse, 0xFF000003u);
            EXPECT_EQ(g_renderVertices[2].diffuse, 0xFF00000Cu);
            EXPECT_EQ(g_rsp.maxVertexIndex, 0u);
        } else {
            EXPECT_EQ(g_triangleIndices[0], 7u);
            EXPECT_EQ(g_triangleIndices[2], 12u);
            EXPECT_EQ(g_rsp.maxVertexIndex, 12u);
            EXPECT_EQ(g_renderVertices[0].diffuse, 0u);
        }
    }
    // Without the path every microcode takes the fixed path.
    g_runtimeState.vertexShaderUsed = 0;
    g_rsp.microcodeType = 5;
    EXPECT_FALSE(VertexShaderDrawsTriangles());
}

TEST_F(VertexShaderPathTest, FixedPathTrianglesAreCulledAndHalvedOnTheCpu) {
    g_runtimeState.vertexShaderUsed = 1;
    g_rsp.microcodeType = 6;
    // (0, 1, 2) winds the way cull-back removes.
    g_projectedPositions[0] = {0, 0, 0, 1};
    g_projectedPositions[1] = {0, 1, 0, 1};
    g_projectedPositions[2] = {1, 0, 0, 1};
    // With the clip flags clear, the triangle cannot be rejected for lying off screen, so the
    // winding alone decides.
    g_vertexClipFlags[0] = g_vertexClipFlags[1] = g_vertexClipFlags[2] = 0;
    g_rsp.cullBack = 1;
    EXPECT_FALSE(TriangleSurvivesCulling(0, 1, 2));
    g_rsp.cullBack = 0;

    Combiner()->UseTextures(true, false);
    g_gameHackId = 22;
    g_tiles[0].size = 3; // 32-bit: the coordinates are halved
    g_rsp.tileScaleU[0] = 0.5f;
    g_rsp.tileScaleV[0] = 0.25f;
    g_rsp.tileOffsetU[0] = 2;
    g_rsp.tileOffsetV[0] = 4;
    g_vertexTexCoords[0] = {10, 20};
    g_vertexTexCoords[1] = {10, 20};
    g_vertexTexCoords[2] = {10, 20};
    // The tile scale and offset are applied when the triangle is added; the halving waits for the
    // flush. That is why u0 is checked before and after it.
    AddTriangle(0, 1, 2);
    // u = 0.5 x 10 - 2 = 3, v = 0.25 x 20 - 4 = 1; halved about the offsets: (3 + 2) / 2 - 2
    // and (1 + 4) / 2 - 4.
    EXPECT_FLOAT_EQ(g_renderVertices[0].u0, 3);
    EXPECT_FLOAT_EQ(g_renderVertices[0].v0, 1);
    render_->FlushTriangles();
    EXPECT_TRUE(render_->Has("DrawTriangleBatch"));
    EXPECT_FLOAT_EQ(g_renderVertices[0].u0, 0.5f);
    EXPECT_FLOAT_EQ(g_renderVertices[0].v0, -1.5f);
    // The halving has already been done on the vertices. A shader factor of 0.5 on top would halve
    // a second time, so the factor stays at 1 and no constants are sent.
    float fu = 0, fv = 0;
    ShaderTexCoordFactors(fu, fv);
    EXPECT_EQ(fu, 1.0f) << "the shader gets no factor";
    EXPECT_TRUE(sink_.calls.empty());
}

// Slots 0 to 2 loaded through the copier, as a standard microcode loads them with the
// shader on: unlit, shaded, identity matrices, a 320 x 240 viewport, texture 0 at scale 1.
class ModifiedVertexTest : public VertexShaderPathTest {
  protected:
    void SetUp() override {
        // The base SetUp clears g_rsp and g_rdp, so the values below have to come after it. The
        // load at the end needs the matrices and the viewport in place, because it also projects
        // the vertices for the fixed path.
        VertexShaderPathTest::SetUp();
        render_->ResetMatrixStacks();
        g_runtimeState.vertexShaderUsed = 1;
        g_rsp.microcodeType = 2;
        g_rdp.geometryMode = kGeometryShade;
        g_rsp.viewportScaleX = 160;
        g_rsp.viewportOffsetX = 160;
        g_rsp.viewportScaleY = -120;
        g_rsp.viewportOffsetY = 120;
        g_rsp.textureScaleS = g_rsp.textureScaleT = 0.5f;
        g_rsp.tileScaleU[0] = g_rsp.tileScaleV[0] = 1;
        Combiner()->UseTextures(true, false);
        g_vertexTransformRoutine = &CopyRdramVerticesForShader;
        PutVertex(0x1000, 0, 0, 0, 2, 3, 0xFF, 0x00, 0x00, 0xFF);
        PutVertex(0x1010, 1, 0, 0, 6, 7, 0x10, 0x20, 0x30, 0x80);
        PutVertex(0x1020, 0, 1, 0, 8, 9, 0x00, 0x00, 0xFF, 0xFF);
        g_vertexTransformRoutine(0x1000, 0, 3);
    }
    // The modify-vertex command (F3DEX 0xB2) for `slot`.
    static void Modify(uint32_t where, uint32_t slot, uint32_t value) {
        // The field offset goes into bits 16 and up and the slot is stored doubled: colour (0x10)
        // of slot 1 gives 0xB2100002.
        const uint32_t command[2] = {0xB2000000u | where << 16 | slot << 1, value};
        RspModifyVertex(command);
    }
    // AddTriangle does not cull for itself here, so the helper asks first and adds only a triangle
    // that survives.
    void DrawTriangle(uint32_t i0, uint32_t i1, uint32_t i2) {
        if (TriangleSurvivesCulling(i0, i1, i2)) AddTriangle(i0, i1, i2);
    }
};

// Slot 1 as the fixed path draws it once loaded: model (1, 0, 0) at the right edge.
RenderVertex LoadedSlot1() {
    RenderVertex v{};
    v.x = 320;
    v.y = 120;
    v.z = 0.5f;
    v.diffuse = 0x80102030;
    v.u0 = 6;
    v.v0 = 7;
    return v;
}

TEST_F(ModifiedVertexTest, ChangedVertexIsDrawnWithItsChange) {
    struct Case {
        uint32_t where, value;
        bool changes;
        RenderVertex slot1;
    };
    // Builds an expected vertex from the loaded one with a single change, so that the comparison
    // also catches a command that disturbs other fields.
    auto with = [](auto change) {
        RenderVertex v = LoadedSlot1();
        change(v);
        return v;
    };
    const Case cases[] = {
        // Colour 0xRRGGBBAA: green.
        {0x10, 0x00FF00FF, true, with([](RenderVertex& v) { v.diffuse = 0xFF00FF00; })},
        // S and T in 10.5 over the texture scale 0.5: 320 / 32 / 0.5, -64 / 32 / 0.5.
        {0x14, 320u << 16 | 0xFFC0, true, with([](RenderVertex& v) {
             v.u0 = 20;
             v.v0 = -4;
         })},
        // Screen (240, 60) in 10.2: from the centre (80, 60) of 320 x 240, doubled, over the
        // size: (0.5, 0.5) projected, (240, 60) through the viewport.
        {0x18, 960u << 16 | 240, true, with([](RenderVertex& v) {
             v.x = 240;
             v.y = 60;
         })},
        // Screen z 1023: (1023 / 1023 + 0.5) / 2 = 0.75 projected, 0.875 as depth.
        {0x1C, 0x03FF0000, true, with([](RenderVertex& v) { v.z = 0.875f; })},
        // No field of the vertex at offset 12: nothing changes.
        {0x0C, 0x12345678, false, LoadedSlot1()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // Each case needs an unmodified slot 1 and an empty list of batches. Restarting the
        // fixture gives both, and as SetUp runs last, the TearDown that gtest calls afterwards
        // still has its match.
        TearDown();
        SetUp();
        Modify(c.where, 1, c.value);
        DrawTriangle(0, 1, 2);
        render_->FlushTriangles();
        ASSERT_EQ(render_->batches.size(), 1u);
        const auto& batch = render_->batches[0];
        // A command that changes no field must not push the triangle off the shader path: the
        // batch still names slots instead of carrying vertices.
        if (!c.changes) {
            EXPECT_TRUE(batch.shader);
            EXPECT_EQ(batch.slots, (std::vector<uint32_t>{0, 1, 2}));
            continue;
        }
        // The shader vertex lacks the change: the fixed path draws the triangle.
        ASSERT_FALSE(batch.shader);
        ASSERT_EQ(batch.vertices.size(), 3u);
        const RenderVertex& v = batch.vertices[1];
        EXPECT_FLOAT_EQ(v.x, c.slot1.x);
        EXPECT_FLOAT_EQ(v.y, c.slot1.y);
        EXPECT_FLOAT_EQ(v.z, c.slot1.z);
        EXPECT_EQ(v.diffuse, c.slot1.diffuse);
        EXPECT_FLOAT_EQ(v.u0, c.slot1.u0);
        EXPECT_FLOAT_EQ(v.v0, c.slot1.v0);
        // The other corners as loaded.
        EXPECT_FLOAT_EQ(batch.vertices[0].x, 160);
        EXPECT_FLOAT_EQ(batch.vertices[0].y, 120);
        EXPECT_EQ(batch.vertices[0].diffuse, 0xFFFF0000u);
        EXPECT_FLOAT_EQ(batch.vertices[0].u0, 2);
        // Slot 2 has model y = 1, so 1 x -120 + 120 = 0, the top edge.
        EXPECT_FLOAT_EQ(batch.vertices[2].y, 0);
        EXPECT_EQ(batch.vertices[2].diffuse, 0xFF0000FFu);
        EXPECT_FLOAT_EQ(batch.vertices[2].v0, 9);
    }
}

TEST_F(ModifiedVertexTest, OnlyTrianglesOfChangedSlotsLeaveTheShaderUntilTheSlotIsLoaded) {
    PutVertex(0x1030, 0, 0, 0, 0, 0, 0x11, 0x11, 0x11, 0xFF);
    PutVertex(0x1040, 1, 0, 0, 0, 0, 0x22, 0x22, 0x22, 0xFF);
    PutVertex(0x1050, 0, 1, 0, 0, 0, 0x33, 0x33, 0x33, 0xFF);
    g_vertexTransformRoutine(0x1030, 3, 3);
    // Slot 4 turns green, which marks the two middle triangles below for the fixed path.
    Modify(0x10, 4, 0x00FF00FF);
    // One run of triangles: a batch for each change of path, in the order given.
    DrawTriangle(0, 1, 2);
    DrawTriangle(3, 4, 5);
    DrawTriangle(5, 4, 3);
    DrawTriangle(2, 1, 0);
    render_->FlushTriangles();
    // Four triangles make three batches because the two middle ones share a path. Merging the
    // first and last, which both use the shader, would change the drawing order.
    ASSERT_EQ(render_->batches.size(), 3u);
    EXPECT_TRUE(render_->batches[0].shader);
    EXPECT_EQ(render_->batches[0].slots, (std::vector<uint32_t>{0, 1, 2}));
    const auto& fixed = render_->batches[1];
    ASSERT_FALSE(fixed.shader);
    ASSERT_EQ(fixed.vertices.size(), 6u);
    EXPECT_EQ(fixed.vertices[0].diffuse, 0xFF111111u);
    EXPECT_EQ(fixed.vertices[1].diffuse, 0xFF00FF00u);
    // The second fixed triangle is (5, 4, 3), so entry 4 is the changed slot 4 and entry 5 is slot
    // 3.
    EXPECT_EQ(fixed.vertices[4].diffuse, 0xFF00FF00u);
    EXPECT_EQ(fixed.vertices[5].diffuse, 0xFF111111u);
    EXPECT_TRUE(render_->batches[2].shader);
    EXPECT_EQ(render_->batches[2].slots, (std::vector<uint32_t>{2, 1, 0}));

    // The CPU culls the fixed path's triangles; the device culls the shader's.
    // (3, 5, 4) winds the way cull-back removes.
    g_rsp.cullBack = 1;
    EXPECT_FALSE(TriangleSurvivesCulling(3, 5, 4));
    // Slots 0, 2, 1 have the same positions and so the same winding as 3, 5, 4. The triangle
    // survives only because it belongs to the shader path.
    EXPECT_TRUE(TriangleSurvivesCulling(0, 2, 1));
    g_rsp.cullBack = 0;

    // A new load of the slot brings its shader vertex up to date.
    g_vertexTransformRoutine(0x1030, 3, 3);
    DrawTriangle(3, 4, 5);
    render_->FlushTriangles();
    ASSERT_EQ(render_->batches.size(), 4u);
    EXPECT_TRUE(render_->batches[3].shader);
    EXPECT_EQ(render_->batches[3].slots, (std::vector<uint32_t>{3, 4, 5}));
}

TEST_F(VertexShaderPathTest, CopierLoadsTheVertexBufferTooAndKeepsTheCycleCount) {
    render_->ResetMatrixStacks();
    g_rdp.geometryMode = kGeometryShade;
    // Marked as changed beforehand, to see that a load clears the mark; otherwise the slot would
    // stay on the fixed path.
    g_vertexModified[2] = 1;
    g_runtimeState.rspCycles = 7;
    PutVertex(0x2000, 100, -50, 0, 4, 5, 0x12, 0x34, 0x56, 0x78);
    CopyRdramVerticesForShader(0x2000, 2, 1);
    // The identity matrices project the model position as it is, x past 1, y below -1.
    const Vector4& p = g_projectedPositions[2];
    EXPECT_EQ(p.x, 100.0f);
    EXPECT_EQ(p.y, -50.0f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(p.w, 1.0f);
    // Bit 0x1 stands for x beyond w and 0x8 for y below -w: 100 > 1 and -50 < -1.
    EXPECT_EQ(g_vertexClipFlags[2], 0x1u | 0x8u);
    EXPECT_EQ(g_vertexColors[2], 0x78123456u);
    EXPECT_EQ(g_vertexTexCoords[2].s, 4.0f);
    EXPECT_EQ(g_vertexTexCoords[2].t, 5.0f);
    EXPECT_EQ(g_shaderVertices[2].x, 100.0f);
    EXPECT_EQ(g_vertexModified[2], 0);
    EXPECT_EQ(g_runtimeState.rspCycles, 7);
}

// The flags are dropped one at a time to show their order of precedence. Either the vertex shader
// or hardware transform selects the copier ahead of SSE, and SSE is used once both are off.
TEST_F(VertexShaderPathTest, LoaderFollowsTheRunTimeFlags) {
    g_runtimeState.sseUsed = 1;
    g_runtimeState.vertexShaderUsed = 1;
    SelectVertexTransformRoutine();
    EXPECT_EQ(g_vertexTransformRoutine, &CopyRdramVerticesForShader);
    g_runtimeState.vertexShaderUsed = 0;
    g_runtimeState.hardwareTnlUsed = 1;
    SelectVertexTransformRoutine();
    EXPECT_EQ(g_vertexTransformRoutine, &CopyRdramVerticesForShader);
    g_runtimeState.hardwareTnlUsed = 0;
    SelectVertexTransformRoutine();
    EXPECT_EQ(g_vertexTransformRoutine, &ProcessVertexDataSse);
    // sseUsed is still 1 here, so this hack id overrides SSE and brings back the generic routine.
    g_gameHackId = 12;
    SelectVertexTransformRoutine();
    EXPECT_EQ(g_vertexTransformRoutine, &ProcessVertexDataGeneric);
}

} // namespace
