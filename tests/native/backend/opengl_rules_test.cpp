// OpenGL back-end decisions that need no OpenGL.
#include <gtest/gtest.h>

#include <cstring>

#include "backend/opengl_rules.h"

namespace {

// Checks choices of the OpenGL back end that are plain functions of their arguments: extension
// search, colour depth, description text, clear colour, blend factors, surface sizes and scissor
// boxes. Several tests walk a table of inputs and expected results and print the failing input.
// The scissor tests start from one shared set of inputs and change only the fields that their case
// is about. Odd input such as null text, size 0, numbers past a table's end and inverted
// rectangles is covered beside the normal cases.
struct ExtensionCase {
    // May be null, as in the last case: the search must then answer false, and the failure message
    // prints a placeholder instead of streaming a null pointer.
    const char* text;
    const char* name;
    bool found;
};

// A name is also found inside a longer one: GL_EXT_texture_lod counts as present when only
// GL_EXT_texture_lod_bias is listed.
TEST(OpenGLExtensionSearch, IsAPlainSubstringSearch) {
    const ExtensionCase cases[] = {
        {"GL_ARB_multitexture GL_EXT_texture_lod_bias", "GL_EXT_texture_lod", true},
        {"GL_NV_register_combiners2", "GL_NV_register_combiners", true},
        {"GL_ARB_texture_mirrored_repeat", "ARB_texture_mirrored_repeat", true},
        {"GL_ARB_texture_mirrored_repeat", "GL_IBM_texture_mirrored_repeat", false},
        {"GL_ARB_multitexture", "GL_EXT_texture_env_combine", false},
        {"", "GL_ARB_multitexture", false},
        {nullptr, "GL_ARB_multitexture", false},
    };
    for (const ExtensionCase& c : cases)
        EXPECT_EQ(ContainsExtensionName(c.text, c.name), c.found)
            << (c.text ? c.text : "(null)") << " / " << c.name;
}

// Checks four positions, the first and the last among them. A name inserted in the middle shifts
// the later ones and fails here.
TEST(OpenGLExtensionSearch, DetectionLoadsFifteenNamesInOrder) {
    EXPECT_STREQ(kOpenGLDetectedExtensionNames[0], "GL_ARB_multitexture");
    EXPECT_STREQ(kOpenGLDetectedExtensionNames[8], "GL_NV_register_combiners");
    EXPECT_STREQ(kOpenGLDetectedExtensionNames[9], "GL_IBM_texture_mirrored_repeat");
    EXPECT_STREQ(kOpenGLDetectedExtensionNames[14], "GL_EXT_copy_texture");
}

TEST(OpenGLPixelFormat, ColorQualityOneAsksForSixteenBits) {
    EXPECT_EQ(OpenGLColorBits(1), 16u);
    EXPECT_EQ(OpenGLColorBits(0), 32u);
    EXPECT_EQ(OpenGLColorBits(2), 32u);
}

TEST(OpenGLDescription, LongStringsAreCutToTheField) {
    char text[92];
    // Filled with a non-zero byte, so that the terminator has to come from the formatter and not
    // from a buffer that was already zero.
    std::memset(text, 'x', sizeof text);
    std::string longRenderer(200, 'r');
    // The full text would be 7 + 200 + 6 = 213 characters; 91 of them fit before the terminator.
    FormatOpenGLDescription(text, sizeof text, "Mesa", longRenderer.c_str(), "4.5");
    EXPECT_EQ(std::strlen(text), 91u);
    EXPECT_EQ(std::string(text, 7), "Mesa - ");
    FormatOpenGLDescription(text, sizeof text, "V", "R", "1.4");
    EXPECT_STREQ(text, "V - R : 1.4");
}

TEST(OpenGLClear, ColourWordSplitsIntoRgbaFloats) {
    // The word is laid out as ARGB: alpha 0x80, red 0xFF, green 0x40, blue 0, each divided by 255.
    OpenGLClearColor c = SplitOpenGLClearColor(0x80FF4000);
    EXPECT_FLOAT_EQ(c.red, 1.0f);
    EXPECT_FLOAT_EQ(c.green, 64 / 255.0f);
    EXPECT_FLOAT_EQ(c.blue, 0.0f);
    EXPECT_FLOAT_EQ(c.alpha, 128 / 255.0f);
}

TEST(OpenGLBlendFactors, D3DNumbersMapThroughTheTable) {
    // The index is the D3D blend number. These start at 1, so entry 0 is only the fallback.
    const uint32_t expected[14] = {kGlSrcAlpha,
                                   kGlZero,
                                   kGlOne,
                                   kGlSrcColor,
                                   kGlOneMinusSrcColor,
                                   kGlSrcAlpha,
                                   kGlOneMinusSrcAlpha,
                                   kGlDstAlpha,
                                   kGlOneMinusDstAlpha,
                                   kGlDstColor,
                                   kGlOneMinusDstColor,
                                   kGlSrcAlphaSaturate,
                                   kGlSrcAlpha,
                                   kGlOneMinusSrcAlpha};
    for (uint32_t i = 0; i < 14; i++)
        EXPECT_EQ(MapBlendFactorToOpenGL(i), expected[i]) << i;
    // The table is bounded: other numbers read as entry 0.
    EXPECT_EQ(MapBlendFactorToOpenGL(14), kGlSrcAlpha);
    EXPECT_EQ(MapBlendFactorToOpenGL(0xFFFFFFFF), kGlSrcAlpha);
}

TEST(OpenGLBlendFactors, PairsAndTheBothFactors) {
    OpenGLBlendFactors f = MapBlendFactorsToOpenGL(5, 6);
    EXPECT_EQ(f.source, kGlSrcAlpha);
    EXPECT_EQ(f.destination, kGlOneMinusSrcAlpha);
    // Factors 12 and 13 as the source set both sides and override the destination passed in: 1
    // alone would map to zero, but one minus source alpha is expected.
    f = MapBlendFactorsToOpenGL(12, 1);
    EXPECT_EQ(f.source, kGlSrcAlpha);
    EXPECT_EQ(f.destination, kGlOneMinusSrcAlpha);
    f = MapBlendFactorsToOpenGL(13, 2);
    EXPECT_EQ(f.source, kGlOneMinusSrcAlpha);
    EXPECT_EQ(f.destination, kGlSrcAlpha);
    f = MapBlendFactorsToOpenGL(7, 10);
    EXPECT_EQ(f.source, kGlDstAlpha);
    EXPECT_EQ(f.destination, kGlOneMinusDstColor);
}

// Rounds up to a power of two and leaves exact powers alone: 8 stays 8, 9 becomes 16, and 0
// becomes 1 so that no surface is empty.
TEST(OpenGLTextureSurface, PowersOfTwoFromOne) {
    const uint32_t in[] = {0, 1, 2, 3, 5, 8, 9, 640, 1024};
    const uint32_t out[] = {1, 1, 2, 4, 8, 8, 16, 1024, 1024};
    for (size_t i = 0; i < sizeof in / sizeof in[0]; i++)
        EXPECT_EQ(OpenGLSurfaceSize(in[i]), out[i]) << in[i];
}

OpenGLScissorInputs BaseScissor() {
    OpenGLScissorInputs in{};
    in.scaleX = 2.0f;
    in.scaleY = 2.0f;
    in.renderAreaBottomOffset = 20;
    in.n64HeightPixels = 240;
    in.colorImageWidth = 320;
    in.viWidth = 320;
    in.left = 10;
    in.top = 20;
    in.right = 310;
    in.bottom = 220;
    return in;
}

// x is 10 * 2 and the size is (310 - 10) * 2 by (220 - 20) * 2. OpenGL measures y from the
// window's bottom, so the N64 bottom edge gives it: 20 * 2 + 20 = 60.
TEST(OpenGLScissor, RdpScissorCountsFromTheBottom) {
    OpenGLScissorBox b = RdpScissorBox(BaseScissor());
    EXPECT_EQ(b.x, 20);
    EXPECT_EQ(b.y, (240 - 220) * 2 + 20);
    EXPECT_EQ(b.width, 600);
    EXPECT_EQ(b.height, 400);
}

// glScissor rejects negative sizes, so (100 - 200) * 2 has to become 0. The origin is still scaled
// as usual, 200 * 2.
TEST(OpenGLScissor, NegativeSizesClampAtZero) {
    OpenGLScissorInputs in = BaseScissor();
    in.left = 200;
    in.right = 100;
    in.top = 150;
    in.bottom = 50;
    OpenGLScissorBox b = RdpScissorBox(in);
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.height, 0);
    EXPECT_EQ(b.x, 400);
}

TEST(OpenGLScissor, WideImageCase) {
    OpenGLScissorInputs in = BaseScissor();
    EXPECT_FALSE(IsWideImageScissor(in));
    // With the hack on, an image of 512 pixels drawn to its full width while the VI shows 320
    // makes the wide case.
    in.enableHacks = 1;
    in.colorImageWidth = 512;
    in.right = 512;
    in.viWidth = 320;
    in.bottom = 200;
    ASSERT_TRUE(IsWideImageScissor(in));
    OpenGLScissorBox b = WideImageScissor(in);
    // h' = 512 * 200 / 320 = 320 rows, times sy 2.
    EXPECT_EQ(b.height, 640);
    EXPECT_EQ(b.y, 640 + 20);
    // The VI width of 320 times 2, not the image's 512.
    EXPECT_EQ(b.width, 640);
    EXPECT_EQ(b.x, 0);
    // An image as wide as the VI is not a wide one, even with the hack on.
    in.viWidth = 512;
    EXPECT_FALSE(IsWideImageScissor(in));
    // A VI width of 0 divides nothing.
    in.viWidth = 0;
    ASSERT_TRUE(IsWideImageScissor(in));
    EXPECT_EQ(WideImageScissor(in).height, 0);
}

} // namespace
