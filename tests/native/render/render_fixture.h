// A renderer over a fake host, with the global state reset for each test.
#pragma once

#include <gtest/gtest.h>

#include "dlist/tiles.h"
#include "plugin_fixture.h"
#include "render/lighting.h"
#include "render/vertex_buffer.h"

// Extends the plugin fixture. The globals outlive a test, so what a test changes beyond these
// lines it must set again itself.
class RenderTest : public PluginTest {
  protected:
    void SetUp() override {
        PluginTest::SetUp();
        g_displayState.n64Width = 320;
        g_displayState.n64Height = 240;
        g_apiFamily = 9;
        g_doubleScaledCoordsSeen = 0;
        render_->ResetMatrixStacks();
        // Emptied last, so a test starts with an empty list whatever the steps above left in it.
        render_->ops.clear();
    }

    // Writes an N64 vertex (big-endian fields) at `address`.
    void PutVertex(uint32_t address, int16_t x, int16_t y, int16_t z, int16_t s = 0, int16_t t = 0,
                   uint8_t r = 0, uint8_t g = 0, uint8_t b = 0, uint8_t a = 255) {
        // The casts keep the two's complement bits: -32 is stored as 0xFFE0.
        WriteRdramHalf(address + 0, uint16_t(x));
        WriteRdramHalf(address + 2, uint16_t(y));
        WriteRdramHalf(address + 4, uint16_t(z));
        WriteRdramHalf(address + 6, 0);
        WriteRdramHalf(address + 8, uint16_t(s));
        WriteRdramHalf(address + 10, uint16_t(t));
        WriteRdramByte(address + 12, r);
        WriteRdramByte(address + 13, g);
        WriteRdramByte(address + 14, b);
        WriteRdramByte(address + 15, a);
    }
};

// Row-vector form, offsets in the fourth row: Translation(10, 20, 30) takes the point (1, 2, 3)
// with w 1 to (11, 22, 33).
inline Matrix4 Translation(float x, float y, float z) {
    Matrix4 m = IdentityMatrix();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}
