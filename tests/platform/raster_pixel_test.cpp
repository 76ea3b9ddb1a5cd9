// The pixel pipeline of the software 3D device: blending, depth functions and
// writes, z bias, clears and the target pixel layouts.
#include "raster_fixture.h"

#include <cstdlib>

using namespace raster_test;

namespace
{
// Channel-wise comparison with a tolerance of `tol`.
::testing::AssertionResult near_rgb(std::uint32_t got, std::uint32_t want, int tol = 1)
{
    // Goes channel by channel, because a difference of the packed values would mix them: 0x000100
    // and 0x0000FF are one apart as numbers but 255 apart in blue. The top byte is ignored, and
    // the first channel out of range ends the check.
    for (int shift : {16, 8, 0})
    {
        // Signed values, since an unsigned difference below zero would wrap to a huge number.
        int g = static_cast<int>((got >> shift) & 255), w = static_cast<int>((want >> shift) & 255);
        if (std::abs(g - w) > tol)
            return ::testing::AssertionFailure()
                   << std::hex << "got 0x" << got << ", want 0x" << want;
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(RasterPixel, EachBlendPairMixesSourceAndDestination)
{
    // Destination (128, 64, 32); source (200, 100, 0) with alpha 64 (a quarter).
    struct Case
    {
        // The wanted colours are 8-bit results. In the first case alpha 64 is about 0.251, so red
        // is 200 * 0.251 + 128 * 0.749 = 146, or 0x92, and blue is 32 * 0.749 = 24, or 0x18.
        std::uint32_t src, dst, colour, want;
    } cases[] = {
        {BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0x40C86400, 0x924918}, // s/4 + 3d/4
        {BLEND_ONE, BLEND_INVSRCCOLOR, 0x40C86400, 0xE38B20},      // s + d (1 - s)
        {BLEND_INVSRCALPHA, BLEND_SRCALPHA, 0x40C86400, 0xB65B08}, // 3s/4 + d/4
        {BLEND_SRCALPHA, BLEND_ONE, 0x40C86400, 0xB25920},         // d + s/4
        {BLEND_SRCALPHA, BLEND_ONE, 0xFFFFFFFF, 0xFFFFFF},         // saturates
        {BLEND_ONE, BLEND_ZERO, 0x40C86400, 0xC86400},             // a plain write
        {BLEND_DESTCOLOR, BLEND_ZERO, 0x40FF8000, 0x802000},       // general path: s * d
    };
    for (PixelLayout layout : {PixelLayout::XRGB8888, PixelLayout::RGB565})
        for (const Case& c : cases)
        {
            // Each case starts from a new target, since the last one has changed both the
            // destination and the blend states.
            Target t(4, 4, layout);
            // Lays down the destination before blending is switched on, so it is stored as given.
            rect(*t.dev, 0, 0, 4, 4, 0xFF804020);
            // Takes the depth test out of play, so that the second rectangle is sure to reach the
            // blend.
            t.dev->set_render_state(RS_ZENABLE, 0);
            t.dev->set_render_state(RS_ALPHABLENDENABLE, 1);
            t.dev->set_render_state(RS_SRCBLEND, c.src);
            t.dev->set_render_state(RS_DESTBLEND, c.dst);
            rect(*t.dev, 0, 0, 4, 4, c.colour);
            std::uint32_t got = t.rgb(1, 1);
            if (layout == PixelLayout::RGB565)
            {
                // A 16-bit target hands back its packed 5-6-5 value, which must be widened before
                // it can be held against an 8-bit colour.
                std::uint32_t r = (got >> 11) & 31, g = (got >> 5) & 63, b = got & 31;
                got = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
            }
            // One 5-bit step is 8 or 9 once widened (level 3 is 24, level 4 is 33), and the
            // destination has already been rounded to 5-6-5 before the blend reads it. Hence 9
            // there and 1 on the 32-bit target.
            EXPECT_TRUE(near_rgb(got, c.want, layout == PixelLayout::RGB565 ? 9 : 1))
                << "blend " << c.src << "," << c.dst << " layout " << static_cast<int>(layout);
        }
}

TEST(RasterPixel, BlendingOffIgnoresTheBlendFactors)
{
    // The blend switch is left at its default. With alpha 0x10 the factors would give a red of
    // about 136 if they were applied, so the exact 0xFF0000 shows that they are not.
    Target t(4, 4);
    rect(*t.dev, 0, 0, 4, 4, 0xFF804020);
    t.dev->set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
    t.dev->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
    rect(*t.dev, 0, 0, 4, 4, 0x10FF0000, 0.25f);
    EXPECT_EQ(t.rgb(2, 2), 0xFF0000u);
}

TEST(RasterPixel, DepthFunctionsAgainstAStoredHalfDepth)
{
    // A red rectangle at z 0.5, then a green one at 0.25, 0.5 or 0.75.
    struct Case
    {
        // The function compares the new depth with the stored one, in that order: "greater" passes
        // when the new depth is the larger.
        std::uint32_t func;
        float z;
        bool drawn;
    } cases[] = {
        {CMP_LESSEQUAL, 0.25f, true}, {CMP_LESSEQUAL, 0.5f, true}, {CMP_LESSEQUAL, 0.75f, false},
        {CMP_LESS, 0.5f, false},      {CMP_LESS, 0.25f, true},     {CMP_ALWAYS, 0.75f, true},
        {CMP_NEVER, 0.25f, false},    {CMP_GREATER, 0.75f, true},  {CMP_EQUAL, 0.5f, true},
        {CMP_EQUAL, 0.25f, false},    {CMP_NOTEQUAL, 0.5f, false}, {CMP_GREATEREQUAL, 0.25f, false},
    };
    for (const Case& c : cases)
    {
        // A new target for each case, because the red rectangle has to go in under the default
        // depth function before the tested one is set.
        Target t(4, 4);
        rect(*t.dev, 0, 0, 4, 4, 0xFFFF0000, 0.5f);
        const std::uint16_t stored = t.zat(1, 1);
        // 0.5 * 65535 is 32767.5, so either neighbour is accepted.
        EXPECT_NEAR(stored, 32767, 1);
        t.dev->set_render_state(RS_ZFUNC, c.func);
        rect(*t.dev, 0, 0, 4, 4, 0xFF00FF00, c.z);
        EXPECT_EQ(t.rgb(1, 1), c.drawn ? 0x00FF00u : 0xFF0000u)
            << "func " << c.func << " z " << c.z;
        // A drawn pixel stores its own depth, 0.25 becoming 16383, while a rejected one must leave
        // the old depth as well as the old colour.
        const int want_z = c.drawn ? static_cast<int>(c.z * 65535.0f) : stored;
        EXPECT_NEAR(t.zat(1, 1), want_z, 1) << "func " << c.func << " z " << c.z;
    }
}

TEST(RasterPixel, ZWriteOffTestsButKeepsTheStoredDepth)
{
    Target t(4, 4);
    rect(*t.dev, 0, 0, 4, 4, 0xFFFF0000, 0.5f);
    t.dev->set_render_state(RS_ZWRITEENABLE, 0);
    rect(*t.dev, 0, 0, 4, 4, 0xFF00FF00, 0.25f);
    EXPECT_EQ(t.rgb(1, 1), 0x00FF00u);
    EXPECT_NEAR(t.zat(1, 1), 32767, 1);
    // Something at 0.4 still wins over the untouched 0.5.
    t.dev->set_render_state(RS_ZWRITEENABLE, 1);
    // Had the green rectangle stored its 0.25, this one would fail the test and the pixel would
    // stay green.
    rect(*t.dev, 0, 0, 4, 4, 0xFF0000FF, 0.4f);
    EXPECT_EQ(t.rgb(1, 1), 0x0000FFu);
}

TEST(RasterPixel, ZEnableOffNeitherTestsNorWrites)
{
    Target t(4, 4);
    rect(*t.dev, 0, 0, 4, 4, 0xFFFF0000, 0.25f);
    t.dev->set_render_state(RS_ZENABLE, 0);
    // The farther depth tells both effects apart: a test would have kept red, and a write would
    // have left about 49151 in place of 16383.
    rect(*t.dev, 0, 0, 4, 4, 0xFF00FF00, 0.75f);
    EXPECT_EQ(t.rgb(1, 1), 0x00FF00u);
    EXPECT_NEAR(t.zat(1, 1), 16383, 1);
}

TEST(RasterPixel, ZBiasDrawsACoplanarShapeInFront)
{
    Target t(4, 4);
    rect(*t.dev, 0, 0, 4, 4, 0xFFFF0000, 0.5f);
    // "Less" is needed here, since "less or equal" would let the coplanar rectangle through
    // without any bias.
    t.dev->set_render_state(RS_ZFUNC, CMP_LESS);
    rect(*t.dev, 0, 0, 4, 4, 0xFF00FF00, 0.5f);
    EXPECT_EQ(t.rgb(1, 1), 0xFF0000u);
    t.dev->set_render_state(RS_ZBIAS, 16);
    rect(*t.dev, 0, 0, 4, 4, 0xFF00FF00, 0.5f);
    EXPECT_EQ(t.rgb(1, 1), 0x00FF00u);
    // The biased depth is also what gets stored, so later shapes are tested against the nearer
    // value.
    EXPECT_LT(t.zat(1, 1), 32767);
    // 16 is the highest bias accepted. A larger one returns an error and leaves the previous value
    // in force.
    EXPECT_EQ(t.dev->set_render_state(RS_ZBIAS, 17), RSERR_INVALIDPARAMS);
    EXPECT_EQ(t.dev->render_state(RS_ZBIAS), 16u);
}

TEST(RasterPixel, ClearTouchesOnlyWhatItsFlagsName)
{
    Target t(6, 4);
    rect(*t.dev, 0, 0, 6, 4, 0xFF123456, 0.25f);
    // No flags is a valid call that succeeds and changes nothing.
    ASSERT_EQ(t.dev->clear(0), RS_OK);
    EXPECT_EQ(t.rgb(3, 2), 0x123456u);
    EXPECT_NEAR(t.zat(3, 2), 16383, 1);

    ASSERT_EQ(t.dev->clear(CLEAR_ZBUFFER), RS_OK);
    EXPECT_EQ(t.rgb(3, 2), 0x123456u);
    // Depth clears to the farthest value, so that anything drawn next can pass.
    EXPECT_EQ(t.zat(3, 2), 0xFFFF);

    // Puts a known colour and depth back, so that the colour clear can be seen to leave the depth
    // alone.
    rect(*t.dev, 0, 0, 6, 4, 0xFF123456, 0.25f);
    ASSERT_EQ(t.dev->clear(CLEAR_TARGET), RS_OK);
    EXPECT_EQ(t.rgb(3, 2), 0u) << "black until a background is set";
    EXPECT_NEAR(t.zat(3, 2), 16383, 1);

    // A background colour, and a viewport that limits the clear.
    RasterViewport vp;
    // Covers columns and rows 1 and 2. Pixel (2, 2) is the last one inside and (3, 2) the first
    // outside, which keeps the black and the 0.25 left by the steps before.
    vp.x = 1;
    vp.y = 1;
    vp.width = 2;
    vp.height = 2;
    t.dev->set_viewport(vp);
    t.dev->set_background(0x336699);
    ASSERT_EQ(t.dev->clear(CLEAR_TARGET | CLEAR_ZBUFFER), RS_OK);
    EXPECT_EQ(t.rgb(1, 1), 0x336699u);
    EXPECT_EQ(t.rgb(2, 2), 0x336699u);
    EXPECT_EQ(t.rgb(3, 2), 0u);
    EXPECT_EQ(t.zat(2, 2), 0xFFFF);
    EXPECT_NEAR(t.zat(3, 2), 16383, 1);
}

// Widths that are not a power of two pixels, on every pixel size: each pixel
// inside the viewport takes the background's own form and none outside moves.
TEST(RasterPixel, AClearFillsItsViewportOnEveryLayout)
{
    for (const PixelLayout layout :
         {PixelLayout::RGB565, PixelLayout::RGB555, PixelLayout::RGB888, PixelLayout::XRGB8888})
        for (const int width : {1, 2, 3, 7, 29})
        {
            Target t(33, 6, layout);
            // Drawing the background colour and reading it back gives its stored form in this
            // layout, so the test needs no packing code of its own. The second rectangle then
            // gives the value that must survive outside the viewport.
            rect(*t.dev, 0, 0, 33, 6, 0xFF2468AC);
            const std::uint32_t background = t.raw(0, 0);
            rect(*t.dev, 0, 0, 33, 6, 0xFFF0E0D0);
            const std::uint32_t drawn = t.raw(0, 0);
            RasterViewport vp;
            // Starting at column 3 puts the first pixel 6 or 9 bytes into the row for two- and
            // three-byte pixels, not on a multiple of four. The widest viewport ends at column 31,
            // which leaves column 32 to show a fill that runs too far.
            vp.x = 3;
            vp.y = 1;
            vp.width = width;
            vp.height = 4;
            t.dev->set_viewport(vp);
            t.dev->set_background(0x2468AC);
            ASSERT_EQ(t.dev->clear(CLEAR_TARGET), RS_OK);
            for (int y = 0; y < t.h; ++y)
                for (int x = 0; x < t.w; ++x)
                {
                    const bool inside = x >= 3 && x < 3 + width && y >= 1 && y < 5;
                    // Stops at the first wrong pixel, so a bad fill does not report hundreds of
                    // them.
                    ASSERT_EQ(t.raw(x, y), inside ? background : drawn)
                        << static_cast<int>(layout) << " width " << width << " at " << x << ","
                        << y;
                }
        }
}

TEST(RasterPixel, EveryTargetLayoutStoresItsOwnPixelForm)
{
    struct Case
    {
        PixelLayout layout;
        // Low bits are cut and alpha is dropped. 0xFF8040 in 5-5-5 has levels 31, 16 and 8, so
        // 0x7C00 + 0x200 + 8 = 0x7E08.
        std::uint32_t colour, want;
    } cases[] = {
        {PixelLayout::RGB565, 0xFFFF8040, 0xFC08},
        {PixelLayout::RGB555, 0xFFFF8040, 0x7E08},
        {PixelLayout::RGB888, 0xFFFF8040, 0xFF8040},
        {PixelLayout::XRGB8888, 0xFFFF8040, 0xFF8040},
    };
    for (const Case& c : cases)
    {
        Target t(4, 4, c.layout);
        // The right and bottom edges are exclusive: (1, 1) is the last pixel covered, and (2, 2)
        // keeps the zero the target started with.
        rect(*t.dev, 0, 0, 2, 2, c.colour);
        EXPECT_EQ(t.raw(1, 1), c.want) << static_cast<int>(c.layout);
        EXPECT_EQ(t.raw(2, 2), 0u) << static_cast<int>(c.layout);
    }
}

TEST(RasterPixel, IndexedTargetTakesTheNearestPaletteEntry)
{
    Target t(4, 4, PixelLayout::Indexed8, RasterDeviceType::Ramp);
    std::uint32_t pal[256] = {};
    for (int i = 0; i < 256; ++i)
        pal[i] = static_cast<std::uint32_t>(i) * 0x010101u; // a grey ramp
    // Comes after the ramp is filled, since it replaces one of its greys. The odd index shows that
    // the entry is found by colour and not by its place.
    pal[7] = 0xFF0000;
    t.dev->set_palette(pal, 0, 256);
    rect(*t.dev, 0, 0, 2, 2, 0xFFF00808); // nearly red
    rect(*t.dev, 2, 2, 4, 4, 0xFF808080);
    EXPECT_EQ(t.raw(0, 0), 7u);
    // The nearest entry is kept per 5-5-5 colour, so neighbouring greys share one: 0x80 to 0x87
    // all cut to level 16. That is why the grey is allowed to be a few entries off.
    EXPECT_NEAR(static_cast<int>(t.raw(3, 3)), 0x80, 4);
    // A clear must also turn its colour into a palette index, here one near 16, the grey of 0x10.
    t.dev->set_background(0x101010);
    t.dev->clear(CLEAR_TARGET);
    EXPECT_NEAR(static_cast<int>(t.raw(0, 0)), 0x10, 4);
}
