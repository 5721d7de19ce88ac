// The pixel-shader combiners and the vertex-shader path on a real Direct3D 9 device
// (wined3d and Wine's D3DX under Xvfb): shaders assembled and bound, constants, the
// stage fallback, device resets, and vertex-shader drawing against the fixed path.
#include <gtest/gtest.h>

#include <d3d9.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "backend/direct3d/direct3d_renderer.h"
#include "backend/direct3d/direct3d_vertex_shader.h"
#include "backend/vertex_shader_path.h"
#include "capture/capture_file.h"
#include "capture/common_scenes.h"
#include "capture/shading_scenes.h"
#include "combiner/combine_stages.h"
#include "combiner/direct3d/direct3d_pixel_shader_combiner.h"
#include "dlist/rdp_commands.h"
#include "dlist/rdp_state.h"
#include "process_runner.h"
#include "render/lighting.h"
#include "render/render_vertex.h"
#include "render/rsp_state.h"
#include "render/vertex_buffer.h"
#include "shader_device.h"
#include "shell/host_records.h"
#include "texture/direct3d/direct3d_device_texture.h"

// Draws through a real device with the pixel-shader combiners and the vertex-shader path, then
// checks the made shaders, the bound state and the pixels read back. A test builds a
// ShaderTestDevice for a combiner number, sets the shared g_rdp and g_rsp state, picks a mode and
// draws or applies it. Pixel-shader tests look at the combiner's shader list and the device's
// bound shader; vertex-shader tests compare pictures. Since the emulated state is global, it is
// set after the device is ready and before each draw. A combiner swapped into the renderer is
// swapped out again before it goes out of scope.
extern IDirect3DDevice9* g_direct3DDevice;

namespace {

// Shade x prim, then env x prim alpha + combined: reads PRIM and ENV at once.
CombineMode PrimAndEnvMode() {
    const CombineCycle first{kCcShade, kCcZeroB, kCcPrim, kCcZeroD,
                             kAcZero,  kAcZero,  kAcZero, kAcShade};
    const CombineCycle second{kCcEnv,  kCcZeroB, kCcPrimAlphaC, kCcCombined,
                              kAcZero, kAcZero,  kAcZero,       kAcCombined};
    // The second cycle's alpha only passes on the first's, so the result keeps the shade alpha.
    return ModeOf(first, second);
}

// Gives null when the device runs another kind of combiner, so callers assert on the result before
// using it.
Direct3DPixelShaderCombiner* PixelShaderCombiner(const ShaderTestDevice& d) {
    return dynamic_cast<Direct3DPixelShaderCombiner*>(d.renderer->colorCombiner);
}

IDirect3DPixelShader9* BoundPixelShader(const ShaderTestDevice& d) {
    IDirect3DPixelShader9* shader = nullptr;
    // GetPixelShader hands out a counted reference. It is given back at once, so that asking does
    // not keep a shader alive past its combiner; null means the fixed stages are in use.
    d.Device()->GetPixelShader(&shader);
    if (shader) shader->Release(); // only compared, never used
    return shader;
}

// Takes the prepared rows two ways: first as plain modes that the combiner simplifies itself, then
// as channel bytes written straight into its mux.
TEST(PixelShaderAssembly, EveryPreparedRowAssemblesAsModeAndAsChannels) {
    std::vector<CombineMode> modes;
    for (int i = 0; i < g_premadeCombinerCount; i++)
        modes.push_back({g_premadeCombiners[i].mux0, g_premadeCombiners[i].mux1});
    EXPECT_EQ(JoinLines(ModesWithoutPixelShader(modes)), "");

    // The rows' own simplified channels, as the shader mux would hold them.
    ShaderTestDevice d(8, false);
    ASSERT_TRUE(d.Ready()) << JoinLines(d.messages);
    Direct3DPixelShaderCombiner* combiner = PixelShaderCombiner(d);
    ASSERT_NE(combiner, nullptr);
    std::vector<std::string> failures;
    for (int i = 0; i < g_premadeCombinerCount; i++) {
        const GeneratedCombiner& row = g_premadeCombiners[i];
        // The bytes go into the combiner's own mux because BuildShader works from that, not from
        // an argument.
        ShaderMux& m = static_cast<ShaderMux&>(*combiner->mux);
        // Each channel word holds four bytes, lowest first: 0x04030201 fills entries 0 to 3 with
        // 1, 2, 3 and 4.
        for (int c = 0; c < 4; c++)
            for (int k = 0; k < 4; k++)
                m.Channel(c)[k] = uint8_t(row.channelWords[c] >> (8 * k));
        m.Simplify();
        // A made-up key gives each row an identity of its own, row 3 being 0xFF00000000000003, so
        // no two rows share a key even where their modes are the same.
        d.renderer->currentMux = 0xFF00000000000000ull | uint32_t(i);
        const int32_t index = combiner->BuildShader();
        // A refused shader still takes an entry, with a null pointer in it. The text is written
        // again here only to show it in the failure message.
        if (combiner->Shaders()[size_t(index)].shader == nullptr) {
            char text[kPixelShaderTextSize];
            BuildPixelShaderText(m, text, sizeof text);
            failures.push_back("row " + std::to_string(i) + ":\n" + text);
        }
    }
    EXPECT_EQ(JoinLines(failures), "");
    // One entry for each row, refused ones included, shows that no build was skipped.
    EXPECT_EQ(combiner->Shaders().size(), size_t(g_premadeCombinerCount));
}

// Runs the sample maker from the test's own folder, lets it write into a temporary folder, and
// collects the combine modes of the captures found there.
TEST(PixelShaderAssembly, EveryModeOfTheSampleCapturesAssembles) {
    const TemporaryFolder folder("samples");
    const ProcessResult run =
        RunProcess(ExecutableFolder() + "make-samples.exe", {folder.Path()}, 60000);
    ASSERT_TRUE(run.started) << run.failure;
    // Checked before the files are opened, so a failed run reports its own output and not just a
    // missing capture.
    ASSERT_EQ(run.exitCode, 0u) << run.out << run.err;
    std::vector<CombineMode> modes;
    for (const char* name :
         {"lone_end", "two_frames", "fill_rects", "shaded_triangle", "lit_model"}) {
        CaptureFile capture;
        std::string error;
        ASSERT_TRUE(ReadCaptureFile(folder / (std::string(name) + ".n64cap"), capture, error))
            << error;
        for (const CombineMode& m : CombineModesOf(capture))
            modes.push_back(m);
    }
    // With no modes collected the next check would pass without having tested anything.
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(JoinLines(ModesWithoutPixelShader(modes)), "");
}

TEST(PixelShaderAssembly, EveryModeOfTheCommonScenesAssembles) {
    std::vector<CombineMode> modes;
    for (const Scene& scene : CommonScenes())
        for (const CombineMode& m : CombineModesOf(scene.build()))
            modes.push_back(m);
    // Guards against scenes that yield no modes, which would make the assembly check pass idly.
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(JoinLines(ModesWithoutPixelShader(modes)), "");
}

// Colours and fractions live in shader constants, so changing them must reuse the shader, while
// changing the mode must not. The test applies one mode twice with different values, then another
// mode, then the first again.
TEST(PixelShaderCombiner, ConstantsFollowTheColoursWithoutANewShader) {
    ShaderTestDevice d(8, false);
    ASSERT_TRUE(d.Ready()) << JoinLines(d.messages);
    Direct3DPixelShaderCombiner* combiner = PixelShaderCombiner(d);
    ASSERT_NE(combiner, nullptr);
    const float prim[4] = {0.25f, 0.5f, 0.75f, 1.0f}, env[4] = {1.0f, 0.0f, 0.5f, 0.25f};
    std::memcpy(g_rdp.primitiveColorFloat, prim, sizeof prim);
    std::memcpy(g_rdp.environmentColorFloat, env, sizeof env);
    // The fractions run from 0 to 255 and reach the shader divided by 255: 51 becomes 0.2 and 102
    // becomes 0.4.
    g_rdp.lodFraction = 51;
    g_rdp.primitiveLodFraction = 102;
    g_rdp.otherModeHigh = 1u << 20; // two cycles
    const CombineMode mode = PrimAndEnvMode();
    d.renderer->SetCombinerMux(mode.mux0, mode.mux1);
    combiner->ApplyMuxCombiner();
    ASSERT_EQ(combiner->Shaders().size(), 1u);
    IDirect3DPixelShader9* made = combiner->Shaders()[0].shader;
    ASSERT_NE(made, nullptr);
    EXPECT_NE(combiner->Shaders()[0].code, nullptr);
    EXPECT_EQ(BoundPixelShader(d), made);
    // Reads one constant register back. It starts from -1, which none of the expected values
    // contains, so a read that writes nothing cannot match by chance.
    auto constant = [&](uint32_t reg) {
        float c[4] = {-1, -1, -1, -1};
        d.Device()->GetPixelShaderConstantF(reg, c, 1);
        return std::vector<float>(c, c + 4);
    };
    // Register 2 holds the primitive colour, 3 the environment colour, 4 the LOD fraction and 5
    // the primitive LOD fraction, the last two repeated over all four components.
    EXPECT_EQ(constant(2), std::vector<float>(prim, prim + 4));
    EXPECT_EQ(constant(3), std::vector<float>(env, env + 4));
    EXPECT_EQ(constant(4), std::vector<float>(4, 0.2f));
    EXPECT_EQ(constant(5), std::vector<float>(4, 0.4f));
    // The stage setting is filled in for a shader mode too: two stages here, the second using the
    // tile after the first.
    EXPECT_EQ(d.renderer->stageSetting.stageCount, 2);
    EXPECT_EQ(d.renderer->stageSetting.stages[1].tileOffset, 1);

    // Only values change now, not the mode: 204 / 255 is 0.8, and the same shader object must stay
    // bound.
    g_rdp.lodFraction = 204;
    g_rdp.primitiveColorFloat[0] = 1.0f;
    combiner->ApplyMuxCombiner();
    EXPECT_EQ(combiner->Shaders().size(), 1u);
    EXPECT_EQ(BoundPixelShader(d), made);
    EXPECT_EQ(constant(4), std::vector<float>(4, 0.8f));
    EXPECT_EQ(constant(2)[0], 1.0f);

    // Each new mode gets its own entry; the first is found again.
    const CombineMode other = PrimMode();
    d.renderer->SetCombinerMux(other.mux0, other.mux1);
    combiner->ApplyMuxCombiner();
    EXPECT_EQ(combiner->Shaders().size(), 2u);
    EXPECT_NE(BoundPixelShader(d), made);
    d.renderer->SetCombinerMux(mode.mux0, mode.mux1);
    combiner->ApplyMuxCombiner();
    EXPECT_EQ(combiner->Shaders().size(), 2u);
    EXPECT_EQ(BoundPixelShader(d), made);
}

// Fails the text of one mode, so the assembler refuses it.
class OneModeRefused : public Direct3DPixelShaderCombiner {
  public:
    // The refused mode is given as the 64-bit key that the renderer keeps in currentMux, the form
    // Key() builds.
    OneModeRefused(Render* owner, uint64_t refused)
        : Direct3DPixelShaderCombiner(owner), refused_(refused) {}

  protected:
    bool WriteShaderText(char* out, size_t size) override {
        if (d3dRenderer->currentMux != refused_)
            return Direct3DPixelShaderCombiner::WriteShaderText(out, size);
        // The text has a valid version line and one unknown instruction. Returning true reports
        // the writing as done, so the failure comes from the assembler and not from this step.
        std::snprintf(out, size, "ps.1.1\nnot_an_instruction r0, v0\n");
        return true;
    }

  private:
    uint64_t refused_;
};

// Puts mux0 in the high half and mux1 in the low half: 1 and 2 give 0x0000000100000002. The
// widening comes before the shift so that no bits of mux0 are lost.
uint64_t Key(CombineMode m) {
    return uint64_t(m.mux0) << 32 | m.mux1;
}

// Draws the refused mode, then a mode that assembles, then the refused one again, to show that the
// fallback neither spreads to other modes nor is forgotten.
TEST(PixelShaderCombiner, RefusedShaderFallsBackToTheStagesForThatModeOnly) {
    ShaderTestDevice d(8, false);
    ASSERT_TRUE(d.Ready()) << JoinLines(d.messages);
    OneModeRefused combiner(d.renderer, Key(ShadeMode()));
    ColorCombiner* own = d.renderer->colorCombiner;
    // The local combiner takes the place of the device's own. The current mode is cleared with it,
    // so that no mode set under the other combiner is carried over.
    d.renderer->colorCombiner = &combiner;
    d.renderer->currentMux = 0;
    PrepareUnlitShade();
    // Green primitive against a red triangle: a red pixel proves the shade was shown, a green one
    // the primitive colour. The packed and the float form are both set so that they agree.
    g_rdp.primitiveColor = 0xFF00FF00;
    g_rdp.primitiveColorFloat[0] = 0;
    g_rdp.primitiveColorFloat[1] = 1;
    g_rdp.primitiveColorFloat[2] = 0;
    g_rdp.primitiveColorFloat[3] = 1;

    d.DrawTriangle(kRedTriangle, ShadeMode());
    const BackBuffer staged = d.Read();
    // The refused mode is remembered as an entry without shader or code, and this is what the
    // later draw finds instead of assembling again.
    ASSERT_EQ(combiner.Shaders().size(), 1u);
    EXPECT_EQ(combiner.Shaders()[0].shader, nullptr);
    EXPECT_EQ(combiner.Shaders()[0].code, nullptr);
    EXPECT_EQ(BoundPixelShader(d), nullptr);
    EXPECT_EQ(d.renderer->stageSetting.combineMode, Key(ShadeMode()));
    // Selecting the first argument, with diffuse as that argument, passes the vertex colour
    // through, which is what the shade mode asks for.
    DWORD op = 0, arg = 0;
    d.Device()->GetTextureStageState(0, D3DTSS_COLOROP, &op);
    d.Device()->GetTextureStageState(0, D3DTSS_COLORARG1, &arg);
    EXPECT_EQ(op, DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(arg, DWORD(D3DTA_DIFFUSE));
    ASSERT_GT(staged.width, 0u);
    EXPECT_TRUE(Near(staged.At(kInsideX, kInsideY), 0xFF0000, 4))
        << std::hex << staged.At(kInsideX, kInsideY);

    // The next mode gets its shader, and the refused one is not tried again.
    d.DrawTriangle(kRedTriangle, PrimMode());
    const BackBuffer shaded = d.Read();
    ASSERT_EQ(combiner.Shaders().size(), 2u);
    EXPECT_NE(combiner.Shaders()[1].shader, nullptr);
    EXPECT_EQ(BoundPixelShader(d), combiner.Shaders()[1].shader);
    EXPECT_TRUE(Near(shaded.At(kInsideX, kInsideY), 0x00FF00, 4))
        << std::hex << shaded.At(kInsideX, kInsideY);
    // Going back to the refused mode must also unbind the other mode's shader, or the triangle
    // would come out green.
    d.DrawTriangle(kRedTriangle, ShadeMode());
    EXPECT_EQ(combiner.Shaders().size(), 2u);
    EXPECT_EQ(BoundPixelShader(d), nullptr);
    EXPECT_TRUE(Near(d.Read().At(kInsideX, kInsideY), 0xFF0000, 4));

    // The local combiner is destroyed before the device, being declared after it, so the renderer
    // must have its own combiner back by then.
    d.renderer->colorCombiner = own;
    d.renderer->currentMux = 0;
}

// Shade x env in both cycles: the stages take it with the product in the vertex shade.
CombineMode ShadeTimesEnvMode() {
    const CombineCycle c{kCcShade, kCcZeroB, kCcEnv, kCcZeroD, kAcZero, kAcZero, kAcZero, kAcShade};
    return ModeOf(c, c);
}

// Colour ZERO, alpha SHADE: the stages blend by the alpha alone.
CombineMode AlphaOnlyMode() {
    const CombineCycle c{kCcZeroA, kCcZeroB, kCcZeroC, kCcZeroD,
                         kAcZero,  kAcZero,  kAcZero,  kAcShade};
    return ModeOf(c, c);
}

// A fill rectangle over the screen in `mode`, onto a blue cleared target.
BackBuffer FillScreen(ShaderTestDevice& d, CombineMode mode) {
    // Blue is none of the colours expected of the rectangle, so one that was not drawn cannot
    // pass.
    d.Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    d.renderer->BeginDrawing();
    d.renderer->SetCombinerMux(mode.mux0, mode.mux1);
    d.renderer->FillN64Rect(0, 0, 319, 239, 0);
    d.renderer->EndDrawing();
    return d.Read();
}

// A rectangle's shade is the primitive colour. A shader mode reads it as it is, also
// after a stage mode whose setting moved a constant into the vertex colour.
TEST(PixelShaderCombiner, ShaderModeAfterAStageModeKeepsTheVertexColour) {
    // With the rectangle's shade equal to prim, shade x prim gives green 0xC0 * 0xC0 / 255, about
    // 0x90. Env x prim alpha adds red 0x60 at full alpha, hence 0x609000 within the tolerance.
    const uint32_t prim = 0xFF00C000, env = 0xFF600000;
    // Prim and env: shade x prim, then env x prim alpha + combined.
    const uint32_t primAndEnv = 0x609000;
    // Combiner 9 puts the stage mode on the stages by its own choice. Combiner 8 would make a
    // shader for it, so there the refusing combiner forces the fallback.
    const struct {
        const char* what;
        uint32_t combiner;
        CombineMode stageMode;
        CombineMode shaderMode;
        uint32_t rgb;
    } rows[] = {
        {"semi combiner: shade x env on the stages", 9, ShadeTimesEnvMode(), PrimAndEnvMode(),
         primAndEnv},
        {"stage fallback of shade x env", 8, ShadeTimesEnvMode(), ShadeMode(), prim & 0xFFFFFF},
        {"stage fallback of prim and env", 8, PrimAndEnvMode(), ShadeMode(), prim & 0xFFFFFF},
        {"stage fallback of the alpha alone", 8, AlphaOnlyMode(), ShadeMode(), prim & 0xFFFFFF},
        {"stage fallback with env as the specular colour", 8, EnvTexelThenPrimMode(), ShadeMode(),
         prim & 0xFFFFFF},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ShaderTestDevice d(row.combiner, false);
        ASSERT_TRUE(d.Ready()) << JoinLines(d.messages);
        // Built for each row but installed only for combiner 8; the semi combiner's row runs with
        // the device's own.
        OneModeRefused refusing(d.renderer, Key(row.stageMode));
        ColorCombiner* own = d.renderer->colorCombiner;
        if (row.combiner == 8) {
            d.renderer->colorCombiner = &refusing;
            d.renderer->currentMux = 0;
        }
        PrepareUnlitShade();
        g_rdp.otherModeHigh = 1u << 20; // two cycles
        // Opens the scissor to the whole 320 x 240 screen, so the fill is not clipped by what an
        // earlier test left.
        g_rdpScissor = RdpScissor{};
        g_rdpScissor.right = 320;
        g_rdpScissor.bottom = 240;
        StorePrimColor(prim, 0, 0);
        StoreEnvironmentColor(env);

        d.DrawTriangle(kRedTriangle, row.stageMode);
        EXPECT_EQ(BoundPixelShader(d), nullptr);
        const Direct3DStageSetting& s = d.renderer->stageSetting;
        // A precondition of the test: unless the stage mode really changes vertex colours in one
        // of these ways, there is nothing for the shader mode to inherit and the row proves
        // nothing.
        EXPECT_TRUE(s.shadeColorConstant != 0 || s.shadeAlphaConstant != 0 || s.blendMode == 2 ||
                    s.specularSource != 0)
            << "the stage mode adjusts no vertex colour";

        const BackBuffer b = FillScreen(d, row.shaderMode);
        EXPECT_NE(BoundPixelShader(d), nullptr);
        ASSERT_GT(b.width, 0u);
        EXPECT_TRUE(Near(b.At(kInsideX, kInsideY), row.rgb, 4))
            << std::hex << "got " << b.At(kInsideX, kInsideY) << ", want " << row.rgb;
        // Four different bytes go in, so a scaled, replaced or swapped channel would show. A
        // shader mode must hand the colour back unchanged and leave the specular colour white.
        EXPECT_EQ(d.renderer->AdjustDiffuseColor(0x80402010), 0x80402010u);
        EXPECT_EQ(d.renderer->AdjustSpecularColor(), 0xFFFFFFFFu);

        d.renderer->colorCombiner = own;
        d.renderer->currentMux = 0;
    }
}

// Follows the semi combiner's choice per mode: a record that fits the fixed stages binds no shader
// and makes no entry, one that does not fit gets both.
TEST(SemiPixelShaderCombiner, FittingModesKeepTheStagesAndOthersGetAShader) {
    ShaderTestDevice d(9, false);
    ASSERT_TRUE(d.Ready()) << JoinLines(d.messages);
    auto* combiner = dynamic_cast<Direct3DSemiPixelShaderCombiner*>(d.renderer->colorCombiner);
    ASSERT_NE(combiner, nullptr);
    g_rdp.otherModeHigh = 1u << 20;

    const CombineMode shade = ShadeMode();
    d.renderer->SetCombinerMux(shade.mux0, shade.mux1);
    combiner->ApplyMuxCombiner();
    // The index is negative without a record, so it is checked before it is used to look into the
    // list.
    ASSERT_GE(combiner->currentRecordIndex, 0);
    EXPECT_TRUE(combiner->builder.records[size_t(combiner->currentRecordIndex)].fitsFixedStages);
    EXPECT_TRUE(combiner->Shaders().empty());
    EXPECT_EQ(BoundPixelShader(d), nullptr);

    // Two constants at once do not fit the stages.
    const CombineMode both = PrimAndEnvMode();
    d.renderer->SetCombinerMux(both.mux0, both.mux1);
    combiner->ApplyMuxCombiner();
    EXPECT_FALSE(combiner->builder.records[size_t(combiner->currentRecordIndex)].fitsFixedStages);
    ASSERT_EQ(combiner->Shaders().size(), 1u);
    ASSERT_NE(combiner->Shaders()[0].shader, nullptr);
    EXPECT_EQ(BoundPixelShader(d), combiner->Shaders()[0].shader);
    // The mode now comes back in its shader form: nothing reads it from the shade.
    EXPECT_EQ(combiner->mux->channelTypes[0], CM_FMT_TYPE_NOT_CLASSIFIED);
    EXPECT_EQ(combiner->mux->shadeColorConstant, 0);

    // Returning to a fitting mode must unbind the shader, since a bound pixel shader would
    // override the stages.
    d.renderer->SetCombinerMux(shade.mux0, shade.mux1);
    combiner->ApplyMuxCombiner();
    EXPECT_EQ(BoundPixelShader(d), nullptr);
    d.renderer->SetCombinerMux(both.mux0, both.mux1);
    // Checked before the mode is applied: setting the mode alone must already bring back the mux
    // in its shader form.
    EXPECT_EQ(combiner->mux->channelTypes[0], CM_FMT_TYPE_NOT_CLASSIFIED);
    combiner->ApplyMuxCombiner();
    EXPECT_EQ(combiner->Shaders().size(), 1u);
    EXPECT_EQ(BoundPixelShader(d), combiner->Shaders()[0].shader);

    // On two stages the modes of the prepared rows: those that do not fit take a shader,
    // the others none.
    combiner->LimitStageCount(2);
    int shaded = 0;
    for (int i = 0; i < g_premadeCombinerCount; i++) {
        const GeneratedCombiner& row = g_premadeCombiners[i];
        if (row.mux0 == 0 && row.mux1 == 0) continue;
        SCOPED_TRACE(i);
        d.renderer->SetCombinerMux(row.mux0, row.mux1);
        combiner->ApplyMuxCombiner();
        const bool fits =
            combiner->builder.records[size_t(combiner->currentRecordIndex)].fitsFixedStages;
        // FindShader gives a negative index when the current mode has no entry, which is the
        // expected answer for a mode that fits.
        const int32_t index = combiner->FindShader();
        if (fits) {
            EXPECT_EQ(BoundPixelShader(d), nullptr);
            EXPECT_LT(index, 0);
            continue;
        }
        shaded++;
        ASSERT_GE(index, 0);
        EXPECT_NE(combiner->Shaders()[size_t(index)].shader, nullptr);
        EXPECT_EQ(BoundPixelShader(d), combiner->Shaders()[size_t(index)].shader);
    }
    // At least one row must have needed a shader, or the loop would have tested only the fitting
    // side.
    EXPECT_GT(shaded, 0);
}

// Light (200, 100, 0) from (0, 73, 73) over ambient (40, 40, 40); the normals face
// the viewer, so the triangle is (40 + 200 dot, 40 + 100 dot, 40) with dot = 1/sqrt(2).
void PrepareLit() {
    // The plain setup goes first because the lines below replace parts of it with the lit
    // settings.
    PrepareUnlitShade();
    g_rsp.lightingOn = 1;
    g_rdp.geometryMode = kGeomShade | kGeomSmooth | kGeomLighting;
    g_rsp.ambientColor[0] = g_rsp.ambientColor[1] = g_rsp.ambientColor[2] = 40;
    // The colour word is read from the top byte down: 0xC8 is red 200, 0x64 is green 100, and blue
    // is 0.
    StoreLightColor(0, 0xC8640000);
    StoreLightDirection(0, 0, 73, 73, 0);
    g_lightCount = 1;
}

// The three numbers after the position are the normal here, (0, 0, 127), because lighting is on;
// without lighting they are the vertex colour.
const ShaderTestDevice::Vertex kFacingTriangle[3] = {
    {-100, 100, 0, 0, 0, 127, 255}, {100, 100, 0, 0, 0, 127, 255}, {-100, -100, 0, 0, 0, 127, 255}};

// Each corner has its own colour and depth, so errors in interpolation, perspective or fog move or
// tint the pixels instead of cancelling out.
const ShaderTestDevice::Vertex kCornerColours[3] = {{-100, 100, 0, 255, 0, 0, 255},
                                                    {100, 100, 40, 0, 255, 0, 255},
                                                    {-100, -100, 90, 0, 0, 255, 255}};

// One scene for both vertex paths. When drawn is false, the triangle must be culled and leave no
// pixel; rows that leave it out expect a visible triangle.
struct VertexPathCase {
    const char* name;
    void (*prepare)();
    const ShaderTestDevice::Vertex* vertices;
    bool perspective;
    uint32_t inside; // the colour at (kInsideX, kInsideY) when not 0
    bool drawn = true;
};

void PreparePrimitive() {
    PrepareUnlitShade();
    g_rdp.geometryMode = kGeomSmooth; // no shade: the primitive colour
    // Drawn with the red triangle, so any vertex colour that still came through would be seen.
    g_rdp.primitiveColor = 0xFF20C040;
}

void PrepareFog() {
    PrepareUnlitShade();
    g_rdp.geometryMode = kGeomShade | kGeomSmooth | kGeomFog;
    g_rdp.blenderFlag = 1; // the blender keeps the fog on
    g_rdp.fogColor = 0xFF00FF00;
    g_pRender->EnableFog(true);
    ComputeFogRange(500, 1000); // projected depth 0 to 1
}

// The fog bit puts the projected depth in the shade alpha, which the translucent render
// mode (colour x alpha + memory x (1 - alpha)) shows.
void PrepareFogAlphaBlend() {
    PrepareUnlitShade();
    g_rdp.geometryMode = kGeomShade | kGeomSmooth | kGeomFog;
    g_rdp.otherModeLow = 0x00500000;
}

// kCornerColours winds clockwise on the screen: a back face.
void PrepareBackFacesCulled() {
    PrepareUnlitShade();
    // The first argument culls front faces, the second back faces.
    g_pRender->SetFaceCulling(false, true);
}

void PrepareFrontFacesCulled() {
    PrepareUnlitShade();
    g_pRender->SetFaceCulling(true, false);
}

// The lit row's 0xB56E28 follows from dot = 0.7071: 40 + 141.4 is 181 (0xB5), 40 + 70.7 is 110
// (0x6E), and blue stays at the ambient 40 (0x28).
const VertexPathCase kVertexPathCases[] = {
    {"lit", PrepareLit, kFacingTriangle, false, 0xB56E28},
    {"gouraud", PrepareUnlitShade, kCornerColours, false, 0},
    {"gouraud in perspective", PrepareUnlitShade, kCornerColours, true, 0},
    {"primitive colour", PreparePrimitive, kRedTriangle, false, 0x20C040},
    {"fog by depth", PrepareFog, kCornerColours, true, 0},
    {"fog alpha blends by depth", PrepareFogAlphaBlend, kCornerColours, true, 0},
    {"back face culled", PrepareBackFacesCulled, kCornerColours, false, 0, false},
    {"front faces culled, back face kept", PrepareFrontFacesCulled, kCornerColours, false, 0},
};

void DrawCase(ShaderTestDevice& d, const VertexPathCase& c) {
    c.prepare();
    // The draw functions take a reference to an array of exactly three vertices, while the table
    // keeps only a pointer. The cast restores the array type, so each table entry must point at
    // three vertices.
    const ShaderTestDevice::Vertex(&v)[3] =
        *reinterpret_cast<const ShaderTestDevice::Vertex(*)[3]>(c.vertices);
    if (c.perspective) {
        // w = 1 + z / 64: the corners at depth 40 and 90 shrink towards the centre.
        Matrix4 projection = ShaderTestDevice::DefaultProjection();
        // Depth 40 gives w = 1.625 and depth 90 gives w = 2.40625, so an x of 100 lands at about
        // 61.5 and one of -100 at about -41.6.
        projection.m[2][3] = 1.0f / 64;
        d.DrawTriangleWith(v, ShadeMode(), projection);
    } else {
        d.DrawTriangle(v, ShadeMode());
    }
}

// Draws each case twice on one device, first through the vertex shader and then through the fixed
// path, and compares the pictures pixel by pixel.
TEST(VertexShaderPath, TrianglesLandOnThePixelsAndColoursOfTheFixedPath) {
    ShaderTestDevice d(8, true);
    ASSERT_TRUE(d.Ready()) << JoinLines(d.messages);
    ASSERT_NE(g_vertexShader, nullptr);
    ASSERT_NE(g_vertexDeclaration, nullptr);
    ASSERT_EQ(g_runtimeState.vertexShaderUsed, 1);
    EXPECT_EQ(g_vertexTransformRoutine, &CopyRdramVerticesForShader);
    for (const VertexPathCase& c : kVertexPathCases) {
        SCOPED_TRACE(c.name);
        // Nothing in the render batch: a batch not drawn by the shader shows nothing.
        std::memset(g_renderVertices, 0, sizeof g_renderVertices);
        // The flag and the transform routine belong together: the routine is chosen from the flag,
        // so it has to be selected again after each change of the flag.
        g_runtimeState.vertexShaderUsed = 1;
        SelectVertexTransformRoutine();
        DrawCase(d, c);
        const BackBuffer shader = d.Read();
        // Still set after the draw, so the picture did not come from a silent fallback to the
        // other path.
        EXPECT_EQ(g_runtimeState.vertexShaderUsed, 1);

        g_runtimeState.vertexShaderUsed = 0;
        SelectVertexTransformRoutine();
        // The preparation runs again here, so both pictures start from the same state.
        DrawCase(d, c);
        const BackBuffer fixed = d.Read();
        // Back to the shader path, so that the next case does not start on the fixed one.
        g_runtimeState.vertexShaderUsed = 1;
        SelectVertexTransformRoutine();

        ASSERT_EQ(shader.pixels.size(), fixed.pixels.size());
        ASSERT_FALSE(fixed.pixels.empty());
        uint32_t covered = 0, differing = 0;
        for (size_t i = 0; i < fixed.pixels.size(); i++) {
            // Pure blue is the background; any other value counts as covered by the triangle.
            if (fixed.pixels[i] != 0x0000FF) covered++;
            // Rounding may differ between the two paths, so up to 3 levels in a channel are
            // allowed.
            if (ChannelDistance(shader.pixels[i], fixed.pixels[i]) > 3) differing++;
        }
        // Two blank pictures would be equal too, so a drawn case must cover a good part of the
        // screen and a culled one nothing.
        if (c.drawn)
            EXPECT_GT(covered, 10000u);
        else
            EXPECT_EQ(covered, 0u);
        EXPECT_EQ(differing, 0u);
        if (c.inside) {
            EXPECT_TRUE(Near(shader.At(kInsideX, kInsideY), c.inside, 3))
                << std::hex << shader.At(kInsideX, kInsideY);
        }
    }
}

TEST(VertexShaderPath, ShaderThatCannotBeMadeLeavesTheBatchesToTheSoftwarePath) {
    ShaderTestDevice d(8, true);
    ASSERT_TRUE(d.Ready()) << JoinLines(d.messages);
    ASSERT_NE(g_vertexShader, nullptr);
    ASSERT_EQ(g_vertexTransformRoutine, &CopyRdramVerticesForShader);
    // Without a device nothing can be assembled.
    IDirect3DDevice9* device = g_direct3DDevice;
    // Only the global pointer is cleared, and just for this call, so restoring the state tries to
    // make the vertex shader and fails.
    g_direct3DDevice = nullptr;
    d.renderer->RestoreDeviceState();
    g_direct3DDevice = device;
    EXPECT_EQ(g_vertexShader, nullptr);
    EXPECT_EQ(g_vertexDeclaration, nullptr);
    // The failure turns the path off as a whole: no shader, no declaration, flag cleared and
    // another transform routine chosen.
    EXPECT_EQ(g_runtimeState.vertexShaderUsed, 0);
    EXPECT_NE(g_vertexTransformRoutine, &CopyRdramVerticesForShader);
    // The next batch is drawn from render vertices.
    d.renderer->RestoreDeviceState();
    PrepareLit();
    d.DrawTriangle(kFacingTriangle, ShadeMode());
    EXPECT_TRUE(Near(d.Read().At(kInsideX, kInsideY), 0xB56E28, 3));
    // The device was there for the second restore, yet no shader was made: once switched off, the
    // path stays off.
    EXPECT_EQ(g_vertexShader, nullptr);
}

// Draws a lit triangle, resets the device and draws it again, expecting the same picture and
// freshly made shaders.
TEST(VertexShaderPath, DeviceResetWithShadersBoundRecovers) {
    ShaderTestDevice d(8, true);
    ASSERT_TRUE(d.Ready()) << JoinLines(d.messages);
    Direct3DPixelShaderCombiner* combiner = PixelShaderCombiner(d);
    ASSERT_NE(combiner, nullptr);
    ASSERT_NE(g_vertexShader, nullptr);
    PrepareLit();
    d.DrawTriangle(kFacingTriangle, ShadeMode());
    const BackBuffer before = d.Read();
    ASSERT_EQ(combiner->Shaders().size(), 1u);
    ASSERT_NE(BoundPixelShader(d), nullptr);

    ASSERT_TRUE(d.ResetDevice());
    // Released before the reset, the vertex shader made again after it; the pixel shader
    // of the mode comes back with the next draw.
    EXPECT_TRUE(combiner->Shaders().empty());
    EXPECT_EQ(BoundPixelShader(d), nullptr);
    EXPECT_NE(g_vertexShader, nullptr);
    EXPECT_NE(g_vertexDeclaration, nullptr);
    EXPECT_EQ(g_runtimeState.vertexShaderUsed, 1);

    // Clears the render batch, so the second picture cannot come from vertices left over from
    // before the reset.
    std::memset(g_renderVertices, 0, sizeof g_renderVertices);
    d.DrawTriangle(kFacingTriangle, ShadeMode());
    const BackBuffer after = d.Read();
    EXPECT_EQ(combiner->Shaders().size(), 1u);
    EXPECT_NE(BoundPixelShader(d), nullptr);
    ASSERT_EQ(after.pixels.size(), before.pixels.size());
    // Exact equality is asked for, unlike between the two vertex paths, because the same path
    // draws the same scene both times.
    EXPECT_TRUE(after.pixels == before.pixels);
    EXPECT_TRUE(Near(after.At(kInsideX, kInsideY), 0xB56E28, 3))
        << std::hex << after.At(kInsideX, kInsideY);
}

// A tile's texture goes while two tiles are bound to it: they let go of the object and of
// their reference to its API texture, which is then freed, and a new texture binds afresh.
TEST(Direct3DTileTexture, TilesLetGoOfATextureThatGoes) {
    ShaderTestDevice d(1, false);
    ASSERT_TRUE(d.Ready()) << JoinLines(d.messages);
    // Allocated by hand because the test itself decides when the texture goes, while tiles still
    // point to it.
    auto* first = new Direct3DDeviceTexture(8, 8, 0);
    auto* api = static_cast<IUnknown*>(first->GetNativeTexture());
    ASSERT_NE(api, nullptr);
    api->AddRef(); // held by the test, to read the count after the texture goes
    d.renderer->BindTileTexture(0, first, 8, 8, nullptr);
    d.renderer->BindTileTexture(1, first, 8, 8, nullptr);
    ASSERT_EQ(g_tileTextures[1].textureObject, first);
    // Cleared so that the value checked later can only have been set by the deletion.
    g_textureStateChanged = 0;
    delete first;
    for (uint32_t tile : {0u, 1u}) {
        EXPECT_EQ(g_tileTextures[tile].textureObject, nullptr) << tile;
        EXPECT_EQ(g_tileTextures[tile].apiTexture, nullptr) << tile;
    }
    EXPECT_EQ(g_textureStateChanged, 1);
    d.Device()->SetTexture(0, nullptr); // the device's own hold on it
    d.Device()->SetTexture(1, nullptr);
    // Release returns the count that remains. Zero means the test held the last reference, and api
    // must not be used after this.
    EXPECT_EQ(api->Release(), 0u) << "a tile kept its reference";

    // Declared after the device and so destroyed before it, while the renderer it is bound to
    // still exists.
    Direct3DDeviceTexture second(8, 8, 0);
    d.renderer->BindTileTexture(0, &second, 8, 8, nullptr);
    EXPECT_EQ(g_tileTextures[0].textureObject, &second);
    EXPECT_EQ(g_tileTextures[0].apiTexture, second.GetNativeTexture());
}

} // namespace
