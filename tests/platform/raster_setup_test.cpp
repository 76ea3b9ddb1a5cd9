// The triangle set-up's edge cases, drawn and pinned to the bit: where a
// span starts and ends, and every start value it hands to the span loops
// (depth, colours, alpha, fog, the perspective walk), come from float
// operations whose order decides the last bit. The table holds slivers,
// corners far beyond the int range of a row, spans cut by the viewport, one
// pixel spans, flat tops and bottoms and corners on pixel centres; each is
// drawn textured and untextured, Gouraud and flat, with fog and blending, on
// both loop sets, and the picture must be the one recorded here.
#include "tests/platform/raster_fixture.h"
#include "platform/raster/raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace plat;

namespace
{
constexpr int k_w = 64, k_h = 48;

struct Corner
{
    float x, y;
};

// Corners in screen pixels; colours, depths and texture coordinates vary by
// corner so that every plane has gradients in both directions.
const Corner k_triangles[][3] = {
    {{10.0f, 10.0f}, {30.0f, 10.0f}, {10.0f, 30.0f}},    // corners on pixel centres
    {{3.5f, 2.5f}, {40.25f, 2.5f}, {20.75f, 20.0f}},     // flat top
    {{20.0f, 22.0f}, {2.1f, 40.9f}, {44.7f, 40.9f}},     // flat bottom
    {{50.2f, 1.1f}, {50.6f, 46.3f}, {50.9f, 20.0f}},     // a sliver: one pixel a row at most
    {{1.0f, 30.3f}, {63.0f, 30.8f}, {2.0f, 31.2f}},      // a horizontal sliver
    {{-3.0e5f, -2.0e5f}, {40.0f, 44.0f}, {60.0f, 5.0f}}, // a corner far off screen
    {{32.0f, -9.0e6f}, {33.0f, 9.0e6f}, {31.6f, 24.4f}}, // a needle through the whole height
    {{-20.0f, 12.0f}, {90.0f, 18.0f}, {30.0f, 60.0f}},   // wider and taller than the viewport
    {{12.4f, 33.6f}, {13.6f, 33.6f}, {13.0f, 34.4f}},    // a single pixel
    {{44.0f, 40.0f}, {46.0f, 41.0f}, {45.0f, 43.0f}},    // a few one- and two-pixel spans
    {{5.0f, 44.0f}, {27.0f, 38.5f}, {16.0f, 47.9f}},     // touches the viewport's bottom
    {{61.9f, 3.0f}, {63.9f, 45.0f}, {57.3f, 24.0f}},     // crosses the viewport's right edge
};

std::uint64_t fnv(const void* data, std::size_t n, std::uint64_t h)
{
    const auto* b = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

// Every triangle of the table in one state, on a 16-bit target whose
// viewport leaves a margin on every side; answers a hash of colour and depth.
std::uint64_t draw_table(RasterSimd simd, int state)
{
    EXPECT_EQ(raster_set_simd(simd), simd);
    std::vector<std::uint16_t> pixels(k_w * k_h, 0x1234), z(k_w * k_h, 0xFFFF);
    RasterTarget t;
    t.pixels = pixels.data();
    t.width = k_w;
    t.height = k_h;
    t.pitch = k_w * 2;
    t.layout = PixelLayout::RGB565;
    t.z = z.data();
    t.z_pitch = k_w * 2;
    auto dev = RasterDevice::create(RasterDeviceType::Hardware, t, 1);
    std::vector<std::uint16_t> texels(32 * 32);
    for (int i = 0; i < 32 * 32; ++i)
        texels[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i * 40503u + 77u);
    RasterTexture tex;
    tex.pixels = texels.data();
    tex.width = tex.height = 32;
    tex.pitch = 64;
    tex.layout = PixelLayout::RGB565;
    RasterViewport vp;
    vp.x = 2;
    vp.y = 1;
    vp.width = 60;
    vp.height = 45;
    dev->set_viewport(vp);
    dev->set_render_state(RS_CULLMODE, CULL_NONE);
    dev->set_render_state(RS_ZENABLE, 1);
    dev->set_render_state(RS_ZFUNC, CMP_ALWAYS);
    dev->set_render_state(RS_TEXTUREHANDLE, state & 1 ? dev->create_texture(tex) : 0);
    dev->set_render_state(RS_TEXTUREMAPBLEND, TBLEND_MODULATE);
    dev->set_render_state(RS_TEXTUREMAG, state & 2 ? FILTER_LINEAR : FILTER_NEAREST);
    dev->set_render_state(RS_FOGENABLE, state & 2 ? 1 : 0);
    dev->set_render_state(RS_FOGCOLOR, 0x405060);
    dev->set_light_state(LS_FOGMODE, FOG_LINEAR);
    dev->set_render_state(RS_ALPHABLENDENABLE, state & 4 ? 1 : 0);
    dev->set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
    dev->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
    dev->set_render_state(RS_SHADEMODE, state & 8 ? SHADE_FLAT : SHADE_GOURAUD);
    dev->set_render_state(RS_ZBIAS, state & 4 ? 2 : 0);
    int k = 0;
    for (const auto& tri : k_triangles)
    {
        RasterTLVertex v[3];
        for (int i = 0; i < 3; ++i, ++k)
        {
            const auto m = static_cast<std::uint32_t>(k * 2654435761u);
            v[i] = raster_test::tl(tri[i].x, tri[i].y, m | 0x20000000u, 0.1f + 0.07f * i, 0.3f * k,
                                   -0.2f * k, 0.25f + 0.3f * i, (m << 8) & 0xFF000000u);
        }
        EXPECT_EQ(dev->draw_primitive(PT_TRIANGLELIST, VT_TLVERTEX, v, 3, 0), RS_OK);
    }
    dev->end_scene();
    std::uint64_t h = fnv(pixels.data(), pixels.size() * 2, 14695981039346656037ull);
    h = fnv(z.data(), z.size() * 2, h);
    const std::uint64_t drawn = dev->stats().pixels;
    return fnv(&drawn, sizeof drawn, h);
}
} // namespace

TEST(RasterSetup, EdgeCaseTrianglesDrawTheirRecordedPictures)
{
    // Textured, bilinear with fog, blended with a z-bias, flat: their combinations.
    const std::uint64_t expected[16] = {
        14038425433675043646ull, 5686234392158678448ull,  5730718811242676050ull,
        16499015816729238769ull, 11983544942814535939ull, 9379176473724167525ull,
        473137410114928962ull,   14622855614598114318ull, 2560558934639833535ull,
        16992085181989240164ull, 2377412720318977967ull,  11075581068236264205ull,
        13245424134909850787ull, 9210159305645033796ull,  10347124349348324965ull,
        7332530345662619010ull};
    const RasterSimd was = raster_simd();
    for (RasterSimd simd : {RasterSimd::Baseline, RasterSimd::Avx2, RasterSimd::Avx512})
    {
        if (raster_set_simd(simd) != simd) continue;
        for (int state = 0; state < 16; ++state)
            EXPECT_EQ(draw_table(simd, state), expected[state])
                << "state " << state << " loop set " << static_cast<int>(simd);
    }
    raster_set_simd(was);
}
