// The finish flag's wave as drawn: the cloth's depth at each grid point
// follows the sine table, shifted along by the phase every frame.
#include "game/gfx_flag.h"
#include "tests/game/effects_fixture.h"

#include <gtest/gtest.h>

namespace
{
class TappedFlag : public Effects
{
  protected:
    TappedFlag() { m_tap = true; }
};

// The ten bands drawn in one frame, as strips of the cloth.
std::vector<draw_tap::t_draw> one_frame()
{
    draw_tap::draws().clear();
    draw_finish_flag();
    return draw_tap::draws();
}

TEST_F(TappedFlag, TheWaveTravelsAlongTheClothByThePhaseEachFrame)
{
    g_timer.m_elapsed = 1.0f / 60.0f; // a wave of 120 frames: the table steps 34 a frame
    init_finish_flag();
    set_finish_flag_visible(1);
    g_gfx_finish_flag = 1;
    const int step = nb_table_entries / g_finish_flag.m_period;
    ASSERT_EQ(step, 34);
    for (int phase = 0; phase < 40; ++phase)
    {
        const std::vector<draw_tap::t_draw> bands = one_frame();
        if (phase != 0 && phase != 1 && phase != 39) continue;
        ASSERT_EQ(bands.size(), static_cast<size_t>(FLAG_BANDS));
        for (int b = 0; b < FLAG_BANDS; ++b)
        {
            ASSERT_EQ(bands[b].primitive, plat::PT_TRIANGLESTRIP);
            ASSERT_EQ(bands[b].lit.size(), static_cast<size_t>(FLAG_BAND_VERTICES));
            for (int d = 0; d < FLAG_COLUMNS; ++d)
            {
                const int k = b * 64 + d * 128 + step * phase;
                EXPECT_NEAR(bands[b].lit[2 * d].z, 100.0f + 10.0f * table_sin(k & table_mask),
                            1e-4f)
                    << "phase " << phase << " band " << b << " column " << d;
                EXPECT_NEAR(bands[b].lit[2 * d + 1].z,
                            100.0f + 10.0f * table_sin((k + 64) & table_mask), 1e-4f)
                    << "phase " << phase << " band " << b << " column " << d;
            }
        }
    }
}
} // namespace
