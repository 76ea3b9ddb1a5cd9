// The AVX2 and AVX-512 span loops must draw what the SSE2 baseline loops draw, to the bit:
// the same scenes drawn once with each (colour, depth and the pixel count),
// on both 16-bit layouts, textured (nearest and bilinear, the colour key,
// wrapping at the texture's edges) and untextured, with fog, blending and the
// depth modes of the fused loops, spans of every length, spans that end at a
// row's end, a pitch wider than the row and texture coordinates too far out
// for 32-bit fixed point.
#include "tests/platform/raster_fixture.h"
#include "platform/raster/raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace plat;

namespace
{
constexpr int k_w = 101, k_h = 67;
constexpr int k_pitch_px = k_w + 3; // the room past a row's last pixel

using raster_test::Rng;

struct Picture
{
    std::vector<std::uint16_t> pixels, z;
    std::uint64_t count = 0;
};

void random_triangles(RasterDevice& d, Rng& r, int count)
{
    static const std::uint32_t zfuncs[] = {CMP_LESSEQUAL, CMP_LESS, CMP_ALWAYS};
    for (int i = 0; i < count; ++i)
    {
        const std::uint32_t k = r.next();
        d.set_render_state(RS_TEXTUREMAG, (k & 1) ? FILTER_LINEAR : FILTER_NEAREST);
        d.set_render_state(RS_FOGENABLE, (k >> 1) & 1);
        d.set_render_state(RS_ALPHABLENDENABLE, (k >> 2) & 1);
        // Blended over the target, or added to it (glows and smoke).
        d.set_render_state(RS_DESTBLEND, (k >> 10) & 1 ? BLEND_ONE : BLEND_INVSRCALPHA);
        d.set_render_state(RS_ZENABLE, (k >> 3) % 5 != 0);
        d.set_render_state(RS_ZFUNC, zfuncs[(k >> 6) % 3]);
        d.set_render_state(RS_ZWRITEENABLE, (k >> 8) & 1);
        d.set_render_state(RS_TEXTUREMAPBLEND, (k >> 9) & 1 ? TBLEND_MODULATE : TBLEND_DECAL);
        // Mostly small triangles, some wider than a row, some leaving the target.
        const float size = i % 5 == 0 ? 120.0f : 12.0f;
        // Some stretch the texture over more texels than 16.16 holds in 32 bits.
        const float tr = i % 7 == 3 ? 2000.0f : 3.0f;
        const float cx = r.in(-10, k_w + 10), cy = r.in(-10, k_h + 10);
        RasterTLVertex v[3];
        for (RasterTLVertex& q : v)
            q = RasterTLVertex{
                cx + r.in(-size, size),    cy + r.in(-size, size), r.in(0, 1),    r.in(0.1f, 1.0f),
                r.next() | r.next() << 24, r.next() << 8,          r.in(-tr, tr), r.in(-tr, tr)};
        d.draw_primitive(PT_TRIANGLELIST, VT_TLVERTEX, v, 3, 0);
    }
}

Picture draw_scene(RasterSimd simd, PixelLayout layout)
{
    EXPECT_EQ(raster_set_simd(simd), simd);
    Rng r{987};
    Picture pic;
    pic.pixels.resize(static_cast<std::size_t>(k_pitch_px * k_h));
    pic.z.assign(pic.pixels.size(), 0xFFFF);
    for (std::uint16_t& p : pic.pixels)
        p = static_cast<std::uint16_t>(r.next());
    const std::vector<std::uint16_t> before = pic.pixels;
    std::vector<std::uint16_t> texels(32 * 16);
    for (std::uint16_t& t : texels)
        t = static_cast<std::uint16_t>(r.next());
    const std::uint16_t key = 0x1234;
    for (std::size_t i = 0; i < texels.size(); i += 5)
        texels[i] = key;

    RasterTarget t;
    t.pixels = pic.pixels.data();
    t.width = k_w;
    t.height = k_h;
    t.pitch = k_pitch_px * 2;
    t.layout = layout;
    t.z = pic.z.data();
    t.z_pitch = k_pitch_px * 2;
    auto dev = RasterDevice::create(RasterDeviceType::Hardware, t, 1);
    RasterDevice& d = *dev;
    RasterTexture tex;
    tex.pixels = texels.data();
    tex.width = 32;
    tex.height = 16;
    tex.pitch = 64;
    tex.layout = layout;
    tex.has_key = true;
    tex.key = key;
    const std::uint32_t handle = d.create_texture(tex);
    d.set_render_state(RS_CULLMODE, CULL_NONE);
    d.set_render_state(RS_COLORKEYENABLE, 1);
    d.set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
    d.set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
    d.set_render_state(RS_FOGCOLOR, 0x3080C0);
    d.set_light_state(LS_FOGMODE, FOG_LINEAR);

    d.set_render_state(RS_TEXTUREHANDLE, 0);
    random_triangles(d, r, 120);
    d.set_render_state(RS_TEXTUREHANDLE, handle);
    random_triangles(d, r, 240);
    pic.count = d.stats().pixels;
    // The room past each row's end is not the target's: nothing draws there.
    int outside = 0;
    for (int y = 0; y < k_h; ++y)
        for (int x = k_w; x < k_pitch_px; ++x)
        {
            const std::size_t i = static_cast<std::size_t>(y * k_pitch_px + x);
            outside += pic.pixels[i] != before[i] || pic.z[i] != 0xFFFF;
        }
    EXPECT_EQ(outside, 0);
    return pic;
}
void expect_baseline_picture(RasterSimd simd)
{
    for (PixelLayout layout : {PixelLayout::RGB565, PixelLayout::RGB555})
    {
        const std::string what = layout == PixelLayout::RGB565 ? "5-6-5" : "5-5-5";
        const Picture base = draw_scene(RasterSimd::Baseline, layout);
        const Picture wide = draw_scene(simd, layout);
        EXPECT_GT(base.count, 20000u) << what;
        EXPECT_EQ(wide.count, base.count) << what;
        int colours = 0, depths = 0;
        for (std::size_t i = 0; i < base.pixels.size(); ++i)
        {
            colours += wide.pixels[i] != base.pixels[i];
            depths += wide.z[i] != base.z[i];
        }
        EXPECT_EQ(colours, 0) << what;
        EXPECT_EQ(depths, 0) << what;
    }
}
} // namespace

TEST(RasterSimd, Avx2LoopsDrawTheBaselinePicture)
{
    const RasterSimd was = raster_simd();
    if (raster_set_simd(RasterSimd::Avx2) != RasterSimd::Avx2)
    {
        raster_set_simd(was);
        GTEST_SKIP() << "the processor has no AVX2";
    }
    expect_baseline_picture(RasterSimd::Avx2);
    raster_set_simd(was);
}

TEST(RasterSimd, Avx512LoopsDrawTheBaselinePicture)
{
    const RasterSimd was = raster_simd();
    if (raster_set_simd(RasterSimd::Avx512) != RasterSimd::Avx512)
    {
        raster_set_simd(was);
        GTEST_SKIP() << "the processor has no AVX-512";
    }
    expect_baseline_picture(RasterSimd::Avx512);
    raster_set_simd(was);
}

// Asking for the baseline always gets it; asking for a wider set gets at most
// that set, and the widest set the processor has stays in reach.
TEST(RasterSimd, BaselineCanAlwaysBeChosen)
{
    const RasterSimd was = raster_simd();
    EXPECT_EQ(raster_set_simd(RasterSimd::Baseline), RasterSimd::Baseline);
    EXPECT_EQ(raster_simd(), RasterSimd::Baseline);
    const RasterSimd widest = raster_set_simd(RasterSimd::Avx512);
    EXPECT_NE(raster_set_simd(RasterSimd::Avx2), RasterSimd::Avx512);
    if (widest != RasterSimd::Baseline)
    {
        EXPECT_EQ(raster_simd(), RasterSimd::Avx2);
    }
    raster_set_simd(was);
    EXPECT_EQ(raster_simd(), was);
}
