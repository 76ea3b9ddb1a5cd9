// Geometry of the software 3D device: transforms, near-plane and frustum
// clipping, indexed drawing, fog, shading, fill modes and lines, and the
// device list and texture formats.
#include "raster_fixture.h"

#include <cstring>

using namespace raster_test;

namespace
{
RasterLVertex lv(float x, float y, float z, std::uint32_t colour = 0xFFFFFFFF, float u = 0,
                 float v = 0)
{
    return RasterLVertex{x, y, z, 0, colour, 0, u, v};
}

// A 32 x 32 target looking down +z with a 90-degree view, near 1, far 100.
struct Scene : Target
{
    Scene() : Target(32, 32)
    {
        float m[16];
        perspective(m, 1.0f, 100.0f);
        dev->set_transform(TS_PROJECTION, m);
    }
    // A square facing the camera, clockwise as seen from it.
    void square(float x0, float y0, float x1, float y1, float z, std::uint32_t colour = 0xFFFFFFFF)
    {
        RasterLVertex v[4] = {lv(x0, y1, z, colour), lv(x1, y1, z, colour), lv(x1, y0, z, colour),
                              lv(x0, y0, z, colour)};
        ASSERT_EQ(dev->draw_primitive(PT_TRIANGLEFAN, VT_LVERTEX, v, 4, 0), RS_OK);
    }
};
} // namespace

TEST(RasterGeometry, RowVectorsGoThroughWorldThenViewThenProjection)
{
    Scene s;
    s.dev->set_render_state(RS_CULLMODE, CULL_CCW);
    // World doubles x, view moves everything by +5 in x and 10 in z: a unit
    // square at the origin lands on x 5..7 at depth 10 (the other order
    // would give x 10..12).
    float world[16], view[16];
    identity(world);
    identity(view);
    world[0] = 2.0f;
    view[12] = 5.0f;
    view[14] = 10.0f;
    s.dev->set_transform(TS_WORLD, world);
    s.dev->set_transform(TS_VIEW, view);
    s.square(-5.0f, -5.0f, 1.0f, 5.0f, 0.0f); // x -5..1 -> -5..7 in view space
    // x from -5 to 7 at depth 10: screen 16 * (1 + x / 10) = 8 .. 27.2;
    // y from 5 down to -5: rows 8 .. 24.
    EXPECT_EQ(s.rgb(8, 8), 0xFFFFFFu);
    EXPECT_EQ(s.rgb(27, 23), 0xFFFFFFu);
    EXPECT_EQ(s.rgb(7, 12), 0u);
    EXPECT_EQ(s.rgb(28, 12), 0u);
    EXPECT_EQ(s.rgb(12, 7), 0u);
    EXPECT_EQ(s.rgb(12, 24), 0u);
    float back[16];
    s.dev->get_transform(TS_VIEW, back);
    EXPECT_EQ(std::memcmp(back, view, sizeof back), 0);
}

TEST(RasterGeometry, NearPlaneClipsWhatLiesBehindTheCamera)
{
    Scene s;
    // A floor below the eye from behind the camera to far ahead: the part in
    // front fills the lower half of the view and nothing wraps round.
    RasterLVertex floor[4] = {lv(-50, -2, -20), lv(-50, -2, 90), lv(50, -2, 90), lv(50, -2, -20)};
    ASSERT_EQ(s.dev->draw_primitive(PT_TRIANGLEFAN, VT_LVERTEX, floor, 4, 0), RS_OK);
    for (int x = 0; x < 32; ++x)
    {
        EXPECT_EQ(s.rgb(x, 31), 0xFFFFFFu) << x;
        EXPECT_EQ(s.rgb(x, 14), 0u) << x; // above the horizon
    }
    // Wholly behind the camera, or between it and the near plane: nothing.
    Scene b;
    b.square(-5, -5, 5, 5, -10);
    b.square(-5, -5, 5, 5, 0.5f);
    EXPECT_EQ(b.coverage().find('#'), std::string::npos);
    EXPECT_EQ(b.dev->stats().triangles, 0u);
}

TEST(RasterGeometry, HugeTrianglesAreClippedToTheFrustumAndStillCoverTheView)
{
    Scene s;
    RasterLVertex v[3] = {lv(-1e5f, -1e5f, 50), lv(0, 1e5f, 50), lv(1e5f, -1e5f, 50)};
    ASSERT_EQ(s.dev->draw_primitive(PT_TRIANGLELIST, VT_LVERTEX, v, 3, 0), RS_OK);
    EXPECT_EQ(s.coverage().find('.'), std::string::npos);
    // And the far plane takes away what lies beyond it.
    Scene f;
    f.square(-500, -500, 500, 500, 150);
    EXPECT_EQ(f.coverage().find('#'), std::string::npos);
}

TEST(RasterGeometry, IndexedDrawTransformsOnlyTheVerticesItsIndicesReach)
{
    Scene s;
    std::vector<RasterLVertex> buffer(5000, lv(0, 0, 10));
    buffer[4000] = lv(-5, 5, 10);
    buffer[4001] = lv(5, 5, 10);
    buffer[4002] = lv(5, -5, 10);
    buffer[4003] = lv(-5, -5, 10);
    const std::uint16_t idx[6] = {4000, 4001, 4002, 4000, 4002, 4003};
    ASSERT_EQ(
        s.dev->draw_indexed_primitive(PT_TRIANGLELIST, VT_LVERTEX, buffer.data(), 5000, idx, 6, 0),
        RS_OK);
    EXPECT_EQ(s.dev->stats().vertices_transformed, 4u);
    EXPECT_EQ(s.dev->stats().triangles, 2u);
    EXPECT_EQ(s.rgb(16, 16), 0xFFFFFFu);
    // Indices past the last whole triangle reach nothing.
    s.dev->reset_stats();
    const std::uint16_t tail[8] = {4000, 4001, 4002, 10, 11, 4000, 4002, 4003};
    ASSERT_EQ(
        s.dev->draw_indexed_primitive(PT_TRIANGLELIST, VT_LVERTEX, buffer.data(), 5000, tail, 5, 0),
        RS_OK);
    EXPECT_EQ(s.dev->stats().vertices_transformed, 3u);
    // An index outside the buffer draws nothing and says so.
    const std::uint16_t bad[3] = {0, 1, 5000};
    EXPECT_EQ(
        s.dev->draw_indexed_primitive(PT_TRIANGLELIST, VT_LVERTEX, buffer.data(), 5000, bad, 3, 0),
        RSERR_INVALIDPARAMS);
    EXPECT_EQ(s.dev->draw_primitive(9, VT_LVERTEX, buffer.data(), 3, 0),
              RSERR_INVALIDPRIMITIVETYPE);
    EXPECT_EQ(s.dev->draw_primitive(PT_TRIANGLELIST, 7, buffer.data(), 3, 0),
              RSERR_INVALIDVERTEXTYPE);
}

TEST(RasterGeometry, UnlitVerticesAreDrawnWhite)
{
    Scene s;
    RasterVertex v[3] = {
        {-5, 5, 10, 0, 0, -1, 0, 0}, {5, 5, 10, 0, 0, -1, 0, 0}, {5, -5, 10, 0, 0, -1, 0, 0}};
    ASSERT_EQ(s.dev->draw_primitive(PT_TRIANGLELIST, VT_VERTEX, v, 3, 0), RS_OK);
    EXPECT_EQ(s.rgb(20, 12), 0xFFFFFFu);
}

TEST(RasterGeometry, LinearFogFollowsViewSpaceDepth)
{
    // White squares filling the view at several depths, blue fog from 10 to 50.
    struct Case
    {
        float depth;
        std::uint32_t want;
    } cases[] = {{5, 0xFFFFFF}, {10, 0xFFFFFF}, {30, 0x8080FF}, {50, 0x0000FF}, {80, 0x0000FF}};
    for (const Case& c : cases)
    {
        Scene s;
        s.dev->set_render_state(RS_FOGENABLE, 1);
        s.dev->set_render_state(RS_FOGCOLOR, 0x0000FF);
        s.dev->set_light_state(LS_FOGMODE, FOG_LINEAR);
        s.dev->set_light_state_f(LS_FOGSTART, 10.0f);
        s.dev->set_light_state_f(LS_FOGEND, 50.0f);
        s.square(-2 * c.depth, -2 * c.depth, 2 * c.depth, 2 * c.depth, c.depth);
        const std::uint32_t got = s.rgb(16, 16);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>((got >> shift) & 255),
                        static_cast<int>((c.want >> shift) & 255), 2)
                << "depth " << c.depth;
    }
    // Fog switched off leaves the colour alone; transformed vertices carry
    // their fog in the specular alpha.
    Scene off;
    off.dev->set_render_state(RS_FOGCOLOR, 0x0000FF);
    off.dev->set_light_state(LS_FOGMODE, FOG_LINEAR);
    off.square(-160, -160, 160, 160, 80);
    EXPECT_EQ(off.rgb(16, 16), 0xFFFFFFu);
    off.dev->set_render_state(RS_FOGENABLE, 1);
    RasterTLVertex v[3] = {tl(0, 0, 0xFFFF0000, 0.1f, 0, 0, 1, 0x80000000),
                           tl(32, 0, 0xFFFF0000, 0.1f, 0, 0, 1, 0x80000000),
                           tl(0, 32, 0xFFFF0000, 0.1f, 0, 0, 1, 0x80000000)};
    ASSERT_EQ(off.dev->draw_primitive(PT_TRIANGLELIST, VT_TLVERTEX, v, 3, 0), RS_OK);
    const std::uint32_t got = off.rgb(4, 4);
    EXPECT_NEAR(static_cast<int>(got >> 16), 128, 2);
    EXPECT_NEAR(static_cast<int>(got & 255), 128, 2);
}

TEST(RasterGeometry, GouraudInterpolatesAndFlatTakesTheFirstVertex)
{
    for (std::uint32_t shade : {SHADE_GOURAUD, SHADE_FLAT})
    {
        Target t(9, 1);
        t.dev->set_render_state(RS_SHADEMODE, shade);
        RasterTLVertex v[4] = {tl(-0.5f, -0.5f, 0xFFFF0000), tl(8.5f, -0.5f, 0xFF0000FF),
                               tl(8.5f, 0.5f, 0xFF0000FF), tl(-0.5f, 0.5f, 0xFFFF0000)};
        ASSERT_EQ(t.dev->draw_primitive(PT_TRIANGLEFAN, VT_TLVERTEX, v, 4, 0), RS_OK);
        const std::uint32_t mid = t.rgb(4, 0);
        if (shade == SHADE_GOURAUD)
        {
            EXPECT_NEAR(static_cast<int>(mid >> 16), 128, 2);
            EXPECT_NEAR(static_cast<int>(mid & 255), 128, 2);
            EXPECT_NEAR(static_cast<int>(t.rgb(0, 0) >> 16), 241, 2);
        }
        else
            EXPECT_EQ(mid, 0x0000FFu) << "the fan's first triangle starts at vertex 1";
    }
}

// The near plane cuts the first vertex away; the pieces keep its colour.
TEST(RasterGeometry, FlatShadingAfterClippingKeepsTheFirstVertexColour)
{
    Scene s;
    s.dev->set_render_state(RS_SHADEMODE, SHADE_FLAT);
    RasterLVertex v[3] = {lv(0, -2, -5, 0xFFFF0000), lv(-8, -2, 30, 0xFF00FF00),
                          lv(8, -2, 30, 0xFF0000FF)};
    ASSERT_EQ(s.dev->draw_primitive(PT_TRIANGLELIST, VT_LVERTEX, v, 3, 0), RS_OK);
    int drawn = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (s.rgb(x, y) != 0)
            {
                ++drawn;
                EXPECT_EQ(s.rgb(x, y), 0xFF0000u) << x << "," << y;
            }
    EXPECT_GT(drawn, 20);
}

// Lines reaching far off the screen draw the pixels they cross on it, and
// only those (a line to 1e12 is beyond what an int can count).
TEST(RasterGeometry, LinesFarOffScreenDrawTheirVisiblePart)
{
    for (float end : {8.0f, 1e8f, 1e12f, 3e38f})
    {
        SCOPED_TRACE(end);
        Target t(8, 3);
        RasterTLVertex v[4] = {tl(0, 1, 0xFF00FF00), tl(end, 1, 0xFF00FF00),
                               tl(-end, 2, 0xFFFF0000), tl(end, 2, 0xFFFF0000)};
        ASSERT_EQ(t.dev->draw_primitive(PT_LINELIST, VT_TLVERTEX, v, 4, 0), RS_OK);
        EXPECT_EQ(t.coverage(), "........\n########\n########\n");
        EXPECT_EQ(t.rgb(7, 1), 0x00FF00u);
        EXPECT_EQ(t.rgb(0, 2), 0xFF0000u);
    }
}

TEST(RasterGeometry, WireframeAndPointFillDrawEdgesAndCorners)
{
    Target wire(8, 8);
    wire.dev->set_render_state(RS_FILLMODE, FILL_WIREFRAME);
    RasterTLVertex v[3] = {tl(1, 1), tl(6, 1), tl(1, 6)};
    ASSERT_EQ(wire.dev->draw_primitive(PT_TRIANGLELIST, VT_TLVERTEX, v, 3, 0), RS_OK);
    EXPECT_EQ(wire.coverage(), "........\n"
                               ".######.\n"
                               ".#...#..\n"
                               ".#..#...\n"
                               ".#.#....\n"
                               ".##.....\n"
                               ".#......\n"
                               "........\n");
    Target pts(8, 8);
    pts.dev->set_render_state(RS_FILLMODE, FILL_POINT);
    ASSERT_EQ(pts.dev->draw_primitive(PT_TRIANGLELIST, VT_TLVERTEX, v, 3, 0), RS_OK);
    EXPECT_EQ(pts.coverage(), "........\n"
                              ".#....#.\n"
                              "........\n"
                              "........\n"
                              "........\n"
                              "........\n"
                              ".#......\n"
                              "........\n");
}

TEST(RasterGeometry, LineListsAreDepthTested)
{
    Target t(8, 3);
    rect(*t.dev, 4, 0, 8, 3, 0xFFFF0000, 0.2f);
    RasterTLVertex v[2] = {tl(0, 1, 0xFF00FF00, 0.5f), tl(8, 1, 0xFF00FF00, 0.5f)};
    ASSERT_EQ(t.dev->draw_primitive(PT_LINELIST, VT_TLVERTEX, v, 2, 0), RS_OK);
    EXPECT_EQ(t.rgb(0, 1), 0x00FF00u);
    EXPECT_EQ(t.rgb(3, 1), 0x00FF00u);
    EXPECT_EQ(t.rgb(5, 1), 0xFF0000u);
    EXPECT_EQ(t.rgb(2, 0), 0u);
}

TEST(RasterDevices, OfferedDevicesDependOnTheScreenDepth)
{
    auto at16 = raster_enum_devices(16);
    ASSERT_EQ(at16.size(), 3u);
    EXPECT_EQ(at16[0].type, RasterDeviceType::Hardware);
    EXPECT_NE(at16[0].hardware.flags, 0u);
    EXPECT_EQ(at16[1].type, RasterDeviceType::Rgb);
    EXPECT_EQ(at16[1].hardware.flags, 0u) << "a software device has no hardware description";
    EXPECT_EQ(at16[1].emulation.color_model, COLOR_RGB);
    EXPECT_EQ(at16[2].emulation.color_model, COLOR_MONO);
    EXPECT_EQ(at16[1].emulation.src_blend_caps, 0x1FFFu) << "all 13 blend factors";
    EXPECT_EQ(at16[0].guid.data1, 0x84E63DE0u);
    EXPECT_EQ(at16[1].guid.data1, 0xA4665C60u);
    EXPECT_EQ(at16[2].guid.data1, 0xF2086B20u);
    auto at8 = raster_enum_devices(8);
    ASSERT_EQ(at8.size(), 2u);
    EXPECT_EQ(at8[0].type, RasterDeviceType::Rgb);

    RasterTarget t8;
    t8.layout = PixelLayout::Indexed8;
    EXPECT_EQ(RasterDevice::create(RasterDeviceType::Hardware, t8), nullptr);
    EXPECT_NE(RasterDevice::create(RasterDeviceType::Ramp, t8), nullptr);
}

TEST(RasterDevices, TextureFormatsFollowTheScreen)
{
    auto f565 = raster_texture_formats(RasterDeviceType::Hardware, PixelLayout::RGB565);
    ASSERT_EQ(f565.size(), 1u);
    EXPECT_EQ(f565[0].flags, PF_RGB);
    EXPECT_EQ(f565[0].red_mask, 0xF800u);
    auto f555 = raster_texture_formats(RasterDeviceType::Rgb, PixelLayout::RGB555);
    EXPECT_EQ(f555[0].green_mask, 0x03E0u);
    EXPECT_EQ(f555[0].layout, PixelLayout::RGB555);
    auto f8 = raster_texture_formats(RasterDeviceType::Ramp, PixelLayout::Indexed8);
    EXPECT_TRUE(f8[0].flags & PF_PALETTEINDEXED8);
    EXPECT_EQ(f8[0].bits, 8u);
    PixelLayout l;
    EXPECT_TRUE(raster_layout_of(16, 0x7C00, 0x03E0, 0x001F, l));
    EXPECT_EQ(l, PixelLayout::RGB555);
    EXPECT_FALSE(raster_layout_of(16, 0x0F00, 0x00F0, 0x000F, l));
}

TEST(RasterGeometry, ViewportClipWindowMapsOntoTheViewportRectangle)
{
    // The window the 3D library sets up: x from -1 to 1, y from 0.75 down to
    // -0.75 (a 4:3 screen), here on a 32 x 24 target.
    Target t(32, 24);
    RasterViewport vp;
    vp.width = 32;
    vp.height = 24;
    vp.clip_x = -1.0f;
    vp.clip_y = 0.75f;
    vp.clip_width = 2.0f;
    vp.clip_height = 1.5f;
    ASSERT_EQ(t.dev->set_viewport(vp), RS_OK);
    float m[16];
    perspective(m, 1.0f, 100.0f);
    t.dev->set_transform(TS_PROJECTION, m);
    // At depth 10 the window spans x -10..10 and y -7.5..7.5: a square from
    // (0, 0) to (5, 3.75) covers the quarter right of and above the centre.
    RasterLVertex v[4] = {lv(0, 3.75f, 10), lv(5, 3.75f, 10), lv(5, 0, 10), lv(0, 0, 10)};
    ASSERT_EQ(t.dev->draw_primitive(PT_TRIANGLEFAN, VT_LVERTEX, v, 4, 0), RS_OK);
    EXPECT_EQ(t.rgb(16, 6), 0xFFFFFFu);
    EXPECT_EQ(t.rgb(23, 11), 0xFFFFFFu);
    EXPECT_EQ(t.rgb(15, 8), 0u);
    EXPECT_EQ(t.rgb(24, 8), 0u);
    EXPECT_EQ(t.rgb(20, 5), 0u);
    EXPECT_EQ(t.rgb(20, 12), 0u);
}

TEST(RasterGeometry, RampDeviceDrawsIndexedTexturesWithTheScreenPaletteAndKey254)
{
    Target t(4, 2, PixelLayout::Indexed8, RasterDeviceType::Ramp);
    std::uint32_t pal[256] = {};
    for (int i = 0; i < 256; ++i)
        pal[i] = static_cast<std::uint32_t>(i) << 16; // a red ramp
    t.dev->set_palette(pal, 0, 256);
    std::vector<std::uint8_t> texels = {200, 254};
    RasterTexture d;
    d.pixels = texels.data();
    d.width = 2;
    d.height = 1;
    d.pitch = 2;
    d.layout = PixelLayout::Indexed8;
    d.has_key = true;
    d.key = 254;
    t.dev->set_render_state(RS_TEXTUREHANDLE, t.dev->create_texture(d));
    t.dev->set_render_state(RS_COLORKEYENABLE, 1);
    RasterTLVertex q[4] = {tl(0, 0, 0xFFFFFFFF, 0.5f, 0, 0), tl(4, 0, 0xFFFFFFFF, 0.5f, 1, 0),
                           tl(4, 2, 0xFFFFFFFF, 0.5f, 1, 1), tl(0, 2, 0xFFFFFFFF, 0.5f, 0, 1)};
    // Decal copies the index itself; modulate goes through the colour and
    // finds the nearest entry again.
    t.dev->set_render_state(RS_TEXTUREMAPBLEND, TBLEND_DECAL);
    ASSERT_EQ(t.dev->draw_primitive(PT_TRIANGLEFAN, VT_TLVERTEX, q, 4, 0), RS_OK);
    EXPECT_EQ(t.raw(1, 1), 200u);
    EXPECT_EQ(t.raw(3, 1), 0u) << "the key index leaves the pixel alone";
    EXPECT_EQ(t.zat(3, 1), 0xFFFF);
    t.dev->clear(CLEAR_ZBUFFER);
    t.dev->set_render_state(RS_TEXTUREMAPBLEND, TBLEND_MODULATE);
    ASSERT_EQ(t.dev->draw_primitive(PT_TRIANGLEFAN, VT_TLVERTEX, q, 4, 0), RS_OK);
    EXPECT_NEAR(static_cast<int>(t.raw(1, 1)), 200, 6);
    EXPECT_EQ(t.raw(3, 1), 0u);
}
