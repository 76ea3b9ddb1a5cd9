// What the player sees of an arrest and of the game over on the demo race:
// the arrest camera stands behind the police car that caught the car (or over
// the road ahead when no police car chases it), and the game over's upper
// text says why the race ended, the wreck's text or the arrest's.
#include "engine/cam_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_main.h"
#include "game/ai_fsm.h"
#include "game/cm_main.h"
#include "game/ev_arrest.h"
#include "game/ev_main.h"
#include "game/gfx_asci.h"
#include "game/gfx_2d.h"
#include "game/lan_main.h"
#include "game/plr_state.h"
#include "libraries/dxdraw/ascii.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/clock.h"
#include "platform/core/keys.h"
#include "tests/game/race_fixture.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
class ArrestView : public RaceTest
{
  protected:
    void start()
    {
        start_race();
        lan_load_texts(); // the game's start reads them before the race
        g_timer.m_elapsed = 1.0f / 60;
        g_times_caught = 0;
        g_game_over_reason = -1;
    }
    static c_camera& slot(int s) { return cameras[g_camera_slots[s]]; }
    static D3DVECTOR position_of(int object)
    {
        return _d3d_objects[main_objects[object].m_object3d].m_position;
    }
    static void expect_at(const D3DVECTOR& a, const D3DVECTOR& b)
    {
        EXPECT_NEAR(a.x, b.x, 0.01f);
        EXPECT_NEAR(a.y, b.y, 0.01f);
        EXPECT_NEAR(a.z, b.z, 0.01f);
    }
    // The first and last screen columns that the rows [y, y + h) show drawn
    // on a cleared render focus.
    static std::pair<int, int> drawn_columns(int y, int h)
    {
        plat::Surface* s = focus_surface(skelet2d_get_renderfocus());
        const int bytes = static_cast<int>(s->format().bit_count + 7) / 8;
        int first = s->width(), last = -1;
        for (int row = y; row < y + h && row < s->height(); ++row)
            for (int x = 0; x < s->width(); ++x)
            {
                const std::uint8_t* p = s->bits() + row * s->pitch() + x * bytes;
                bool set = false;
                for (int b = 0; b < bytes; ++b)
                    set = set || p[b] != 0;
                if (!set) continue;
                first = std::min(first, x);
                last = std::max(last, x);
            }
        return {first, last};
    }
    // Two seconds of the game over for `reason`, the screen cleared before
    // each frame: the upper text has slid in and rests; its drawn columns.
    static std::pair<int, int> upper_text_after_two_seconds(int reason)
    {
        g_game_over_reason = reason;
        set_game_state(GS_GAME_OVER);
        std::pair<int, int> columns;
        for (int frame = 0; frame < 120; ++frame)
        {
            fill_surface(focus_surface(skelet2d_get_renderfocus()), 0);
            plat::clock_advance(1000.0 / 60);
            handle_game_actions();
            columns = drawn_columns(xvga_yres / 4, get_font(14)->largest_height);
        }
        // A key ends it; the next game over starts afresh.
        plat::set_key(plat::vk::SPACE, true);
        plat::clock_advance(1000.0 / 60);
        handle_game_actions();
        plat::set_key(plat::vk::SPACE, false);
        EXPECT_EQ(g_game_state, GS_RACE_OVER);
        return columns;
    }
};

TEST_F(ArrestView, TheArrestCameraLooksPastThePoliceCarAtTheCaughtCar)
{
    race_run::in_own_process(
        [&]
        {
            start();
            const D3DVECTOR car = position_of(g_player_object);
            // No police car chases the player: over the road's next chunk.
            set_arrest_camera();
            const int n = g_road.m_chunks.m_size;
            D3DVECTOR ahead =
                g_chunks[g_road.m_chunks[(main_objects[g_player_object].m_chunk + 1) % n]]
                    .m_position;
            ahead.y += 20;
            expect_at(slot(CAM_ANY).m_position, ahead);
            EXPECT_EQ(g_active_camera_slot, CAM_ANY);
            EXPECT_EQ(slot(CAM_ANY).m_target_lock_object, main_objects[g_player_object].m_object3d);
            expect_at(slot(CAM_ANY).get_target_lock_offset(), {0, 20, 0});
            // A racer's car stands in for the police car that made the arrest.
            const int cop = g_fsm_table[0].m_object;
            ASSERT_GE(cop, 0);
            t_fsm_row& row = g_fsm_table[FSM_FIRST_POLICE_ROW];
            row.m_object = cop;
            row.m_target = g_player_object;
            row.m_state = AI_STATE_ARREST;
            const D3DVECTOR c = position_of(cop);
            const float dx = c.x - car.x, dy = c.y - car.y, dz = c.z - car.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            ASSERT_GT(d, 1.0f);
            change_active_camera(CAM_PLAYER);
            set_arrest_camera();
            expect_at(slot(CAM_ANY).m_position,
                      {c.x + 40 * dx / d, c.y + 40 * dy / d + 30, c.z + 40 * dz / d});
            EXPECT_EQ(g_active_camera_slot, CAM_ANY);
            row.m_object = -1;
        });
}

TEST_F(ArrestView, TheGameOverSaysWhetherTheCarWasWreckedOrArrested)
{
    race_run::in_own_process(
        [&]
        {
            start();
            select_ascii_set(get_font(14));
            const int wrecked = ascii_text_width(g_language_texts[40]);
            const int arrested = ascii_text_width(g_language_texts[42]);
            ASSERT_GT(std::abs(wrecked - arrested), 16)
                << g_language_texts[40] << " / " << g_language_texts[42];
            for (const auto& [reason, width] : {std::pair{0, wrecked}, std::pair{2, arrested}})
            {
                SCOPED_TRACE(reason);
                const auto [first, last] = upper_text_after_two_seconds(reason);
                ASSERT_GE(last, first) << "the upper text is on the screen";
                // Centred, and as wide as its text less the glyphs' own margins.
                const int x = (xvga_xres - width) / 2;
                EXPECT_GE(first, x);
                EXPECT_LT(last, x + width);
                EXPECT_GT(last - first + 1, width * 85 / 100);
                EXPECT_NEAR((first + last) / 2, xvga_xres / 2, 16);
            }
        });
}
} // namespace
