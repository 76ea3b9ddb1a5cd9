// Texturing of the software 3D device: sampling, wrap addressing, perspective
// correction, filtering, texture blend modes, colour key and texture layouts.
#include "raster_fixture.h"

using namespace raster_test;

namespace
{
// A screen rectangle with texture coordinates (u0, v0) to (u1, v1).
void textured_rect(RasterDevice& d, float x0, float y0, float x1, float y1, float u0, float v0,
                   float u1, float v1, std::uint32_t colour = 0xFFFFFFFF, float z = 0.5f)
{
    // The corners run round the rectangle from the top left, so the fan makes two triangles that
    // share the diagonal from there to the bottom right. All corners take the same default for the
    // perspective term, so the texture coordinates change linearly.
    RasterTLVertex v[4] = {tl(x0, y0, colour, z, u0, v0), tl(x1, y0, colour, z, u1, v0),
                           tl(x1, y1, colour, z, u1, v1), tl(x0, y1, colour, z, u0, v1)};
    // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
    ASSERT_EQ(d.draw_primitive(PT_TRIANGLEFAN, VT_TLVERTEX, v, 4, 0), RS_OK);
}

// 4 x 4 texels, each a distinct colour: 0x00XY00 style codes.
Texture grid4()
{
    // The column goes into the red byte and the row into the blue byte, in steps of 0x40, over a
    // constant green of 0x10. Texel (3, 2) is 0xC01080, and even texel (0, 0) is not black.
    std::vector<std::uint32_t> t(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            t[static_cast<std::size_t>(y * 4 + x)] = 0x400000u * static_cast<std::uint32_t>(x) +
                                                     0x40u * static_cast<std::uint32_t>(y) +
                                                     0x001000u;
    return Texture(4, 4, t);
}
// Must stay the same formula as in grid4, since the tests compare drawn pixels with it.
std::uint32_t grid4_texel(int x, int y)
{
    return 0x400000u * static_cast<std::uint32_t>(x) + 0x40u * static_cast<std::uint32_t>(y) +
           0x001000u;
}
} // namespace

TEST(RasterTexture, NearestSamplingWithTheTextureBlendModes)
{
    struct Case
    {
        std::uint32_t blend;
        std::uint32_t colour;
        // Set where a diffuse colour of 0x80 per channel must halve the texel.
        bool halved;
    } cases[] = {{TBLEND_MODULATE, 0xFF808080, true},
                 {TBLEND_DECAL, 0xFF808080, false},
                 {TBLEND_COPY, 0xFF808080, false},
                 {TBLEND_MODULATE, 0xFFFFFFFF, false}};
    for (const Case& c : cases)
    {
        // A fresh device for each case, so no render state carries over from the one before.
        Target t(4, 4);
        Texture tex = grid4();
        t.dev->set_render_state(RS_TEXTUREHANDLE, t.dev->create_texture(tex.desc));
        t.dev->set_render_state(RS_TEXTUREMAPBLEND, c.blend);
        // Texel centres on pixel centres.
        textured_rect(*t.dev, -0.5f, -0.5f, 3.5f, 3.5f, 0, 0, 1, 1, c.colour);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                std::uint32_t want = grid4_texel(x, y);
                // Halves all three bytes at once: the mask stops a bit from sliding into the byte
                // below, and the second term rounds odd bytes up. 0xC01080 becomes 0x600840.
                if (c.halved) want = ((want >> 1) & 0x7F7F7F) + (want & 0x010101);
                EXPECT_EQ(t.rgb(x, y), want) << "blend " << c.blend << " at " << x << "," << y;
            }
    }
}

TEST(RasterTexture, HandleZeroDrawsTheDiffuseColour)
{
    Target t(4, 4);
    Texture tex = grid4();
    const std::uint32_t h = t.dev->create_texture(tex.desc);
    EXPECT_NE(h, 0u);
    t.dev->set_render_state(RS_TEXTUREHANDLE, h);
    // Selecting the texture first shows that zero really deselects it, not just that a new device
    // starts untextured.
    t.dev->set_render_state(RS_TEXTUREHANDLE, 0);
    textured_rect(*t.dev, 0, 0, 4, 4, 0, 0, 1, 1, 0xFF336699);
    EXPECT_EQ(t.rgb(2, 2), 0x336699u);
}

TEST(RasterTexture, WrapAddressingRepeatsInBothDirections)
{
    struct Case
    {
        float u0, u1;
        // Each width gives four pixels per repeat, so one pixel covers one texel, and each range
        // starts at a whole number, so pixel 0 shows texel 0.
        int width; // pixels for the range
    } cases[] = {{0, 2, 8}, {1, 3, 8}, {-2, 0, 8}, {5, 6, 4}};
    for (const Case& c : cases)
    {
        Target t(8, 4);
        Texture tex = grid4();
        t.dev->set_render_state(RS_TEXTUREHANDLE, t.dev->create_texture(tex.desc));
        // Negative coordinates must wrap downwards, not towards zero. For the range -2 to 0, pixel
        // 1 samples u = -2 + 1.5 / 4 = -1.625, whose fraction above -2 is 0.375, or 1.5 texels:
        // texel 1. Row 1 works out the same way in v.
        textured_rect(*t.dev, -0.5f, -0.5f, static_cast<float>(c.width) - 0.5f, 3.5f, c.u0, -1,
                      c.u1, 0);
        for (int x = 0; x < c.width; ++x)
            EXPECT_EQ(t.rgb(x, 1), grid4_texel(x % 4, 1))
                << "u " << c.u0 << ".." << c.u1 << " x " << x;
    }
}

TEST(RasterTexture, TexturesThatAreNotPowersOfTwoWrapToo)
{
    Target t(9, 1);
    std::vector<std::uint32_t> texels = {0x110000, 0x220000, 0x330000};
    Texture tex(3, 1, texels);
    t.dev->set_render_state(RS_TEXTUREHANDLE, t.dev->create_texture(tex.desc));
    // Three repeats over nine pixels: pixel 4 samples u = -1 + 4.5 / 3 = 0.5, which is 1.5 texels
    // and so texel 1. A width of 3 cannot be wrapped with a bit mask.
    textured_rect(*t.dev, -0.5f, -0.5f, 8.5f, 0.5f, -1, 0, 2, 1);
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ(t.rgb(x, 0), texels[static_cast<std::size_t>(x % 3)]) << x;
}

TEST(RasterTexture, PerspectiveCorrectTexelAndAffineWhenSwitchedOff)
{
    // Left edge at depth 1, right edge four times as far: the boundary between
    // the black and the white half of the texture (u = 0.5) lies at 80% of the
    // width, not at half of it.
    std::vector<std::uint32_t> texels = {0x000000, 0xFFFFFF};
    for (bool perspective : {true, false})
    {
        Target t(32, 4);
        Texture tex(2, 1, texels);
        t.dev->set_render_state(RS_TEXTUREHANDLE, t.dev->create_texture(tex.desc));
        t.dev->set_render_state(RS_TEXTUREPERSPECTIVE, perspective ? 1 : 0);
        RasterTLVertex v[4] = {
            tl(0, 0, 0xFFFFFFFF, 0.5f, 0, 0, 1.0f), tl(32, 0, 0xFFFFFFFF, 0.5f, 1, 0, 0.25f),
            tl(32, 4, 0xFFFFFFFF, 0.5f, 1, 1, 0.25f), tl(0, 4, 0xFFFFFFFF, 0.5f, 0, 1, 1.0f)};
        ASSERT_EQ(t.dev->draw_primitive(PT_TRIANGLEFAN, VT_TLVERTEX, v, 4, 0), RS_OK);
        // The pixel that tells the modes apart: at 20 / 32 = 0.625 of the width, affine u is 0.625
        // (white), while the corrected u is 0.625 * 0.25 / (0.375 + 0.625 * 0.25), about 0.29
        // (black).
        EXPECT_EQ(t.rgb(20, 2), perspective ? 0x000000u : 0xFFFFFFu) << perspective;
        // Pixels 28 and 10 lie beyond both boundaries, 16 and 25.6, so they look the same in
        // either mode.
        EXPECT_EQ(t.rgb(28, 2), 0xFFFFFFu) << perspective;
        EXPECT_EQ(t.rgb(10, 2), 0x000000u) << perspective;
    }
}

TEST(RasterTexture, BilinearFilteringBlendsNeighbouringTexels)
{
    std::vector<std::uint32_t> texels = {0x000000, 0xFFFFFF};
    Target t(8, 1);
    Texture tex(2, 1, texels);
    t.dev->set_render_state(RS_TEXTUREHANDLE, t.dev->create_texture(tex.desc));
    // Both filters are set, so the result does not hang on whether the device counts this as
    // enlarging or shrinking.
    t.dev->set_render_state(RS_TEXTUREMAG, FILTER_LINEAR);
    t.dev->set_render_state(RS_TEXTUREMIN, FILTER_LINEAR);
    textured_rect(*t.dev, 0, -0.5f, 8, 0.5f, 0, 0, 1, 1);
    // Pixel x samples u = x / 8, i.e. x / 4 texels: a texel centre at x = 2
    // and x = 6, half way between them at x = 4 (and, wrapping, at x = 0).
    EXPECT_EQ(t.rgb(2, 0), 0x000000u);
    EXPECT_EQ(t.rgb(6, 0), 0xFFFFFFu);
    EXPECT_NEAR(static_cast<int>(t.rgb(4, 0) & 255), 128, 2);
    EXPECT_NEAR(static_cast<int>(t.rgb(0, 0) & 255), 128, 2);
    // Pixel 3 sits at 0.75 texels, a quarter of the way from the black centre at 0.5 to the white
    // one at 1.5, so about 255 / 4 = 64.
    EXPECT_NEAR(static_cast<int>(t.rgb(3, 0) & 255), 64, 2);
}

TEST(RasterTexture, ColourKeyTexelWritesNeitherColourNorDepth)
{
    // 16-bit texture and target, as on a 16-bit screen; key 0xF81F (magenta).
    Target t(4, 4, PixelLayout::RGB565);
    // Blue and key texels form a checkerboard; stretched over 4 x 4 pixels, each texel covers a 2
    // x 2 block.
    std::vector<std::uint16_t> texels = {0x001F, 0xF81F, 0xF81F, 0x001F};
    RasterTexture desc;
    desc.pixels = texels.data();
    desc.width = 2;
    desc.height = 2;
    desc.pitch = 4;
    desc.layout = PixelLayout::RGB565;
    desc.has_key = true;
    desc.key = 0xF81F;
    const std::uint32_t h = t.dev->create_texture(desc);
    t.dev->set_render_state(RS_COLORKEYENABLE, 1);
    t.dev->set_render_state(RS_TEXTUREHANDLE, h);
    textured_rect(*t.dev, 0, 0, 4, 4, 0, 0, 1, 1, 0xFFFFFFFF, 0.25f);
    EXPECT_EQ(t.coverage(), "##..\n"
                            "##..\n"
                            "..##\n"
                            "..##\n");
    // Depth 0.25 is stored as about 0.25 * 65535 = 16383; the keyed pixel keeps the far value
    // 0xFFFF.
    EXPECT_NEAR(t.zat(0, 0), 16383, 1);
    EXPECT_EQ(t.zat(3, 0), 0xFFFF);
    // Something behind shows through the holes only.
    t.dev->set_render_state(RS_TEXTUREHANDLE, 0);
    // Depth 0.5 loses against the stored 0.25 but passes where the key left 0xFFFF. Had the key
    // texels written depth, the holes would stay closed.
    rect(*t.dev, 0, 0, 4, 4, 0xFF00FF00, 0.5f);
    EXPECT_EQ(t.raw(3, 0), 0x07E0u);
    EXPECT_EQ(t.raw(0, 0), 0x001Fu);

    // With the key switched off the key texels are drawn like any other.
    Target off(4, 4, PixelLayout::RGB565);
    // The descriptor still carries its key, but this device never gets RS_COLORKEYENABLE: keying
    // needs both.
    off.dev->set_render_state(RS_TEXTUREHANDLE, off.dev->create_texture(desc));
    textured_rect(*off.dev, 0, 0, 4, 4, 0, 0, 1, 1);
    EXPECT_EQ(off.raw(3, 0), 0xF81Fu);
}

TEST(RasterTexture, EveryTextureLayoutReadsAsItsColours)
{
    const std::uint32_t pal[256] = {0x000000, 0x10FF20};
    std::vector<std::uint8_t> idx = {1};
    // Each value fills one channel, which must widen to a full 0xFF. Read as 5-6-5, 0x03E0 would
    // be only about half green, so mixing up the two layouts shows.
    std::vector<std::uint16_t> c565 = {0xF800}, c555 = {0x03E0};
    // Three-byte texels are stored blue first, so these bytes read as 0x102030.
    std::vector<std::uint8_t> c888 = {0x30, 0x20, 0x10};
    // The top byte 0xAA must not show up in the result.
    std::vector<std::uint32_t> c8888 = {0xAA405060};
    struct Case
    {
        PixelLayout layout;
        const void* pixels;
        std::uint32_t want;
    } cases[] = {{PixelLayout::Indexed8, idx.data(), 0x10FF20},
                 {PixelLayout::RGB565, c565.data(), 0xFF0000},
                 {PixelLayout::RGB555, c555.data(), 0x00FF00},
                 {PixelLayout::RGB888, c888.data(), 0x102030},
                 {PixelLayout::XRGB8888, c8888.data(), 0x405060}};
    for (const Case& c : cases)
    {
        Target t(2, 2);
        RasterTexture d;
        d.pixels = c.pixels;
        d.width = 1;
        d.height = 1;
        d.pitch = 4;
        d.layout = c.layout;
        d.palette = pal;
        t.dev->set_render_state(RS_TEXTUREHANDLE, t.dev->create_texture(d));
        textured_rect(*t.dev, 0, 0, 2, 2, 0, 0, 1, 1);
        EXPECT_EQ(t.rgb(1, 1), c.want) << static_cast<int>(c.layout);
    }
}

// Creating a texture takes no snapshot of its texels, so the caller's memory must stay valid for
// as long as the texture is drawn with.
TEST(RasterTexture, TextureMemoryIsReadAtDrawTime)
{
    Target t(2, 2);
    Texture tex(1, 1, {0x112233});
    t.dev->set_render_state(RS_TEXTUREHANDLE, t.dev->create_texture(tex.desc));
    tex.texels[0] = 0x445566; // e.g. an atlas cell filled after the texture was made
    textured_rect(*t.dev, 0, 0, 2, 2, 0, 0, 1, 1);
    EXPECT_EQ(t.rgb(0, 0), 0x445566u);
}

TEST(RasterTexture, AlphaComesFromTheDiffuseColour)
{
    Target t(2, 2);
    Texture tex(1, 1, {0xFFFFFF});
    const std::uint32_t h = t.dev->create_texture(tex.desc);
    // Both rectangles cover the same pixels, so the depth test is switched off to let the second
    // one through whatever its depth.
    t.dev->set_render_state(RS_ZENABLE, 0);
    t.dev->set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
    t.dev->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
    for (std::uint32_t blend : {TBLEND_DECAL, TBLEND_MODULATE})
    {
        t.dev->set_render_state(RS_TEXTUREHANDLE, 0);
        t.dev->set_render_state(RS_ALPHABLENDENABLE, 0);
        // Back to opaque black on each pass, since the previous pass left grey behind.
        rect(*t.dev, 0, 0, 2, 2, 0xFF000000);
        t.dev->set_render_state(RS_TEXTUREHANDLE, h);
        t.dev->set_render_state(RS_ALPHABLENDENABLE, 1);
        t.dev->set_render_state(RS_TEXTUREMAPBLEND, blend);
        // White at alpha 0x80 over black gives about 128. The texel's own top byte is 0, so taking
        // alpha from the texture would leave the target black. The diffuse colour is white, so
        // both blend modes expect the same value.
        textured_rect(*t.dev, 0, 0, 2, 2, 0, 0, 1, 1, 0x80FFFFFF);
        EXPECT_NEAR(static_cast<int>(t.rgb(1, 1) & 255), 128, 1) << blend;
    }
}
