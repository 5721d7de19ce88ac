// The constant registers of the vertex-shader path.
#include "backend/vertex_shader_path.h"

#include "backend/device_state_cache.h"
#include "dlist/rdp_state.h"
#include "dlist/tiles.h"
#include "render/lighting.h"
#include "render/render.h"
#include "render/rsp_state.h"
#include "shell/options.h"

// Setters write here first and Send copies ranges from here to the sink, so a changed register
// reaches the device only once a Send covers it.
float g_vertexShaderConstants[kVertexShaderConstantCount][4];

namespace {

VertexShaderConstantSink* g_constantSink = nullptr;
float g_texCoordFactors[2] = {1.0f, 1.0f};

void Store(uint32_t reg, float x, float y, float z, float w) {
    float* c = g_vertexShaderConstants[reg];
    c[0] = x;
    c[1] = y;
    c[2] = z;
    c[3] = w;
}

void StoreAll(uint32_t reg, float v) {
    Store(reg, v, v, v, v);
}

// Sends registers first .. first + count - 1 as they are stored.
void Send(uint32_t first, uint32_t count) {
    // The sink reads count rows of four floats in one run, so first + count must not exceed
    // kVertexShaderConstantCount.
    if (g_constantSink)
        g_constantSink->SetVertexShaderConstantF(first, g_vertexShaderConstants[first], count);
}

float Flag(bool on) {
    return on ? 1.0f : 0.0f;
}

void StoreColorBytes(uint32_t reg, uint32_t argb) {
    // Reorders ARGB bytes to red, green, blue, alpha: 0x80FF4000 becomes about 1.0, 0.25, 0.0,
    // 0.5.
    Store(reg, float((argb >> 16) & 0xFF) / 255, float((argb >> 8) & 0xFF) / 255,
          float(argb & 0xFF) / 255, float(argb >> 24) / 255);
}

// Ambient in c20; the first seven lights' colours from c21 and directions from c30, so
// that the shader pairs c(20 + k) with c(29 + k). Lights past the count are dark.
void StoreLights() {
    Store(kVsAmbientColor, g_rsp.ambientColor[0] / 255, g_rsp.ambientColor[1] / 255,
          g_rsp.ambientColor[2] / 255, 0.0f);
    const uint32_t lit = g_lightCount < kVsLightCount ? g_lightCount : kVsLightCount;
    for (uint32_t j = 0; j < kVsLightCount; j++) {
        if (j < lit) {
            const LightRecord& l = g_lights[j];
            Store(kVsFirstLightColor + j, l.color[0] / 255, l.color[1] / 255, l.color[2] / 255,
                  l.color[3] / 255);
            Store(kVsFirstLightDirection + j, l.direction[0], l.direction[1], l.direction[2],
                  l.pointValue);
        } else {
            // Unused slots are cleared on each draw; otherwise lights from an earlier draw with a
            // higher count would still be summed.
            StoreAll(kVsFirstLightColor + j, 0.0f);
            StoreAll(kVsFirstLightDirection + j, 0.0f);
        }
    }
}

// Scale and offset of texture `index` (0 or 1) into c50 + index and c52 + index.
void StoreTexture(uint32_t index, bool used, float fu, float fv) {
    // An unused texture keeps these zeros, so both its scale and its offset are stored as 0.
    float su = 0, sv = 0, ou = 0, ov = 0;
    if (used && g_rsp.lightingOn && g_rsp.texGenOn) {
        // The mask wraps the second texture round: with current tile 7, index 1 reads tile 0.
        const uint32_t tile = (g_rsp.currentTile + index) & 7;
        const TileDescriptor& d = g_tiles[tile];
        const TileTextureInfo& info = g_tileTextures[tile];
        // A texture of no size keeps coordinates unscaled rather than infinite.
        const float width = info.scaleU != 0 ? info.scaleU : 1.0f;
        const float height = info.scaleV != 0 ? info.scaleV : 1.0f;
        // Generated coordinates get a scale but no offset. A texture scale of 1/512 with width 32
        // and shift scale 1 gives 64 / 32 = 2.
        su = 32768 * g_rsp.textureScaleS / width * d.shiftScaleS;
        sv = 32768 * g_rsp.textureScaleT / height * d.shiftScaleT;
    } else if (used) {
        su = g_rsp.tileScaleU[index];
        sv = g_rsp.tileScaleV[index];
        ou = -g_rsp.tileOffsetU[index];
        ov = -g_rsp.tileOffsetV[index];
    }
    // The factors fu and fv multiply the scale alone; the offsets go out unchanged.
    Store(kVsTexScale0 + index, su * fu, sv * fv, 0, 0);
    Store(kVsTexOffset0 + index, ou, ov, 0, 0);
}

} // namespace

// Attaching sends nothing by itself: values stored earlier reach the new sink only when a setter
// sends them again.
void AttachVertexShaderConstantSink(VertexShaderConstantSink* sink) {
    g_constantSink = sink;
}

// Clears the matrices, lights and per-draw registers too, so those must be set again afterwards.
// It also puts 1 into c5, which SetShaderViewportConstants replaces with the viewport scale.
void SetVertexShaderFixedConstants() {
    for (uint32_t reg = 0; reg < kVertexShaderConstantCount; reg++) {
        StoreAll(reg, 0.0f);
        Send(reg, 1);
    }
    const float fixed[6] = {0.0f, 1.0f, 0.5f, 0.1f, 0.9f, 1.0f};
    for (uint32_t reg = 0; reg < 6; reg++)
        StoreAll(reg, fixed[reg]);
    Send(0, 6);
}

void UploadVertexShaderMatrixConstants() {
    // Has to run before the copy, or the rows could come from an outdated combined matrix.
    RefreshCombinedMatrix();
    for (uint32_t row = 0; row < 4; row++) {
        const float* c = g_combinedTransposed.m[row];
        const float* m = g_modelViewTransposed.m[row];
        Store(kVsCombinedMatrix + row, c[0], c[1], c[2], c[3]);
        Store(kVsModelViewMatrix + row, m[0], m[1], m[2], m[3]);
    }
    // The two matrices sit side by side, c10 to c13 and c14 to c17, so one send of eight registers
    // covers both.
    Send(kVsCombinedMatrix, 8);
}

void SetShaderDrawConstants(float fu, float fv) {
    g_texCoordFactors[0] = fu;
    g_texCoordFactors[1] = fv;
    const uint32_t low = g_rdp.otherModeLow;
    StoreAll(kVsFogOn, Flag(g_rsp.fogOn));
    // Lit geometry keeps the lit colour; the vertex or primitive colour serves unlit geometry.
    StoreAll(kVsUnlit, Flag(!g_rsp.lightingOn));
    // This bit wins over the low mode bits tested below. Without it, a low word of 0x08 forces
    // alpha to 1, while 0x00 and 0x88 leave it unforced and keep the old value in c47.
    if (g_rdp.otherModeHigh & 0x100) {
        StoreAll(kVsForceAlpha, 1.0f);
        StoreAll(kVsForcedAlpha, float(g_rdp.keyAverage & 0xFF) / 255);
    } else if ((low & 0x8) == 0 || (low & 0x80) != 0) {
        StoreAll(kVsForceAlpha, 0.0f);
    } else {
        StoreAll(kVsForceAlpha, 1.0f);
        StoreAll(kVsForcedAlpha, 1.0f);
    }
    StoreAll(kVsFogAlpha, Flag(g_rdp.geometryMode & kGeometryFog));
    StoreAll(kVsDepthHack, Flag(g_currentGameOptions.ZHack != 0));
    StoreAll(kVsUsePrimitiveColor,
             Flag(!((g_rdp.geometryMode & kGeometryShade) || g_rsp.microcodeType > 4)));
    StoreColorBytes(kVsPrimitiveColor, g_rdp.primitiveColor);
    StoreAll(kVsPrimitiveDepth,
             Flag((g_currentGameOptions.PrimaryDepthHack || g_gameHackId == 12) && (low & 0x4)));
    // Scale times v plus offset equals 1 - (v - g_fogMin) * g_fogFactor / 255. With a minimum of
    // 900 and a factor of 2.55, the result is 1 at 900 and 0 at 1000.
    StoreAll(kVsFogScale, -g_fogFactor / 255);
    StoreAll(kVsFogOffset, g_fogMin * g_fogFactor / 255 + 1);
    StoreLights();
    // With no texture in use, and a microcode type other than 6, the texture registers keep their
    // last values, which are still sent below.
    const bool any = g_pRender && g_pRender->IsAnyTextureUsed();
    if (any || g_rsp.microcodeType == 6) {
        StoreTexture(0, true, fu, fv);
        StoreTexture(1, g_pRender && g_pRender->IsTexture1Used(), fu, fv);
    }
    Send(kVsAmbientColor, 8);
    Send(kVsFirstLightDirection, kVsLightCount);
    // Sends c40 to c53, 14 registers in one run. That includes c41, which is not set here and goes
    // out with its last viewport offset.
    Send(kVsPrimitiveDepth, kVsTexOffset1 - kVsPrimitiveDepth + 1);
    Send(kVsFogScale, 2);
}

void SetShaderViewportConstants(const DeviceViewport& viewport) {
    // A viewport of zero size counts as 1 to avoid dividing by zero.
    const float width = float(viewport.Width ? viewport.Width : 1);
    const float height = float(viewport.Height ? viewport.Height : 1);
    const float x = float(viewport.X), y = float(viewport.Y);
    // Y is negated because window rows grow downwards while clip y grows upwards. For a device
    // viewport 640 wide at X 0, a scale and offset of 320 give an x scale of 1 and an x offset of
    // 0.
    Store(kVsPositionScale, 2 * g_rsp.viewportScaleX / width, -2 * g_rsp.viewportScaleY / height,
          1.0f, 1.0f);
    Store(kVsPositionOffset, 2 * (g_rsp.viewportOffsetX - x) / width - 1,
          1 - 2 * (g_rsp.viewportOffsetY - y) / height, 0.0f, 0.0f);
    Send(kVsPositionScale, 1);
    Send(kVsPositionOffset, 1);
}

void ShaderTexCoordFactors(float& fu, float& fv) {
    fu = g_texCoordFactors[0];
    fv = g_texCoordFactors[1];
}

// Changes only the kept factors; the scales already stored in c50 and c51 stay multiplied by the
// old ones.
void ResetShaderTexCoordFactors() {
    g_texCoordFactors[0] = g_texCoordFactors[1] = 1.0f;
}
