// What each image asks of the texture cache.
#include <gtest/gtest.h>

#include <functional>

#include "backend/render_texture_records.h"
#include "dlist/tmem.h"
#include "image_records.h"
#include "plugin_fixture.h"
#include "render/image_requests.h"

namespace {

// RDRAM is taken as 4 MB here. The bound cases below derive their addresses from this end, so an
// image or palette can be placed exactly against it or one step past it.
constexpr uint32_t kRdram = 0x400000;

// The fields a request sets; palette as an entry offset into the palette copy, -1 for
// a pointer elsewhere, -2 for none.
struct Want {
    // The width and height are checked twice, once as the image extent and once as convertWidth
    // and convertHeight, so a case cannot ask for a conversion size of its own.
    uint32_t format, size, address, width, height;
    int32_t left, top, pitch;
    // Left at 0, this still demands a palette pointer: the start of g_tlutCopy. With -1 the table
    // checks nothing about the pointer, and with -2 it must be null.
    int32_t paletteEntry = 0;
    uint32_t paletteNumber = 0;
    uint32_t clamp = 0;
};

// One row of the table. make adjusts a fresh context, builds the record and calls the request
// function; made is the result it must return. For a refused request want stays empty and is not
// looked at.
struct RequestCase {
    const char* name;
    std::function<bool(ImageRequestContext&, TextureSourceDesc&)> make;
    bool made;
    Want want;
};

// Starts from the plugin's current state and then fixes the values the cases rely on. The colour
// image is 320 texels of 16 bits, so its pitch is 320 x 2 = 640 bytes. Cases change their own
// copy, so no case affects another.
ImageRequestContext Context() {
    ImageRequestContext c = CurrentImageRequestContext();
    c.colorImage = {0, 2, 320, 0x200000, 640};
    c.n64Width = 320;
    c.n64Height = 240;
    return c;
}

// The stride equals the width in texels, so the expected pitch follows from the texel size: 64
// texels of 16 bits give 128 bytes, 16 texels of 4 bits give 8. The image and palette addresses
// lie well inside RDRAM unless a case moves them.
Sprite2DRecord Sprite(uint32_t format, uint32_t size, int16_t width, int16_t height) {
    Sprite2DRecord s{};
    s.imageAddress = 0x120000;
    s.paletteAddress = 0x130000;
    s.stride = width;
    s.width = width;
    s.height = height;
    s.format = uint8_t(format);
    s.size = uint8_t(size);
    return s;
}

// Describes a 16-bit surface with a pitch of two bytes a texel. The extent is stored both in the
// image and in imageWidth and imageHeight.
RenderTextureRecord RenderTexture(uint32_t address, uint32_t width, uint32_t height) {
    RenderTextureRecord r{};
    r.image = {0, 2, width, address, width * 2};
    r.imageWidth = width;
    r.imageHeight = height;
    return r;
}

const RequestCase kCases[] = {
    // VI width 320 with the origin one line into the image at 0x100000.
    {"ViOriginImage",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         c.viWidth = 320;
         // 0x280 is 640, one line of 320 texels at two bytes. Taking that line off the origin
         // gives the expected address 0x100000.
         c.viOrigin = 0x100280;
         return MakeRdramFrameBufferRequest(c, true, 0, 0, 0, 0, d);
     },
     true,
     {0, 2, 0x100000, 320, 240, 0, 0, 640}},
    // An origin not above two VI lines falls back on the colour image: 3/4 as high as wide.
    {"LowViOriginTakesTheColorImage",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         c.viWidth = 320;
         // Two VI lines are 2 x 640 = 1280 bytes, so 640 is too low to be used. The colour image
         // at 0x200000 takes over, with a height of 320 x 3 / 4 = 240.
         c.viOrigin = 640;
         return MakeRdramFrameBufferRequest(c, true, 0, 0, 0, 0, d);
     },
     true,
     {0, 2, 0x200000, 320, 240, 0, 0, 640}},
    {"ColorImageBlock",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         // The block is given as left, top, width and height. The request keeps the address and
         // pitch of the whole image and carries the block's corner separately in left and top;
         // zero extents, as in the other cases, stand for the whole image.
         return MakeRdramFrameBufferRequest(c, false, 8, 16, 32, 24, d);
     },
     true,
     {0, 2, 0x200000, 32, 24, 8, 16, 640}},
    {"FourBitColorImageHasHalfBytePitch",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         // Two 4-bit texels share a byte, so 64 texels take 32 bytes, and the height is 64 x 3 / 4
         // = 48.
         c.colorImage = {2, 0, 64, 0x200000, 32};
         return MakeRdramFrameBufferRequest(c, false, 0, 0, 0, 0, d);
     },
     true,
     {2, 0, 0x200000, 64, 48, 0, 0, 32}},
    {"ViImageOfNoHeightIsNotRequested",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         c.viWidth = 320;
         c.viOrigin = 0x100280;
         c.n64Height = 0;
         return MakeRdramFrameBufferRequest(c, true, 0, 0, 0, 0, d);
     },
     false,
     {}},
    // 0x400100 is above two lines, but masked to RDRAM it lies below them.
    {"ViOriginWrappingBelowTheImageIsNotRequested",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         c.viWidth = 320;
         // Masking leaves 0x100, or 256 bytes, which is less than the 640-byte line to be taken
         // off. Without a check after the mask the subtraction would go below zero.
         c.viOrigin = 0x400100;
         return MakeRdramFrameBufferRequest(c, true, 0, 0, 0, 0, d);
     },
     false,
     {}},
    {"ColorImageRunningPastRdramIsNotRequested",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         // Only 239 lines fit between this address and the end of RDRAM, while the image has 240,
         // so the last line would be read past the buffer.
         c.colorImage.address = kRdram - 640 * 239;
         return MakeRdramFrameBufferRequest(c, false, 0, 0, 0, 0, d);
     },
     false,
     {}},
    {"ColorImageEndingAtRdramsEndIsRequested",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         // One line lower than the case above, the image ends exactly at the last byte. The bound
         // is inclusive, so a test that is off by one would show here.
         c.colorImage.address = kRdram - 640 * 240;
         return MakeRdramFrameBufferRequest(c, false, 0, 0, 0, 0, d);
     },
     true,
     {0, 2, kRdram - 640 * 240, 320, 240, 0, 0, 640}},
    {"HugeViWidthIsNotRequested",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         // Two lines of this width at two bytes a texel come to 0x1FFFFFFFC, which in 32 bits
         // wraps to 0xFFFFFFFC, just below the origin. The request must be refused even though
         // such a wrapped comparison would let it through.
         c.viWidth = 0x7FFFFFFF;
         c.viOrigin = 0xFFFFFFFF;
         return MakeRdramFrameBufferRequest(c, true, 0, 0, 0, 0, d);
     },
     false,
     {}},

    {"RenderTextureImage",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         return MakeRenderTextureRequest(c, RenderTexture(0x180000, 160, 120), d);
     },
     true,
     {0, 2, 0x180000, 160, 120, 0, 0, 320}},
    // No RDRAM bound test for a render texture: the cache serves it from its surface.
    {"RenderTexturePastRdramIsStillRequested",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         // The surface starts 16 bytes before the end of RDRAM, so its 120 lines run far beyond
         // it. The start itself is still inside, which is why the table can expect a source
         // pointer here.
         return MakeRenderTextureRequest(c, RenderTexture(kRdram - 16, 160, 120), d);
     },
     true,
     {0, 2, kRdram - 16, 160, 120, 0, 0, 320}},
    {"EmptyRenderTextureIsNotRequested",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         return MakeRenderTextureRequest(c, RenderTexture(0x180000, 0, 120), d);
     },
     false,
     {}},

    {"Sprite2DRgba16",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         Sprite2DRecord s = Sprite(0, 2, 64, 32);
         // The first texel of the sprite becomes left and top, while the address stays that of the
         // image start.
         s.firstS = 4;
         s.firstT = 2;
         return MakeSprite2DRequest(c, s, 1, 1, d);
     },
     true,
     {0, 2, 0x120000, 64, 32, 4, 2, 128, -1}},
    // Game 10 divides the extents by the scales and multiplies the pitch by scaleY.
    {"Sprite2DOfGame10IsScaled",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         c.gameHackId = 10;
         Sprite2DRecord s = Sprite(0, 2, 64, 32);
         s.firstS = 4;
         s.firstT = 2;
         // Traced through: width 64 / 2 = 32, height 32 / 0.5 = 64, left 4 / 2 = 2, top 2 / 0.5 =
         // 4, and pitch 128 x 0.5 = 64.
         return MakeSprite2DRequest(c, s, 2.0f, 0.5f, d);
     },
     true,
     {0, 2, 0x120000, 32, 64, 2, 4, 64, -1}},
    {"Sprite2DOfGame10WithScale0IsNotRequested",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         c.gameHackId = 10;
         // The width would be divided by this scale of 0, so the request has to be refused before
         // the division.
         return MakeSprite2DRequest(c, Sprite(0, 2, 64, 32), 0, 1, d);
     },
     false,
     {}},
    {"Sprite2DCi4PaletteEndingAtRdramsEnd",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         Sprite2DRecord s = Sprite(2, 0, 16, 16);
         // A 4-bit image needs 16 palette entries of two bytes, 32 in all, which fit exactly.
         s.paletteAddress = kRdram - 32;
         return MakeSprite2DRequest(c, s, 1, 1, d);
     },
     true,
     {2, 0, 0x120000, 16, 16, 0, 0, 8, -1}},
    {"Sprite2DCi8PalettePastRdramIsNotRequested",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         Sprite2DRecord s = Sprite(2, 1, 16, 16);
         // An 8-bit image needs 256 entries, or 512 bytes, and only 256 are left before the end of
         // RDRAM.
         s.paletteAddress = kRdram - 256;
         return MakeSprite2DRequest(c, s, 1, 1, d);
     },
     false,
     {}},
    {"Sprite2DRgba16NeedsNoPalette",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         Sprite2DRecord s = Sprite(0, 2, 16, 16);
         // This palette address lies outside RDRAM, but a 16-bit image has no use for a palette.
         // The request must succeed with a null palette instead of failing the bound test.
         s.paletteAddress = kRdram;
         return MakeSprite2DRequest(c, s, 1, 1, d);
     },
     true,
     {0, 2, 0x120000, 16, 16, 0, 0, 32, -2}},
    {"Sprite2DOfNoWidthIsNotRequested",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         return MakeSprite2DRequest(c, Sprite(0, 2, 0, 16), 1, 1, d);
     },
     false,
     {}},

    {"CopyBackground",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         BackgroundRecord b = MakeBackground(320, 240);
         // The palette number is passed on even for a 16-bit image, but it does not move the
         // palette pointer, which stays at entry 0.
         b.paletteNumber = 3;
         return MakeBackgroundRequest(c, b, false, d);
     },
     true,
     {0, 2, 0x100000, 320, 240, 0, 0, 640, 0, 3}},
    // A 4-bit image reads the 16 entries of its palette number; the pitch is cut to 8 bytes.
    {"Ci4BackgroundReadsItsPalette",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         // 60 texels of 4 bits take 30 bytes, and cutting to a multiple of 8 leaves 24. Palette 3
         // starts at entry 3 x 16 = 48.
         BackgroundRecord b = MakeBackground(60, 32, 0x100000, 2, 0);
         b.paletteNumber = 3;
         return MakeBackgroundRequest(c, b, false, d);
     },
     true,
     {2, 0, 0x100000, 60, 32, 0, 0, 24, 48, 3}},
    // 512 wide like the colour image: as wide as the VI shows, the height scaled to match.
    {"CopyBackgroundOfAWide512ImageFollowsTheVi",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         c.enableHacks = true;
         c.colorImage.width = 512;
         // The bits of 0xF000 must be dropped before the width is used, leaving 640. The height
         // becomes 240 x 512 / 640 = 192 and the pitch 640 x 2 = 1280.
         c.viWidth = 0xF000 | 640;
         return MakeBackgroundRequest(c, MakeBackground(512, 240), false, d);
     },
     true,
     {0, 2, 0x100000, 640, 192, 0, 0, 1280}},
    {"WideBackgroundWithoutViWidthIsNotRequested",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         c.enableHacks = true;
         c.colorImage.width = 512;
         // The height is scaled by dividing by the VI width, so a width of 0 must end the request.
         c.viWidth = 0;
         return MakeBackgroundRequest(c, MakeBackground(512, 240), false, d);
     },
     false,
     {}},
    {"ScaledBackgroundIsClampedAndKeepsItsWidth",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         c.enableHacks = true;
         c.colorImage.width = 512;
         c.viWidth = 640;
         // The same wide setup as for the copy, but the scaled flag keeps the record's own 512 x
         // 240 and sets clamping in both directions.
         return MakeBackgroundRequest(c, MakeBackground(512, 240), true, d);
     },
     true,
     {0, 2, 0x100000, 512, 240, 0, 0, 1024, 0, 0, 1}},
    {"EmptyBackgroundIsNotRequested",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         return MakeBackgroundRequest(c, MakeBackground(0, 0), false, d);
     },
     false,
     {}},
    {"BackgroundPastRdramIsNotRequested",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         // Room is left for 200 lines of 640 bytes, and the background has 240.
         return MakeBackgroundRequest(c, MakeBackground(320, 240, kRdram - 640 * 200), false, d);
     },
     false,
     {}},

    // imageW 0xF800 is -64 texels; line 3 gives (2047 / 2) x 8 bytes a line.
    {"BlockObjectTexture",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         ObjectFields f;
         f.type = kObjectTextureBlock;
         // Read as a signed 16-bit value this is -2048, and with 5 fraction bits -64; the request
         // uses the magnitude, 64. The height 32 x 32 reads as 32 in the same way.
         f.imageW = 0xF800;
         f.imageH = 32 * 32;
         f.heightField = 3;
         // TMEM is counted in 8-byte words, so 4 moves the image address by 32 bytes, from
         // 0x120000 to 0x120020.
         f.tmem = 4;
         return MakeObjectTextureRequest(c, MakeObject(f), d);
     },
     true,
     {0, 2, 0x120020, 64, 32, 0, 0, 8184}},
    {"BlockObjectTextureWithLine1IsNotRequested",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         ObjectFields f;
         f.type = kObjectTextureBlock;
         f.imageW = 64 * 32;
         f.imageH = 32 * 32;
         // The line pitch is 2047 divided by this field less one: 3 gives 2047 / 2 = 1023 words,
         // or 8184 bytes. A field of 1 would divide by zero, so it is refused.
         f.heightField = 1;
         return MakeObjectTextureRequest(c, MakeObject(f), d);
     },
     false,
     {}},
    {"TileObjectTexture",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         ObjectFields f;
         // Both tile fields hold one less than a count. 31 gives a pitch of 32 x 2 = 64 bytes,
         // which is 32 texels of 16 bits, and 63 gives 64 / 4 = 16 lines.
         f.widthField = 31;
         f.heightField = 63;
         return MakeObjectTextureRequest(c, MakeObject(f), d);
     },
     true,
     {0, 2, 0x120000, 32, 16, 0, 0, 64}},
    {"TileObjectTextureOf4BitsReadsItsPalette",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         ObjectFields f;
         f.widthField = 31;
         f.heightField = 63;
         f.format = 2;
         // The pitch stays at 64 bytes whatever the texel size, so at 4 bits the same field means
         // 128 texels. Palette 2 starts at entry 2 x 16 = 32.
         f.size = 0;
         f.palette = 2;
         return MakeObjectTextureRequest(c, MakeObject(f), d);
     },
     true,
     {2, 0, 0x120000, 128, 16, 0, 0, 64, 32, 2}},
    // Format and size bytes keep their 3 and 2 bits.
    {"ObjectFormatAndSizeKeepTheirBits",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         ObjectFields f;
         f.widthField = 31;
         f.heightField = 63;
         // 0xF8 masked to 3 bits is 0 and 0x06 masked to 2 bits is 2, so the result must equal
         // that of the plain tile above.
         f.format = 0xF8;
         f.size = 0x06;
         return MakeObjectTextureRequest(c, MakeObject(f), d);
     },
     true,
     {0, 2, 0x120000, 32, 16, 0, 0, 64}},
    {"ObjectTextureOfAnotherTypeIsNotRequested",
     [](ImageRequestContext& c, TextureSourceDesc& d) {
         ObjectFields f;
         // The extents would make a valid tile, so the type alone causes the refusal.
         f.type = kObjectTexturePalette;
         f.widthField = 31;
         f.heightField = 63;
         return MakeObjectTextureRequest(c, MakeObject(f), d);
     },
     false,
     {}},
};

class ImageRequestTest : public PluginTest {};
// WithParamInterface adds the table parameter to the fixture without bringing in a second
// ::testing::Test base, as TestWithParam would.
class ImageRequestTable : public PluginTest, public ::testing::WithParamInterface<RequestCase> {};

// Runs one row: builds a fresh context and a zeroed request, calls make, and compares the fields.
// The assertion on the result comes first because a refused request has no fields worth comparing.
TEST_P(ImageRequestTable, FillsTheRequest) {
    const RequestCase& c = GetParam();
    ImageRequestContext context = Context();
    TextureSourceDesc d{};
    ASSERT_EQ(c.make(context, d), c.made);
    if (!c.made) return;
    const Want& w = c.want;
    EXPECT_EQ(d.format, w.format);
    EXPECT_EQ(d.size, w.size);
    EXPECT_EQ(d.address, w.address);
    // The source must point into the RDRAM buffer at the same offset as the address, so the two
    // cannot drift apart.
    EXPECT_EQ(d.source, g_rdram.bytes + w.address);
    EXPECT_EQ(d.width, w.width);
    EXPECT_EQ(d.height, w.height);
    EXPECT_EQ(d.convertWidth, w.width);
    EXPECT_EQ(d.convertHeight, w.height);
    EXPECT_EQ(d.left, w.left);
    EXPECT_EQ(d.top, w.top);
    EXPECT_EQ(d.pitch, w.pitch);
    // A row with -1 falls through both branches unchecked; the sprite palette test further down
    // covers such a pointer.
    if (w.paletteEntry >= 0)
        EXPECT_EQ(d.palette, g_tlutCopy + w.paletteEntry);
    else if (w.paletteEntry == -2)
        EXPECT_EQ(d.palette, nullptr);
    EXPECT_EQ(d.paletteNumber, w.paletteNumber);
    EXPECT_EQ(d.clampS, w.clamp);
    EXPECT_EQ(d.clampT, w.clamp);
    EXPECT_EQ(d.tlutType, 0x8000u);
    EXPECT_EQ(d.tile, -1);
    EXPECT_EQ(d.linesSwapped, 0);
    // Joining the four fields with OR makes one comparison fail if any of them is set.
    EXPECT_EQ(d.maskS | d.maskT | d.mirrorS | d.mirrorT, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageRequestTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RequestCase>& info) {
                             // googletest accepts only letters, digits and underscores here and
                             // needs each name to be unique, so new rows must follow that.
                             return std::string(info.param.name);
                         });

// Covers what the table leaves open for -1: a sprite's palette is not taken from g_tlutCopy but
// points straight at its address in RDRAM. The pointer is cast to bytes so that it can be compared
// with a byte offset.
TEST_F(ImageRequestTest, Sprite2DPaletteIsReadInPlace) {
    ImageRequestContext c = Context();
    Sprite2DRecord s = Sprite(2, 1, 16, 16);
    TextureSourceDesc d{};
    ASSERT_TRUE(MakeSprite2DRequest(c, s, 1, 1, d));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(d.palette), g_rdram.bytes + 0x130000);
}

// Here even the start lies outside RDRAM. The request is still made, but its source must be null,
// since an offset from the buffer would point beyond it.
TEST_F(ImageRequestTest, RenderTexturePastRdramHasNoSource) {
    ImageRequestContext c = Context();
    TextureSourceDesc d{};
    ASSERT_TRUE(MakeRenderTextureRequest(c, RenderTexture(kRdram + 0x1000, 16, 16), d));
    EXPECT_EQ(d.source, nullptr);
}

} // namespace
