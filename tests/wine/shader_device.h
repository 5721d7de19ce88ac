// A Direct3D renderer made by the factory on a real window (wined3d under Xvfb), for the
// pixel-shader combiners and the vertex-shader path; and the combine modes of captures.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "render/render_math.h"

class Direct3DGraphicsContext;
struct CombineCycle;
class Direct3DRenderer;
struct IDirect3DDevice9;

struct CombineMode {
    uint32_t mux0; // the set-combine command's first word, opcode removed
    uint32_t mux1;
};

// The set-combine commands every frame's display list reaches (F3DEX and F3DEX2 lists).
std::vector<CombineMode> CombineModesOf(const CaptureFile& capture);

// A 640 x 480 picture of the back buffer, 0x00RRGGBB per pixel.
struct BackBuffer {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

class ShaderTestDevice {
  public:
    // `combiner`: the DirectXCombiner option; `vertexShader`: the path wanted.
    ShaderTestDevice(uint32_t combiner, bool vertexShader);
    ~ShaderTestDevice();
    ShaderTestDevice(const ShaderTestDevice&) = delete;
    ShaderTestDevice& operator=(const ShaderTestDevice&) = delete;

    bool Ready() const { return renderer != nullptr; }

    // One triangle of three N64 vertices through the loader in g_vertexTransformRoutine,
    // with the combine mode and the geometry state as set, onto a blue cleared target.
    struct Vertex {
        int16_t x, y, z;
        uint8_t r, g, b, a; // colour, or the normal under lighting
    };
    void DrawTriangle(const Vertex (&v)[3], CombineMode mode);
    // The same with another projection (the default maps N64 x -160..160, y -120..120
    // and z -128..128 onto the 320 x 240 viewport, w 1).
    void DrawTriangleWith(const Vertex (&v)[3], CombineMode mode, const Matrix4& projection);
    static Matrix4 DefaultProjection();
    BackBuffer Read();
    IDirect3DDevice9* Device() const;
    // A reset of the device as after a lost device; false when it failed.
    bool ResetDevice();

    std::vector<std::string> messages;
    HWND window = nullptr;
    HWND status = nullptr;
    Direct3DGraphicsContext* context = nullptr;
    Direct3DRenderer* renderer = nullptr;

  private:
    std::vector<uint32_t> rdram_;
};

// The set-combine words of two cycles; colour and alpha SHADE, and PRIM, in both cycles.
CombineMode ModeOf(const CombineCycle& first, const CombineCycle& second);
CombineMode ShadeMode();
CombineMode PrimMode();
// Env x texel 0, then (texel 1 - shade) x combined + prim; the alpha is ZERO. The two
// units take it; the stage chain takes PRIM as the texture factor and ENV as the specular
// colour.
CombineMode EnvTexelThenPrimMode();

// A red triangle, and a window pixel inside its upper-left part: N64 (64, 48) at scale 2.
extern const ShaderTestDevice::Vertex kRedTriangle[3];
constexpr uint32_t kInsideX = 128, kInsideY = 96;

// Shade on, smooth, unlit and unfogged, one cycle, no faces culled.
void PrepareUnlitShade();

// Every mode through the pixel-shader combiner (DirectXCombiner 8): those that got no
// shader, one text each. Empty when all of them were made.
std::vector<std::string> ModesWithoutPixelShader(const std::vector<CombineMode>& modes);

inline std::string JoinLines(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& t : texts)
        all += t + "\n";
    return all;
}
