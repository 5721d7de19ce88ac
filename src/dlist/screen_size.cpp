/*
 * Works out the size of the N64 picture and derives the scale from it to the render size.
 * DetectN64ScreenSize takes the first source that applies: the game's fixed size, the colour image
 * width with a ratio, or the VI registers corrected by the aspect ratio and the scissor. The
 * result goes into g_displayState, whose renderWidth and renderHeight must already be set, because
 * the closing SetScreenScale call divides them by the detected size.
 */
#include "dlist/screen_size.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "dlist/rdp_images.h"
#include "dlist/rdp_state.h"
#include "shell/host_records.h"
#include "shell/options.h"

namespace {

constexpr float kMaxScreenSize = 4096.0f;

uint32_t ReadRegister(const uint32_t* reg) {
    return reg ? *reg : 0;
}

// end - begin of a register's low (end) and high (begin) halves; an end below its start gives 0.
uint32_t HalfDifference(uint32_t reg) {
    uint32_t end = reg & 0xFFFF, begin = reg >> 16;
    return end >= begin ? end - begin : 0;
}

float Bounded(float value, float low) {
    if (!(value >= low)) return low; // also catches NaN
    return value > kMaxScreenSize ? kMaxScreenSize : value;
}

// Truncates to a multiple of 4 after bounding, so 239.77 gives 236 and NaN gives 0.
uint16_t RoundDownTo4(float value) {
    return uint16_t(int32_t(Bounded(value, 0.0f) / 4) * 4);
}

} // namespace

void SetScreenScale(float x, float y) {
    g_displayState.scaleX = x;
    g_displayState.scaleY = y;
}

void DetectN64ScreenSize() {
    DisplayState& d = g_displayState;
    const CurrentGameOptions& game = g_currentGameOptions;
    float w = 0, h = 0;
    uint16_t wp = 0, hp = 0;
    uint32_t ciWidth = g_colorImage.width & 0x3FF;

    if (game.VIWidth > 0 && game.VIHeight > 0) {
        wp = uint16_t(game.VIWidth > 4096 ? 4096 : game.VIWidth);
        hp = uint16_t(game.VIHeight > 4096 ? 4096 : game.VIHeight);
        w = wp;
        h = hp;
    } else if (game.UseCIWidthAndRatio != 0 && ciWidth != 0) {
        wp = uint16_t(ciWidth);
        // Dividing first keeps whole steps: mode 1 turns 320 into 240, other non-zero modes turn
        // 352 into 288.
        hp = uint16_t(game.UseCIWidthAndRatio == 1 ? (ciWidth / 4) * 3 : (ciWidth / 11) * 9);
        w = wp;
        h = hp;
    } else {
        const float a = g_runtimeState.aspectRatio;
        uint32_t viWidth = ReadRegister(g_hostInfo.viWidth);
        uint32_t xScaleReg = ReadRegister(g_hostInfo.viXScale);
        float xScale = float(xScaleReg & 0xFFF) / 1024.0f;
        // For example, start 108 and end 748 differ by 640, and a scale register of 0x200 (0.5)
        // makes that 320.
        w = float(HalfDifference(ReadRegister(g_hostInfo.viHStart))) * xScale;
        if (std::fabs(w - float(viWidth)) < 8) w = float(viWidth);

        uint32_t yRaw = ReadRegister(g_hostInfo.viYScale) & 0xFFF;
        // 0x3FF is taken as exactly 1.0; otherwise 240 lines would become 239.77 and round down to
        // 236.
        if (yRaw == 0x3FF) yRaw = 0x400;
        float yScale = float(yRaw) / 1024.0f;
        // The vertical register counts half-lines, hence the shift by one.
        h = float(HalfDifference(ReadRegister(g_hostInfo.viVStart)) >> 1) * yScale;

        if (yScale == 0) {
            h = w * a;
        } else {
            if (viWidth > 0x300) h *= 2;
            if (w * a > h && (xScaleReg & 0xFF) != 0 && int32_t(w * a - h) < 8) h = w * a;
            if (h < 100 || w < 100) {
                w = float(viWidth);
                h = w * a;
            }
        }

        wp = RoundDownTo4(w);
        hp = RoundDownTo4(h);
        w = wp;
        h = hp;

        // k is the height the aspect ratio predicts and l the 3:4 height, both multiples of 4. A
        // height within 8 of one snaps to it, k first: width 320 at ratio 0.75 turns 236 into 240.
        uint16_t k = uint16_t(int32_t(wp * a)) & ~3;
        uint16_t l = uint16_t((wp * 3) / 4) & ~3;
        bool neitherKL = hp != k && hp != l;
        if (neitherKL) {
            if (std::abs(int(hp) - int(k)) <= 8)
                hp = k;
            else if (std::abs(int(hp) - int(l)) <= 8)
                hp = l;
            h = hp;
        }

        const RdpScissor& s = g_rdpScissor;
        // The scissor refines the height only if it starts at the origin and its right edge
        // matches the width, either exactly or as the last column.
        if (s.left == 0 && s.top == 0 && s.right != 0) {
            neitherKL = hp != k && hp != l;
            bool notNtscRatio = a != 0.75f;
            if ((xScaleReg & 0xFF) != 0 && s.right == int32_t(wp)) {
                hp = uint16_t(s.bottom);
                h = hp;
            } else if (s.right == int32_t(wp) - 1 && s.bottom != 0) {
                if (neitherKL && notNtscRatio && k / 2 < h) {
                    hp = uint16_t(s.top + s.bottom + 1);
                    h = hp;
                }
            } else if (s.right == int32_t(wp) && s.bottom != 0 && notNtscRatio && neitherKL &&
                       k / 2 < h) {
                hp = uint16_t(s.top + s.bottom + 1);
                h = hp;
            }
        }
    }

    // Never 0 and never beyond the largest size: the scale divides by these.
    w = Bounded(w, 1.0f);
    h = Bounded(h, 1.0f);
    d.n64Width = w;
    d.n64Height = h;
    d.n64WidthPixels = uint16_t(w);
    d.n64HeightPixels = uint16_t(h);
    SetScreenScale(float(d.renderWidth) / w, float(d.renderHeight) / h);
}
