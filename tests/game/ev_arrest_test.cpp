// The arrest and game-over sequences on the demo race: an arrest shows its
// message from the arrest camera and hands the race back after 4 s; the third
// arrest turns into the game over in the same frame, circling a camera that
// stays a real view; a wrecked car smokes every 200 ms, and no key ends the
// game over during its first second.
#include "engine/cam_main.h"
#include "game/cm_main.h"
#include "game/ev_arrest.h"
#include "game/ev_main.h"
#include "game/gfx_dash.h"
#include "game/gfx_wolk.h"
#include "game/plr_state.h"
#include "platform/core/clock.h"
#include "platform/core/keys.h"
#include "tests/common/death.h"
#include "tests/game/race_fixture.h"

#include <cmath>

namespace
{
class Sequences : public RaceTest
{
  protected:
    // In the test's own process: a started race cannot be started again.
    void start()
    {
        start_race();
        g_timer.m_elapsed = 1.0f / 60; // the frame rate the effects see
        g_times_caught = 0;
        g_game_over_reason = -1;
    }
    // One frame of the actions, `ms` later.
    static void step(double ms = 1000.0 / 60)
    {
        plat::clock_advance(ms);
        handle_game_actions();
    }
    static c_camera& slot(int s) { return cameras[g_camera_slots[s]]; }
    static int smoke_puffs()
    {
        int n = 0;
        for (const t_cloud& c : g_clouds)
            n += c.m_active;
        return n;
    }
};

bool finite(const D3DVECTOR& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST_F(Sequences, AnArrestShowsItsMessageAndHandsTheRaceBackAfterFourSeconds)
{
    race_run::in_own_process(
        [&]
        {
            start();
            set_player_camera_mode(3); // inside the car: the body is hidden
            ASSERT_EQ(g_active_camera_slot, CAM_PLAYER);
            for (const int message : {49, 50})
            {
                set_game_state(GS_ARRESTED);
                EXPECT_EQ(g_hud_message, message);
                EXPECT_EQ(g_active_camera_slot, CAM_ANY);
                EXPECT_EQ(car().m_draw, 1) << "the arrested car is seen";
                step(3900);
                EXPECT_EQ(g_game_state, GS_ARRESTED);
                step(150);
                EXPECT_EQ(g_game_state, GS_RACING);
                EXPECT_EQ(g_player_input_on, 1);
                EXPECT_EQ(g_active_camera_slot, CAM_PLAYER);
                EXPECT_EQ(get_player_camera_mode(), 3);
                EXPECT_EQ(car().m_draw, 0);
            }
            EXPECT_EQ(g_times_caught, 2);
        });
}

TEST_F(Sequences, TheThirdArrestEndsInTheGameOverCirclingTheCar)
{
    race_run::in_own_process(
        [&]
        {
            start();
            g_times_caught = 2;
            set_game_state(GS_ARRESTED);
            const int message = g_hud_message;
            handle_game_actions(); // the frame in which the police arrested
            EXPECT_EQ(g_times_caught, 3);
            EXPECT_EQ(g_game_state, GS_GAME_OVER);
            EXPECT_EQ(g_game_over_reason, 2);
            EXPECT_EQ(g_hud_message, message) << "no arrest message the third time";
            EXPECT_EQ(g_active_camera_slot, CAM_ANY);
            // The circle takes the player camera's distance (the arrest view has none).
            const D3DVECTOR behind = slot(CAM_PLAYER).get_position_lock_offset();
            const float radius = std::hypot(behind.x, behind.z);
            ASSERT_GT(radius, 1.0f);
            D3DVECTOR last = slot(CAM_ANY).m_position;
            for (int i = 0; i < 30; ++i)
            {
                step();
                slot(CAM_ANY).update();
                const c_camera& c = slot(CAM_ANY);
                ASSERT_TRUE(finite(c.m_position)) << "frame " << i;
                for (const auto& row : c.m_orientation.m)
                    for (const float m : row)
                        ASSERT_TRUE(std::isfinite(m)) << "frame " << i;
                const D3DVECTOR o = c.get_position_lock_offset();
                EXPECT_NEAR(std::hypot(o.x, o.z), radius, 0.01f * radius);
                EXPECT_NEAR(o.y, behind.y, 0.01f);
                EXPECT_FALSE(c.m_position.x == last.x && c.m_position.z == last.z) << "frame " << i;
                last = c.m_position;
            }
            EXPECT_EQ(smoke_puffs(), 0) << "an arrested car does not smoke";
        });
}

TEST_F(Sequences, AWreckSmokesAndOnlyAKeyAfterTheFirstSecondEndsTheRace)
{
    race_run::in_own_process(
        [&]
        {
            start();
            for (t_cloud& c : g_clouds)
                c.m_active = 0;
            set_damage(99);
            g_game_over_reason = 0;
            set_game_state(GS_GAME_OVER);
            plat::set_key(plat::vk::SPACE, true);
            // 100 ms frames: a cloud (two puffs) at the first poll and then every
            // second frame; Space, held from the start, counts once the second is over.
            int frames = 0;
            for (; g_game_state == GS_GAME_OVER && frames < 30; ++frames)
                step(100);
            plat::set_key(plat::vk::SPACE, false);
            EXPECT_EQ(g_game_state, GS_RACE_OVER);
            EXPECT_EQ(g_game_running, 0);
            EXPECT_EQ(frames, 11) << "polls from 0 to 1000 ms";
            EXPECT_EQ(smoke_puffs(), 2 * 6);
        });
}

TEST_F(Sequences, BadGameOverReasonsAndTextsAreFatal)
{
    race_run::in_own_process(
        [&]
        {
            start();
            EXPECT_FATAL(game_over_start(), "No game over mode set!");
            g_game_over_reason = 1;
            EXPECT_FATAL(game_over_start(), "Illegal game over mode set: 1!");
            t_slide_text text;
            EXPECT_FATAL(slide_text_init(text, "TWENTY CHARACTERS!!!", 14, 0, 1.0f, 1),
                         "String too long for gfx\n Length: 20");
            EXPECT_FATAL(slide_text_update(text), "Text structure not initted yet!");
            EXPECT_FATAL(slide_text_start(text), "Text structure not initted yet!");
        });
}
} // namespace
