// The fog switch of the road triggers on the 3D device: trigger 17 turns it
// off and sets the far, light colour; the hardware sky turns it on again.
#include "engine/obj_main.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/tr_main.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/material.h"
#include "tests/game/game3d_fixture.h"

namespace
{
class Fog : public Game3d
{
  protected:
    void SetUp() override
    {
        Game3d::SetUp();
        main_objects.alloc(2);
        g_player_object = main_objects.get_new();
        init_all_triggers();
    }
    void TearDown() override
    {
        g_player_object = -1;
        Game3d::TearDown();
    }
    static void expect_fog_colour(std::uint32_t rgb)
    {
        EXPECT_EQ(d3d_device.m_fog_color, rgb);
        const D3DMATERIAL& m = material_ptr[fog_material]->m_data;
        EXPECT_FLOAT_EQ(m.ambient.r, static_cast<float>(rgb >> 16) / 255.0f);
        EXPECT_FLOAT_EQ(m.diffuse.b, static_cast<float>(rgb & 0xFF) / 255.0f);
        EXPECT_FLOAT_EQ(d3d_device.m_fog_start, 3.5f);
    }
};

TEST_F(Fog, TriggerSeventeenTurnsTheFogOffAndTheHardwareSkyOn)
{
    d3d_device.set_fog(1);
    g_trigger_table[TRIGGER_FOG_OFF](g_player_object + 1); // not the player: nothing
    EXPECT_EQ(d3d_device.m_fog_enable, 1);
    g_trigger_table[TRIGGER_FOG_OFF](g_player_object);
    EXPECT_EQ(d3d_device.m_fog_enable, 0);
    expect_fog_colour(0xC8C8FF);
    EXPECT_FLOAT_EQ(d3d_device.m_fog_end, 1000.0f);

    g_hardware_3d = 0;
    set_fog_on(); // the software renderer has no fog
    EXPECT_EQ(d3d_device.m_fog_enable, 0);
    g_hardware_3d = 1;
    set_fog_on();
    EXPECT_EQ(d3d_device.m_fog_enable, 1);
    expect_fog_colour(0xB4B4C8);
    // The fog hides what lies beyond 100 m, as it did before it was on.
    EXPECT_FLOAT_EQ(d3d_device.m_fog_end, 1000.0f);
}
} // namespace
