// Whatever the vertices and states, the software 3D device writes only inside
// its viewport: random triangles, lines and points (huge, degenerate, behind
// the camera, not finite) under many state combinations, on a target with
// guard rows and columns around the viewport.
#include "raster_fixture.h"

#include <cmath>
#include <limits>
#include <random>

using namespace raster_test;

namespace
{
// Draws one of twenty equally likely kinds: one case each for NaN, positive infinity, a value up
// to a million either way and exact zero. The other sixteen, 80% of the draws, fall between -40
// and 80.
float pick_coord(std::mt19937& rng)
{
    std::uniform_int_distribution<int> kind(0, 19);
    // The near range passes the 40 x 30 target on every side, so ordinary primitives also cross
    // the viewport's edges.
    std::uniform_real_distribution<float> near(-40.0f, 80.0f), far(-1e6f, 1e6f);
    switch (kind(rng))
    {
    case 0:
        return std::numeric_limits<float>::quiet_NaN();
    case 1:
        return std::numeric_limits<float>::infinity();
    case 2:
        return far(rng);
    case 3:
        return 0.0f;
    default:
        return near(rng);
    }
}
} // namespace

TEST(RasterRobust, RandomPrimitivesNeverWriteOutsideTheViewport)
{
    // The fixed seed repeats the same run with one toolchain. The standard leaves the
    // distributions' algorithms open, so another library may draw other values; the checks below
    // hold for any of them.
    std::mt19937 rng(12345);
    std::vector<std::uint16_t> texels(64 * 32);
    // The odd multiplier keeps all 2048 values distinct modulo 65536, so the key taken from
    // texels[5] matches that one texel.
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint16_t>(i * 7919u);
    const std::uint32_t pal[256] = {0x102030, 0x405060};
    std::vector<std::uint8_t> idx(24 * 10, 1);

    for (PixelLayout layout :
         {PixelLayout::RGB565, PixelLayout::XRGB8888, PixelLayout::Indexed8, PixelLayout::RGB888})
    {
        // The palette target is paired with the Ramp device, the other three layouts with the Rgb
        // one.
        Target t(40, 30, layout,
                 layout == PixelLayout::Indexed8 ? RasterDeviceType::Ramp : RasterDeviceType::Rgb);
        RasterDevice& d = *t.dev;
        d.set_palette(pal, 0, 256);
        RasterViewport vp;
        // In the 40 x 30 target this leaves four guard columns left and right (40 - 4 - 32 = 4)
        // and three guard rows above and below (30 - 3 - 24 = 3).
        vp.x = 4;
        vp.y = 3;
        vp.width = 32;
        vp.height = 24;
        ASSERT_EQ(d.set_viewport(vp), RS_OK);
        float proj[16];
        perspective(proj, 1.0f, 100.0f);
        d.set_transform(TS_PROJECTION, proj);
        RasterTexture tex16;
        tex16.pixels = texels.data();
        tex16.width = 64;
        tex16.height = 32;
        tex16.pitch = 128;
        tex16.layout = PixelLayout::RGB565;
        tex16.has_key = true;
        tex16.key = texels[5];
        RasterTexture tex8;
        tex8.pixels = idx.data();
        tex8.width = 24; // not a power of two
        tex8.height = 10;
        tex8.pitch = 24;
        tex8.layout = PixelLayout::Indexed8;
        // Handle 0 draws untextured. The texel vectors live outside the layout loop, so they
        // outlast every device that reads them.
        const std::uint32_t handles[3] = {0, d.create_texture(tex16), d.create_texture(tex8)};

        std::uniform_int_distribution<int> bit(0, 1), any(0, 1 << 20);
        for (int round = 0; round < 400; ++round)
        {
            // One number supplies the round's states from its bits. The modulo picks use all the
            // higher bits too, so the states are not independent of each other.
            const int s = any(rng);
            d.set_render_state(RS_TEXTUREHANDLE, handles[s % 3]);
            d.set_render_state(RS_TEXTUREMAG, (s >> 2) & 1 ? FILTER_LINEAR : FILTER_NEAREST);
            d.set_render_state(RS_TEXTUREMAPBLEND, (s >> 3) & 1 ? TBLEND_MODULATE : TBLEND_DECAL);
            d.set_render_state(RS_FOGENABLE, (s >> 4) & 1);
            d.set_light_state(LS_FOGMODE, FOG_LINEAR);
            d.set_light_state_f(LS_FOGEND, 60.0f);
            d.set_render_state(RS_ALPHABLENDENABLE, (s >> 5) & 1);
            d.set_render_state(RS_SRCBLEND, static_cast<std::uint32_t>(1 + (s >> 6) % 13));
            d.set_render_state(RS_DESTBLEND, static_cast<std::uint32_t>(1 + (s >> 10) % 13));
            d.set_render_state(RS_ZFUNC, static_cast<std::uint32_t>(1 + (s >> 14) % 8));
            d.set_render_state(RS_ZWRITEENABLE, (s >> 17) & 1);
            d.set_render_state(RS_ZBIAS, static_cast<std::uint32_t>((s >> 18) & 1) * 16);
            d.set_render_state(RS_FILLMODE, static_cast<std::uint32_t>(1 + (s >> 19) % 3));
            // Without culling, random triangles of either winding reach the rasteriser.
            d.set_render_state(RS_CULLMODE, CULL_NONE);

            RasterTLVertex tv[6];
            RasterLVertex lv[6];
            for (int i = 0; i < 6; ++i)
            {
                // The factor 0.02 turns the near range into depths from -0.8 to 1.6, on both sides
                // of the valid 0 to 1. The shift by 12 puts bits 12 to 19 of the draw into the top
                // byte of the last argument.
                tv[i] = tl(pick_coord(rng), pick_coord(rng),
                           static_cast<std::uint32_t>(any(rng)) * 4099u, pick_coord(rng) * 0.02f,
                           pick_coord(rng), pick_coord(rng), std::fabs(pick_coord(rng)) * 0.1f,
                           static_cast<std::uint32_t>(any(rng)) << 12);
                lv[i] = RasterLVertex{pick_coord(rng),
                                      pick_coord(rng),
                                      pick_coord(rng),
                                      0,
                                      static_cast<std::uint32_t>(any(rng)) * 4099u,
                                      0,
                                      pick_coord(rng),
                                      pick_coord(rng)};
            }
            // The primitive types 1 to 6 take turns. The results of the draws are not checked,
            // only the memory afterwards.
            const std::uint32_t prim = static_cast<std::uint32_t>(1 + round % 6);
            d.draw_primitive(prim, VT_TLVERTEX, tv, 6, 0);
            d.draw_primitive(prim, VT_LVERTEX, lv, 6, 0);
        }
        // Nothing outside the viewport rectangle changed, pixels or depth.
        for (int y = 0; y < t.h; ++y)
            for (int x = 0; x < t.w; ++x)
            {
                // Skips the viewport itself, columns 4 to 35 and rows 3 to 26.
                if (x >= 4 && x < 36 && y >= 3 && y < 27) continue;
                ASSERT_EQ(t.raw(x, y), 0u)
                    << "layout " << static_cast<int>(layout) << " at " << x << "," << y;
                ASSERT_EQ(t.zat(x, y), 0xFFFF)
                    << "layout " << static_cast<int>(layout) << " at " << x << "," << y;
            }
        // Keeps the guard check from passing merely because nothing was drawn.
        EXPECT_GT(d.stats().pixels, 0u);
    }
}

// A sliver whose depth and colour change by far more than the fixed-point
// range per pixel: its steps saturate instead of overflowing (the sanitizer
// run checks that nothing undefined happens), and it stays in its viewport.
TEST(RasterRobust, SliverGradientsBeyondTheIntRange)
{
    Target t(16, 16);
    t.dev->set_render_state(RS_SHADEMODE, SHADE_GOURAUD);
    // The first and third corners are a millionth of a pixel apart, still distinct as floats, but
    // their depths differ by 0.999, so the vertical depth slope is about a million per pixel.
    RasterTLVertex v[3] = {tl(0.5f, 0.5f, 0xFF000000, 0.0f), tl(15.5f, 15.5f, 0xFFFFFFFF, 1.0f),
                           tl(0.5f, 0.5f + 1e-6f, 0xFF00FF00, 0.999f)};
    ASSERT_EQ(t.dev->draw_primitive(PT_TRIANGLELIST, VT_TLVERTEX, v, 3, 0), RS_OK);
    // The same idea lying flat: the left corners are 0.00002 apart with depths 0 and 1, a slope
    // near 50000 per row, over the full width of the target.
    RasterTLVertex w[3] = {tl(0, 4, 0xFF000000, 0.0f), tl(16, 4.00001f, 0xFFFFFFFF, 1.0f),
                           tl(0, 4.00002f, 0xFF0000FF, 1.0f)};
    ASSERT_EQ(t.dev->draw_primitive(PT_TRIANGLELIST, VT_TLVERTEX, w, 3, 0), RS_OK);
}
