// The sky: the hardware renderer's dome around the camera and its fog
// choice, and the software renderer's sky picture blitted behind the scene.
#include "game/gfx_sky.h"
#include "game/skelet2d.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/process.h"
#include "tests/game/effects_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace
{
class Sky : public Effects
{
  protected:
    Sky() { m_tap = true; }
    void SetUp() override
    {
        Effects::SetUp();
        const std::filesystem::path demo(RARA_DEMO_DIR);
        for (const char* f : {"SKYDOME.MSH", "SKY.tga", "RW_SKYHI.pcx"})
            std::filesystem::copy_file(demo / f, f);
        add_anim("SKY", {{"SKYDOME.MSH", "SKY.pcx"}});
        g_fog = 0;
        g_moving_sky = t_moving_sky{}; // an earlier test's sky is no picture of this one
        m_focus = skelet2d_get_renderfocus();
        m_screen_res = g_screen_res;
        m_background = g_background;
        std::memcpy(m_sky_name, g_track_info[0].m_pcx[TRACK_PCX_SKY_HI], TRACK_NAME_SIZE);
    }
    void TearDown() override
    {
        if (g_moving_sky.m_surface) exit_moving_sky();
        g_moving_sky = t_moving_sky{};
        g_fog = 0;
        skelet2d_set_renderfocus(m_focus == FOCUS_BUFFER_SCREEN ? 1 : 0);
        g_screen_res = m_screen_res;
        g_background = m_background;
        std::memcpy(g_track_info[0].m_pcx[TRACK_PCX_SKY_HI], m_sky_name, TRACK_NAME_SIZE);
        Effects::TearDown();
    }
    int m_focus = 0, m_screen_res = 0, m_background = 0;
    char m_sky_name[TRACK_NAME_SIZE] = {};
};

TEST_F(Sky, TheDomeIsDrawnAroundTheCameraWhereverItIs)
{
    init_bkg();
    c_camera& cam = cameras[g_camera_slots[0]];
    for (const D3DVECTOR at : {D3DVECTOR{0.0f, 25.0f, -40.0f}, D3DVECTOR{3000.0f, 60.0f, 9000.0f}})
    {
        cam.m_position = at;
        draw_tap::draws().clear();
        update_bkg();
        ASSERT_FALSE(draw_tap::draws().empty());
        for (const draw_tap::t_draw& d : draw_tap::draws())
        {
            EXPECT_FLOAT_EQ(d.world_x(), at.x);
            EXPECT_FLOAT_EQ(d.world_y(), at.y);
            EXPECT_FLOAT_EQ(d.world_z(), at.z);
            // Scaled (10, 4, 10), never turned.
            EXPECT_FLOAT_EQ(d.world[0], 10.0f);
            EXPECT_FLOAT_EQ(d.world[5], 4.0f);
            EXPECT_FLOAT_EQ(d.world[10], 10.0f);
            EXPECT_FLOAT_EQ(d.world[2], 0.0f);
            EXPECT_FLOAT_EQ(d.world[8], 0.0f);
        }
    }
}

// Each start of a race draws one random number for its weather: fog with
// FOG 1 or 2 when it is odd, never with FOG 0.
TEST_F(Sky, FogComesInSomeRacesOnlyAndNeverWithoutTheOption)
{
    for (int fog : {0, 1, 2})
    {
        int foggy = 0;
        constexpr int races = 16;
        for (unsigned seed = 1; seed <= races; ++seed)
        {
            g_fog = fog;
            plat::srand(seed);
            const bool odd = (plat::rand() & 1) != 0;
            plat::srand(seed);
            init_bkg();
            EXPECT_EQ(d3d_device.m_fog_enable, fog != 0 && odd ? 1 : 0)
                << "FOG " << fog << " seed " << seed;
            foggy += d3d_device.m_fog_enable;
            d3d_device.set_fog(0);
            obj3d_delete(g_sky_object);
        }
        if (fog == 0)
            EXPECT_EQ(foggy, 0);
        else
        {
            EXPECT_GT(foggy, 0) << "FOG " << fog;
            EXPECT_LT(foggy, races) << "FOG " << fog;
        }
    }
}

// A test picture whose every pixel tells where it lies: x in the low ten
// bits, the row's low five bits above them.
std::uint16_t sky_pixel(int x, int y)
{
    return static_cast<std::uint16_t>(x | (y & 31) << 10);
}

std::uint16_t back_pixel(int x, int y)
{
    plat::Surface* s = focus_surface(FOCUS_BACK_SCREEN);
    int pitch = 0;
    auto* bits = static_cast<unsigned char*>(lock_surface(s, &pitch));
    std::uint16_t p = 0;
    std::memcpy(&p, bits + y * pitch + x * 2, 2);
    unlock_surface(s, bits);
    return p;
}

// The software renderer's sky: the picture's band from the scroll position
// on fills the top of the screen, wrapping round to its start with a second
// blit when the view passes its right edge.
TEST_F(Sky, TheSkyPictureIsBlittedFromTheScrollAndWrapsRound)
{
    g_hardware_3d = 0;
    g_background = 0;
    g_screen_res = 1;
    g_etappe = 0;
    std::snprintf(g_track_info[0].m_pcx[TRACK_PCX_SKY_HI], TRACK_NAME_SIZE, "%s", "RW_SKYHI");
    skelet2d_set_renderfocus(0);
    init_moving_sky();
    t_moving_sky& s = g_moving_sky;
    ASSERT_EQ(s.m_initialised, 1);
    ASSERT_EQ(s.m_width, 1024);
    ASSERT_EQ(s.m_band_height, 320);
    {
        int pitch = 0;
        auto* bits = static_cast<unsigned char*>(lock_surface(s.m_surface, &pitch));
        for (int y = 0; y < s.m_height; ++y)
            for (int x = 0; x < s.m_width; ++x)
            {
                const std::uint16_t p = sky_pixel(x, y);
                std::memcpy(bits + y * pitch + x * 2, &p, 2);
            }
        unlock_surface(s.m_surface, bits);
    }
    struct Case
    {
        float heading;
        int scroll; // trunc(-512 x (heading + 1)), wrapped into the picture
    };
    for (const Case c : {Case{0.5f, 256}, Case{-0.5f, 768}, Case{1.0f, 0}})
    {
        set_moving_sky_heading(c.heading);
        fill_surface(focus_surface(FOCUS_BACK_SCREEN), 0xFFFF);
        draw_moving_sky();
        int wrong = 0;
        for (int y = 0; y < 480; y += 7)
            for (int x = 0; x < 640; ++x)
            {
                const std::uint16_t want =
                    y < s.m_band_height ? sky_pixel((x + c.scroll) % s.m_width, y) : 0xFFFF;
                if (back_pixel(x, y) != want && wrong++ < 3)
                    ADD_FAILURE() << "heading " << c.heading << " at " << x << ", " << y << ": "
                                  << back_pixel(x, y) << " not " << want;
            }
        EXPECT_EQ(wrong, 0) << "heading " << c.heading;
    }
}
} // namespace
