// The combine modes of captures, and the pixel-shader combiner over a list of them.
#include <cstdio>
#include <cstring>

#include "backend/direct3d/direct3d_renderer.h"
#include "capture/scene_builder.h"
#include "capture/shading_scenes.h"
#include "combiner/direct3d/direct3d_pixel_shader_combiner.h"
#include "dlist/rdp_state.h"
#include "shader_device.h"

namespace {

// Reads a word in host byte order, or 0 when it does not fit. Testing address against the size
// first keeps the subtraction from wrapping: two bytes before the end leaves 2, which is less than
// 4, so 0.
uint32_t HostWord(const std::vector<uint8_t>& rdram, uint32_t address) {
    if (address > rdram.size() || rdram.size() - address < 4) return 0;
    uint32_t word;
    std::memcpy(&word, rdram.data() + address, 4);
    return word;
}

// Walks one display list from `address`, following calls and branches.
void CollectModes(const std::vector<uint8_t>& rdram, uint32_t address, int depth,
                  std::vector<CombineMode>& out) {
    // Both limits stop a list that loops. A branch back to itself uses up one depth level each
    // time, and a list with no end command runs out of steps or memory.
    for (int steps = 0; steps < 100000 && depth < 10; steps++, address += 8) {
        const uint32_t w0 = HostWord(rdram, address), w1 = HostWord(rdram, address + 4);
        const uint32_t op = w0 >> 24;
        if (op == 0xFC) {
            const CombineMode mode{w0 & 0x00FFFFFF, w1};
            // Compares with every mode found so far, across calls and frames, so out holds each
            // mode once in the order first met.
            bool seen = false;
            for (const CombineMode& m : out)
                seen = seen || (m.mux0 == mode.mux0 && m.mux1 == mode.mux1);
            if (!seen) out.push_back(mode);
        } else if (op == 0xDF || op == 0xB8 || address + 8 > rdram.size()) {
            return;
        } else if (op == 0xDE || op == 0x06) {
            // Only the low 24 bits are used as the address, so 0x80001000 is followed to 0x001000.
            CollectModes(rdram, w1 & 0x00FFFFFF, depth + 1, out);
            if ((w0 >> 16) & 0xFF) return; // a branch does not come back
        }
    }
}

} // namespace

// Strips the opcode byte, giving the same form CollectModes extracts from a list.
CombineMode ModeOf(const CombineCycle& first, const CombineCycle& second) {
    const DisplayCommand c = SetCombineCommand(first, second);
    return {c.first & 0x00FFFFFF, c.second};
}

// A cycle computes (a - b) x c + d, so with the first three zero the result is d, here the shade.
CombineMode ShadeMode() {
    const CombineCycle shade{kCcZeroA, kCcZeroB, kCcZeroC, kCcShade,
                             kAcZero,  kAcZero,  kAcZero,  kAcShade};
    return ModeOf(shade, shade);
}

// The bare 3 in the last alpha slot selects the primitive alpha.
CombineMode PrimMode() {
    const CombineCycle prim{kCcZeroA, kCcZeroB, kCcZeroC, kCcPrim, kAcZero, kAcZero, kAcZero, 3};
    return ModeOf(prim, prim);
}

// The bare 1 and 2 select texel 0 and texel 1.
CombineMode EnvTexelThenPrimMode() {
    const CombineCycle first{kCcEnv, kCcZeroB, 1, kCcZeroD, kAcZero, kAcZero, kAcZero, kAcZero};
    const CombineCycle second{2,       kCcShade, kCcCombined, kCcPrim,
                              kAcZero, kAcZero,  kAcZero,     kAcZero};
    return ModeOf(first, second);
}

std::vector<CombineMode> CombineModesOf(const CaptureFile& capture) {
    std::vector<CombineMode> modes;
    for (const CaptureFrame& frame : capture.frames) {
        if (frame.kind != kCaptureKindDisplayList) continue;
        uint32_t list = 0;
        std::memcpy(&list, frame.dmem + kRspTaskOffset + 48, 4); // the task's data pointer
        CollectModes(frame.rdram, list & 0x00FFFFFF, 0, modes);
    }
    return modes;
}

// Makes its own device, so the caller must not hold another. A missing device or combiner is
// returned as a failure text too, so an empty result means that every mode was tried.
std::vector<std::string> ModesWithoutPixelShader(const std::vector<CombineMode>& modes) {
    std::vector<std::string> failures;
    ShaderTestDevice device(8, false);
    if (!device.Ready()) return {"no Direct3D device"};
    auto* combiner = dynamic_cast<Direct3DPixelShaderCombiner*>(device.renderer->colorCombiner);
    if (combiner == nullptr) return {"DirectXCombiner 8 made no pixel-shader combiner"};
    // Must follow the device's construction and precede the loop, so that all modes are built for
    // the same cycle type.
    g_rdp.otherModeHigh = 0; // one cycle
    for (const CombineMode& mode : modes) {
        device.renderer->SetCombinerMux(mode.mux0, mode.mux1);
        combiner->ApplyMuxCombiner();
        const int32_t index = combiner->FindShader();
        // FindShader looks up the mode just applied. A negative index or an entry with a null
        // shader both count as failure.
        if (index >= 0 && combiner->Shaders()[size_t(index)].shader != nullptr) continue;
        char text[kPixelShaderTextSize];
        // Rebuilds the shader's source from the decoded mode, so the failure shows the text that
        // gave no shader.
        BuildPixelShaderText(*combiner->mux, text, sizeof text);
        char name[64];
        std::snprintf(name, sizeof name, "mode %06X %08X:\n", mode.mux0, mode.mux1);
        failures.push_back(name + std::string(text));
    }
    return failures;
}
