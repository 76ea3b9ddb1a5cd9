// Band threads must not change a single pixel: the same scenes drawn with 1,
// 2, 3 and 4 threads, compared bit for bit (colour, depth and the pixel
// count), with every blend kind, the colour key, fog, lines and points, and
// 2D blits, fills and locks in the middle of a scene.
#include "tests/platform/raster_fixture.h"
#include "platform/raster/raster.h"
#include "platform/surface/format.h"
#include "platform/surface/surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace plat;

namespace
{
constexpr int k_w = 120, k_h = 77; // rows that do not split evenly into bands

using raster_test::Rng;

struct Picture
{
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> z;
    std::uint64_t count = 0;
    std::uint32_t locked_pixel = 0; // read through a lock in mid-scene
};

// Surfaces that are released at the end of a scene.
struct Surfaces
{
    Surface* target = new Surface(k_w, k_h, format_rgb565(), DDSCAPS_OFFSCREENPLAIN);
    Surface* zbuf = new Surface(k_w, k_h, format_zbuffer(16), DDSCAPS_ZBUFFER);
    Surface* sprite = new Surface(16, 16, format_rgb565(), DDSCAPS_OFFSCREENPLAIN);
    Surface* tex = new Surface(32, 32, format_rgb565(), DDSCAPS_TEXTURE);
    ~Surfaces()
    {
        for (Surface* s : {target, zbuf, sprite, tex})
            s->release();
    }
};

void fill_random(Surface* s, Rng& r)
{
    for (int y = 0; y < s->height(); ++y)
        for (int x = 0; x < s->width() * 2; ++x)
            s->bits()[y * s->pitch() + x] = static_cast<std::uint8_t>(r.next());
}

void random_triangles(RasterDevice& d, Rng& r, int count)
{
    static const std::uint32_t blends[][2] = {
        {BLEND_ONE, BLEND_ZERO},          {BLEND_SRCALPHA, BLEND_INVSRCALPHA},
        {BLEND_ONE, BLEND_INVSRCCOLOR},   {BLEND_INVSRCALPHA, BLEND_SRCALPHA},
        {BLEND_SRCALPHA, BLEND_ONE},      {BLEND_DESTCOLOR, BLEND_ZERO},
        {BLEND_BOTHSRCALPHA, BLEND_ZERO}, {BLEND_INVDESTCOLOR, BLEND_SRCCOLOR}};
    static const std::uint32_t zfuncs[] = {CMP_LESSEQUAL, CMP_LESS, CMP_ALWAYS, CMP_GREATER};
    for (int i = 0; i < count; ++i)
    {
        const std::uint32_t k = r.next();
        d.set_render_state(RS_TEXTUREMAG, (k & 1) ? FILTER_LINEAR : FILTER_NEAREST);
        d.set_render_state(RS_FOGENABLE, (k >> 1) & 1);
        d.set_render_state(RS_ALPHABLENDENABLE, (k >> 2) & 1);
        const std::uint32_t* b = blends[(k >> 3) % 8];
        d.set_render_state(RS_SRCBLEND, b[0]);
        d.set_render_state(RS_DESTBLEND, b[1]);
        d.set_render_state(RS_ZFUNC, zfuncs[(k >> 6) % 4]);
        d.set_render_state(RS_ZWRITEENABLE, (k >> 8) & 1);
        d.set_render_state(RS_TEXTUREMAPBLEND, (k >> 9) & 1 ? TBLEND_MODULATE : TBLEND_DECAL);
        d.set_render_state(RS_SHADEMODE, (k >> 10) % 5 == 0 ? SHADE_FLAT : SHADE_GOURAUD);
        const std::uint32_t fill = (k >> 13) % 16;
        d.set_render_state(RS_FILLMODE, fill == 0   ? FILL_WIREFRAME
                                        : fill == 1 ? FILL_POINT
                                                    : FILL_SOLID);
        RasterTLVertex v[3];
        // Mostly small triangles, some across many bands, some leaving the target.
        const float size = i % 7 == 0 ? 90.0f : 14.0f;
        const float cx = r.in(-10, k_w + 10), cy = r.in(-10, k_h + 10);
        for (RasterTLVertex& q : v)
            q = RasterTLVertex{
                cx + r.in(-size, size),    cy + r.in(-size, size), r.in(0, 1),  r.in(0.1f, 1.0f),
                r.next() | r.next() << 24, r.next() << 8,          r.in(-2, 2), r.in(-2, 2)};
        d.draw_primitive(PT_TRIANGLELIST, VT_TLVERTEX, v, 3, 0);
    }
    d.set_render_state(RS_FILLMODE, FILL_SOLID);
}

Picture draw_scene(int threads)
{
    Surfaces s;
    Rng r{12345};
    fill_random(s.target, r);
    fill_random(s.sprite, r);
    fill_random(s.tex, r);
    // Key a few texels of the texture and the sprite.
    const std::uint16_t key = 0x1234;
    for (int i = 0; i < 32 * 32; i += 5)
        std::memcpy(s.tex->bits() + (i / 32) * s.tex->pitch() + (i % 32) * 2, &key, 2);
    for (int i = 0; i < 16 * 16; i += 3)
        std::memcpy(s.sprite->bits() + (i / 16) * s.sprite->pitch() + (i % 16) * 2, &key, 2);
    ColorKey ck;
    ck.low = ck.high = key;
    s.sprite->set_color_key(DDCKEY_SRCBLT, &ck);

    RasterTarget t;
    t.pixels = s.target->bits();
    t.width = k_w;
    t.height = k_h;
    t.pitch = s.target->pitch();
    t.layout = PixelLayout::RGB565;
    t.z = reinterpret_cast<std::uint16_t*>(s.zbuf->bits());
    t.z_pitch = s.zbuf->pitch();
    auto dev = RasterDevice::create(RasterDeviceType::Hardware, t, threads);
    RasterDevice& d = *dev;
    RasterTexture tex;
    tex.pixels = s.tex->bits();
    tex.width = tex.height = 32;
    tex.pitch = s.tex->pitch();
    tex.layout = PixelLayout::RGB565;
    tex.has_key = true;
    tex.key = key;
    const std::uint32_t handle = d.create_texture(tex);
    d.set_render_state(RS_CULLMODE, CULL_NONE);
    d.set_render_state(RS_COLORKEYENABLE, 1);
    d.set_render_state(RS_FOGCOLOR, 0x3080C0);
    d.set_light_state(LS_FOGMODE, FOG_LINEAR);
    d.clear(CLEAR_ZBUFFER);

    Picture pic;
    EXPECT_EQ(d.begin_scene(), RS_OK);
    d.set_render_state(RS_TEXTUREHANDLE, 0);
    random_triangles(d, r, 60);
    d.set_render_state(RS_TEXTUREHANDLE, handle);
    random_triangles(d, r, 140);
    // 2D work in the middle of the scene sees, and is seen by, the draws
    // around it in order.
    BltFx fx;
    fx.fill_color = 0x07E0;
    const Rect fill_rect{5, 30, 70, 52};
    EXPECT_EQ(s.target->blt(&fill_rect, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    const Rect sprite_rect{40, 10, 56, 26};
    EXPECT_EQ(s.target->blt(&sprite_rect, s.sprite, nullptr, DDBLT_KEYSRC), DD_OK);
    random_triangles(d, r, 50);
    // A clear in mid-scene comes between the draws around it.
    d.set_background(0x405060);
    d.clear_rect(CLEAR_TARGET | CLEAR_ZBUFFER, 10, 20, 90, 60);
    random_triangles(d, r, 30);
    // A texture rewritten through a lock in mid-scene: the draws before it
    // keep the old texels.
    SurfaceDesc desc;
    EXPECT_EQ(s.tex->lock(nullptr, desc, 0), DD_OK);
    for (int i = 0; i < 32 * 32 * 2; i += 3)
        static_cast<std::uint8_t*>(desc.surface)[i] ^= 0x5A;
    s.tex->unlock(desc.surface);
    random_triangles(d, r, 50);
    EXPECT_EQ(s.target->lock(nullptr, desc, 0), DD_OK);
    std::memcpy(&pic.locked_pixel,
                static_cast<std::uint8_t*>(desc.surface) + 40 * desc.pitch + 60 * 2, 2);
    s.target->unlock(desc.surface);
    random_triangles(d, r, 80);
    EXPECT_EQ(d.end_scene(), RS_OK);

    pic.count = d.stats().pixels;
    for (int y = 0; y < k_h; ++y)
    {
        pic.pixels.insert(pic.pixels.end(), s.target->bits() + y * s.target->pitch(),
                          s.target->bits() + y * s.target->pitch() + k_w * 2);
        pic.z.insert(pic.z.end(), s.zbuf->bits() + y * s.zbuf->pitch(),
                     s.zbuf->bits() + y * s.zbuf->pitch() + k_w * 2);
    }
    return pic;
}
} // namespace

TEST(RasterThreads, EveryThreadCountDrawsTheOneThreadPicture)
{
    const Picture one = draw_scene(1);
    EXPECT_GT(one.count, 3000u);
    for (int threads : {2, 3, 4})
    {
        const Picture many = draw_scene(threads);
        EXPECT_EQ(many.count, one.count) << threads << " threads";
        EXPECT_EQ(many.locked_pixel, one.locked_pixel) << threads << " threads";
        EXPECT_TRUE(many.pixels == one.pixels) << threads << " threads: colours differ";
        EXPECT_TRUE(many.z == one.z) << threads << " threads: depths differ";
    }
}

namespace
{
// Frames drawn one after another on the same device: the later frames cut
// their bands by what the earlier ones cost, so bands become as thin as a row
// where nearly all the work lies.
std::vector<Picture> draw_crowded_frames(int threads, int w, int h, int frames)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h * 2), 0x11);
    std::vector<std::uint16_t> z(static_cast<std::size_t>(w * h), 0xFFFF);
    RasterTarget t;
    t.pixels = pixels.data();
    t.width = w;
    t.height = h;
    t.pitch = w * 2;
    t.layout = PixelLayout::RGB565;
    t.z = z.data();
    t.z_pitch = w * 2;
    auto dev = RasterDevice::create(RasterDeviceType::Hardware, t, threads);
    RasterDevice& d = *dev;
    d.set_render_state(RS_CULLMODE, CULL_NONE);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float busy = std::min(fh - 1.0f, 40.0f); // the crowded rows start here
    std::vector<Picture> out;
    Rng r{777};
    for (int f = 0; f < frames; ++f)
    {
        // A clear before the scene, and a draw outside any scene after it.
        d.set_background(r.next() & 0xFFFFFF);
        d.clear(CLEAR_ZBUFFER | (f % 2 ? CLEAR_TARGET : 0));
        d.set_render_state(RS_ALPHABLENDENABLE, 0);
        RasterTLVertex outside[3] = {{0, 0, 0.9f, 1, 0xFF20E020u, 0, 0, 0},
                                     {fw, 0, 0.9f, 1, 0xFF20E020u, 0, 0, 0},
                                     {0, fh, 0.9f, 1, 0xFF20E020u, 0, 0, 0}};
        if (f == 2) d.draw_primitive(PT_TRIANGLELIST, VT_TLVERTEX, outside, 3, 0);
        EXPECT_EQ(d.begin_scene(), RS_OK);
        for (int i = 0; i < 400; ++i)
        {
            RasterTLVertex v[3];
            for (RasterTLVertex& q : v)
                q = RasterTLVertex{r.in(-4, fw + 4),
                                   busy + r.in(0, 3),
                                   r.in(0, 1),
                                   1.0f,
                                   r.next() | 0xFF000000u,
                                   0,
                                   0,
                                   0};
            d.draw_primitive(PT_TRIANGLELIST, VT_TLVERTEX, v, 3, 0);
        }
        // More points than any record holds: drawn at once, after what came
        // before them and before what follows.
        std::vector<RasterTLVertex> dots(120000);
        for (std::size_t i = 0; i < dots.size(); ++i)
            dots[i] = RasterTLVertex{static_cast<float>(i % static_cast<std::size_t>(w)),
                                     busy + static_cast<float>(i % 3),
                                     0.5f,
                                     1.0f,
                                     0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u),
                                     0,
                                     0,
                                     0};
        d.draw_primitive(PT_POINTLIST, VT_TLVERTEX, dots.data(),
                         static_cast<std::uint32_t>(dots.size()), 0);
        // One blended quad over everything, so every band has some work.
        d.set_render_state(RS_ALPHABLENDENABLE, 1);
        d.set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
        d.set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
        const std::uint32_t c = 0x60000000u | (r.next() & 0xFFFFFFu);
        RasterTLVertex q[4] = {{0, 0, 0.1f, 1, c, 0, 0, 0},
                               {fw, 0, 0.1f, 1, c, 0, 0, 0},
                               {fw, fh, 0.1f, 1, c, 0, 0, 0},
                               {0, fh, 0.1f, 1, c, 0, 0, 0}};
        d.draw_primitive(PT_TRIANGLEFAN, VT_TLVERTEX, q, 4, 0);
        EXPECT_EQ(d.end_scene(), RS_OK);
        Picture pic;
        pic.pixels = pixels;
        pic.z.assign(reinterpret_cast<const std::uint8_t*>(z.data()),
                     reinterpret_cast<const std::uint8_t*>(z.data() + z.size()));
        pic.count = d.stats().pixels;
        out.push_back(pic);
    }
    return out;
}
} // namespace

TEST(RasterThreads, BandsFollowTheWorkWithoutChangingAPixel)
{
    // A target of more rows than bands, and one of fewer.
    for (const auto& [w, h] : {std::pair{120, 77}, std::pair{40, 3}})
    {
        const std::vector<Picture> one = draw_crowded_frames(1, w, h, 4);
        for (int threads : {2, 3, 4})
        {
            const std::vector<Picture> many = draw_crowded_frames(threads, w, h, 4);
            for (std::size_t f = 0; f < one.size(); ++f)
            {
                EXPECT_EQ(many[f].count, one[f].count) << threads << " threads, frame " << f;
                EXPECT_TRUE(many[f].pixels == one[f].pixels)
                    << threads << " threads, frame " << f << ": colours differ";
                EXPECT_TRUE(many[f].z == one[f].z)
                    << threads << " threads, frame " << f << ": depths differ";
            }
        }
    }
}
