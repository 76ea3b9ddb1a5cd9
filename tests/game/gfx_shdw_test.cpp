// The car shadow's depth states: drawn over the road without writing depth,
// and the depth test and write restored for what is drawn after it.
#include "game/gfx_shdw.h"
#include "tests/game/effects_fixture.h"

#include <gtest/gtest.h>

namespace
{
class TappedShadow : public Effects
{
  protected:
    // Set in the constructor, so the choice is already made when gtest calls SetUp.
    TappedShadow() { m_tap = true; }
};

TEST_F(TappedShadow, TheShadowWritesNoDepthAndTheDepthStatesComeBackAfterIt)
{
    init_car_shadow_object();
    main_objects[g_player_object].m_custom_draw = g_car_shadow_object;
    plat::RasterDevice* device = d3d_device.device();
    // Both renderers run on one device, so a state left behind by the hardware pass would also
    // show up in the software pass.
    for (int hardware : {1, 0})
    {
        g_hardware_3d = hardware;
        draw_tap::draws().clear();
        draw_car_shadow(g_player_object);
        ASSERT_FALSE(draw_tap::draws().empty()) << hardware;
        // The list was cleared just before the call, so the last draw belongs to this pass.
        const draw_tap::t_draw& shadow = draw_tap::draws().back();
        if (hardware)
        {
            EXPECT_EQ(shadow.z_write, 0u);
            EXPECT_EQ(shadow.z_func, plat::CMP_ALWAYS);
        }
        else
            EXPECT_EQ(shadow.z_bias, 16u) << "drawn nearer than the road";
        EXPECT_EQ(shadow.src_blend, plat::BLEND_SRCALPHA) << hardware;
        EXPECT_EQ(shadow.dest_blend, plat::BLEND_INVSRCALPHA) << hardware;
        // The hardware pass changes depth write and compare, the software pass sets a bias of 16.
        // After either, all three must be back at 1, less-or-equal and 0, or later objects would
        // be depth tested wrongly.
        EXPECT_EQ(device->render_state(plat::RS_ZWRITEENABLE), 1u) << hardware;
        EXPECT_EQ(device->render_state(plat::RS_ZFUNC), plat::CMP_LESSEQUAL) << hardware;
        EXPECT_EQ(device->render_state(plat::RS_ZBIAS), 0u) << hardware;
    }
    exit_car_shadow();
}
} // namespace
