// Coverage of the software 3D device: the top-left fill rule with pixel
// centres at integers, culling, and transformed vertices cut to the viewport.
#include "raster_fixture.h"

#include <cmath>

using namespace raster_test;

TEST(RasterFill, RectangleCoversPixelCentresInsideItsEdges)
{
    Target t(8, 5);
    rect(*t.dev, 1, 1, 5, 4, 0xFFFFFFFF);
    EXPECT_EQ(t.coverage(), "........\n"
                            ".####...\n"
                            ".####...\n"
                            ".####...\n"
                            "........\n");
}

TEST(RasterFill, CentresOnTopAndLeftEdgesAreInsideOnRightAndBottomOutside)
{
    Target t(8, 5);
    // Right triangle with its hypotenuse through pixel centres: the hypotenuse
    // is a right edge, so the centres on it stay empty.
    RasterTLVertex v[3] = {tl(0, 0), tl(4, 0), tl(0, 4)};
    ASSERT_EQ(t.dev->draw_primitive(PT_TRIANGLELIST, VT_TLVERTEX, v, 3, 0), RS_OK);
    EXPECT_EQ(t.coverage(), "####....\n"
                            "###.....\n"
                            "##......\n"
                            "#.......\n"
                            "........\n");
}

TEST(RasterFill, FanWithSharedEdgesHitsEveryInsidePixelExactlyOnce)
{
    Target t(32, 32);
    t.dev->set_render_state(RS_ZENABLE, 0);
    t.dev->set_render_state(RS_ALPHABLENDENABLE, 1);
    t.dev->set_render_state(RS_SRCBLEND, BLEND_ONE);
    t.dev->set_render_state(RS_DESTBLEND, BLEND_ONE);
    // A 9-sided fan at fractional positions; shared edges run in all directions.
    const float cx = 15.3f, cy = 16.7f, r = 13.1f;
    constexpr int k = 9;
    std::vector<RasterTLVertex> v;
    v.push_back(tl(cx, cy, 0x010101));
    for (int i = 0; i <= k; ++i)
    {
        const float a = static_cast<float>(i) * 6.2831853f / k + 0.3f;
        v.push_back(tl(cx + r * std::cos(a), cy + r * std::sin(a), 0x010101));
    }
    ASSERT_EQ(t.dev->draw_primitive(PT_TRIANGLEFAN, VT_TLVERTEX, v.data(),
                                    static_cast<std::uint32_t>(v.size()), 0),
              RS_OK);
    int inside = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const std::uint32_t c = t.rgb(x, y);
            ASSERT_TRUE(c == 0 || c == 0x010101) << "pixel " << x << "," << y << " hit twice";
            // Well inside the polygon (distance from the centre below the
            // inscribed radius less a margin) must be covered.
            const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
            if (std::sqrt(dx * dx + dy * dy) < r * std::cos(3.14159265f / k) - 0.5f)
            {
                EXPECT_EQ(c, 0x010101u) << "gap at " << x << "," << y;
                ++inside;
            }
        }
    EXPECT_GT(inside, 300);
}

TEST(RasterFill, CullModeDecidesWhichWindingIsDrawn)
{
    struct Case
    {
        std::uint32_t cull;
        bool clockwise_drawn, counter_drawn;
    } cases[] = {{CULL_CCW, true, false}, {CULL_CW, false, true}, {CULL_NONE, true, true}};
    for (const Case& c : cases)
    {
        Target t(8, 8);
        t.dev->set_render_state(RS_CULLMODE, c.cull);
        // Clockwise as seen on the screen (y grows downwards).
        RasterTLVertex cw[3] = {tl(0, 0), tl(8, 0), tl(0, 8)};
        RasterTLVertex ccw[3] = {tl(8, 8), tl(8, 0), tl(0, 8)};
        t.dev->draw_primitive(PT_TRIANGLELIST, VT_TLVERTEX, cw, 3, 0);
        t.dev->draw_primitive(PT_TRIANGLELIST, VT_TLVERTEX, ccw, 3, 0);
        EXPECT_EQ(t.rgb(1, 1) != 0, c.clockwise_drawn) << "cull " << c.cull;
        EXPECT_EQ(t.rgb(6, 6) != 0, c.counter_drawn) << "cull " << c.cull;
    }
}

TEST(RasterFill, NewDeviceCullsCounterClockwise)
{
    Target t(8, 8);
    auto dev = RasterDevice::create(RasterDeviceType::Rgb, t.dev->target());
    EXPECT_EQ(dev->render_state(RS_CULLMODE), CULL_CCW);
    RasterTLVertex ccw[3] = {tl(8, 8), tl(8, 0), tl(0, 8)};
    ASSERT_EQ(dev->draw_primitive(PT_TRIANGLELIST, VT_TLVERTEX, ccw, 3, 0), RS_OK);
    EXPECT_EQ(t.coverage().find('#'), std::string::npos);
}

TEST(RasterFill, StripsTurnTheirOddTrianglesSoAllFaceTheSameWay)
{
    Target t(8, 4);
    t.dev->set_render_state(RS_CULLMODE, CULL_CCW);
    // A zig-zag of bottom and top points: 4 triangles, every one clockwise
    // once the odd ones are taken in turned order.
    RasterTLVertex z[6] = {tl(0, 4), tl(0, 0), tl(3, 4), tl(3, 0), tl(6, 4), tl(6, 0)};
    ASSERT_EQ(t.dev->draw_primitive(PT_TRIANGLESTRIP, VT_TLVERTEX, z, 6, 0), RS_OK);
    EXPECT_EQ(t.coverage(), "######..\n"
                            "######..\n"
                            "######..\n"
                            "######..\n");
}

TEST(RasterFill, TransformedVerticesAreCutToTheViewport)
{
    Target t(8, 6);
    RasterViewport vp;
    vp.x = 2;
    vp.y = 1;
    vp.width = 4;
    vp.height = 3;
    ASSERT_EQ(t.dev->set_viewport(vp), RS_OK);
    rect(*t.dev, -100, -100, 100, 100, 0xFFFFFFFF);
    EXPECT_EQ(t.coverage(), "........\n"
                            "..####..\n"
                            "..####..\n"
                            "..####..\n"
                            "........\n"
                            "........\n");
}
