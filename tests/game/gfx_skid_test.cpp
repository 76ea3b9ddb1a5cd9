// Skid marks as drawn: the blend that lets a larger alpha show more of the
// road below.
#include "game/gfx_skid.h"
#include "tests/game/effects_fixture.h"

#include <gtest/gtest.h>

namespace
{
class TappedSkidMarks : public Effects
{
  protected:
    TappedSkidMarks() { m_tap = true; }
};

TEST_F(TappedSkidMarks, BothStripsAreBlendedSourceByInverseAlphaOverTheRoadByAlpha)
{
    g_gfx_skidmarks = 1;
    move_car(150.0f);
    init_skidmarks();
    handle_skidmarks(g_player_object, 4);
    move_car(160.0f);
    handle_skidmarks(g_player_object, 4);
    draw_tap::draws().clear();
    draw_skidmarks();
    const std::vector<draw_tap::t_draw>& d = draw_tap::draws();
    ASSERT_EQ(d.size(), 2u); // strip A and strip B
    for (const draw_tap::t_draw& strip : d)
    {
        EXPECT_EQ(strip.primitive, plat::PT_TRIANGLESTRIP);
        EXPECT_EQ(strip.count, 4u);
        EXPECT_EQ(strip.alpha_blend, 1u);
        EXPECT_EQ(strip.src_blend, plat::BLEND_INVSRCALPHA);
        EXPECT_EQ(strip.dest_blend, plat::BLEND_SRCALPHA);
    }
    EXPECT_EQ(d3d_device.device()->render_state(plat::RS_ALPHABLENDENABLE), 0u);
}
} // namespace
