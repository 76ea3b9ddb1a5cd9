// An indexed texture copied onto an indexed target is drawn eight pixels at
// a time where the texture's pitch allows it: the picture must be the one of
// the pixel-at-a-time loop (which a pitch too wide for 16-bit address
// products still takes), to the bit: indexes, depths and the pixel count, with
// the colour key, every depth mode, spans of every length, spans that end at a
// row's end with room past it, and coordinates too far out for 32-bit fixed
// point.
#include "tests/platform/raster_fixture.h"
#include "platform/raster/raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace plat;

namespace
{
constexpr int k_w = 101, k_h = 67;
constexpr int k_pitch = k_w + 3; // the room past a row's last pixel
constexpr int k_tex_w = 32, k_tex_h = 16;

using raster_test::Rng;

struct Picture
{
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint16_t> z;
    std::uint64_t count = 0;
};

void random_triangles(RasterDevice& d, Rng& r, int count)
{
    static const std::uint32_t zfuncs[] = {CMP_LESSEQUAL, CMP_LESS, CMP_ALWAYS, CMP_GREATER};
    for (int i = 0; i < count; ++i)
    {
        const std::uint32_t k = r.next();
        d.set_render_state(RS_ZENABLE, (k >> 3) % 5 != 0);
        d.set_render_state(RS_ZFUNC, zfuncs[(k >> 6) % 4]);
        d.set_render_state(RS_ZWRITEENABLE, (k >> 8) & 1);
        d.set_render_state(RS_COLORKEYENABLE, (k >> 9) % 4 != 0);
        // Mostly small triangles, some wider than a row, some leaving the target.
        const float size = i % 5 == 0 ? 120.0f : 12.0f;
        const float tr = i % 7 == 3 ? 2000.0f : 3.0f;
        const float cx = r.in(-10, k_w + 10), cy = r.in(-10, k_h + 10);
        RasterTLVertex v[3];
        for (RasterTLVertex& q : v)
            q = RasterTLVertex{cx + r.in(-size, size),
                               cy + r.in(-size, size),
                               r.in(0, 1),
                               r.in(0.1f, 1.0f),
                               0xFFFFFFFF,
                               0xFF000000,
                               r.in(-tr, tr),
                               r.in(-tr, tr)};
        d.draw_primitive(PT_TRIANGLELIST, VT_TLVERTEX, v, 3, 0);
    }
}

Picture draw_scene(int tex_pitch)
{
    Rng r{4242};
    Picture pic;
    pic.pixels.resize(static_cast<std::size_t>(k_pitch * k_h));
    pic.z.assign(pic.pixels.size(), 0xFFFF);
    for (std::uint8_t& p : pic.pixels)
        p = static_cast<std::uint8_t>(r.next());
    const std::vector<std::uint8_t> before = pic.pixels;
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(tex_pitch) * k_tex_h);
    const std::uint8_t key = 254;
    for (int y = 0; y < k_tex_h; ++y)
        for (int x = 0; x < k_tex_w; ++x)
            texels[static_cast<std::size_t>(y * tex_pitch + x)] =
                (x + y) % 5 == 0 ? key : static_cast<std::uint8_t>(x * 7 + y * 13);

    RasterTarget t;
    t.pixels = pic.pixels.data();
    t.width = k_w;
    t.height = k_h;
    t.pitch = k_pitch;
    t.layout = PixelLayout::Indexed8;
    t.z = pic.z.data();
    t.z_pitch = k_pitch * 2;
    auto dev = RasterDevice::create(RasterDeviceType::Ramp, t, 1);
    RasterDevice& d = *dev;
    RasterTexture tex;
    tex.pixels = texels.data();
    tex.width = k_tex_w;
    tex.height = k_tex_h;
    tex.pitch = tex_pitch;
    tex.layout = PixelLayout::Indexed8;
    tex.has_key = true;
    tex.key = key;
    d.set_render_state(RS_TEXTUREHANDLE, d.create_texture(tex));
    d.set_render_state(RS_TEXTUREMAPBLEND, TBLEND_DECAL);
    d.set_render_state(RS_CULLMODE, CULL_NONE);
    random_triangles(d, r, 300);
    pic.count = d.stats().pixels;
    // The room past each row's end is not the target's: nothing draws there.
    int outside = 0;
    for (int y = 0; y < k_h; ++y)
        for (int x = k_w; x < k_pitch; ++x)
        {
            const std::size_t i = static_cast<std::size_t>(y * k_pitch + x);
            outside += pic.pixels[i] != before[i] || pic.z[i] != 0xFFFF;
        }
    EXPECT_EQ(outside, 0) << "texture pitch " << tex_pitch;
    return pic;
}

TEST(RasterIndex, EightAtATimeDrawsWhatThePixelLoopDraws)
{
    const Picture one = draw_scene(32768); // too wide: the pixel-at-a-time loop
    const Picture eight = draw_scene(k_tex_w);
    EXPECT_GT(one.count, 20000u);
    EXPECT_EQ(eight.count, one.count);
    int pixels = 0, depths = 0;
    for (std::size_t i = 0; i < one.pixels.size(); ++i)
    {
        pixels += eight.pixels[i] != one.pixels[i];
        depths += eight.z[i] != one.z[i];
    }
    EXPECT_EQ(pixels, 0);
    EXPECT_EQ(depths, 0);
}
} // namespace
