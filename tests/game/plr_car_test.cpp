// The player's car driven through the keyboard scheme: a test-side driver
// presses the input module's keys to follow the drive map round the demo
// circuit.
#include "engine/rceng_main.h"
#include "engine/rd_main.h"
#include "game/car_drive.h"
#include "game/plr_state.h"
#include "platform/core/keys.h"
#include "game/gfx_wolk.h"
#include "game/plr_drive.h"
#include "game/gm_settings.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"
#include "tests/game/race_fixture.h"

#include <algorithm>
#include <cmath>

namespace
{
class PlayerCar : public RaceTest
{
  protected:
    // In the test's own process: a started race cannot be started again.
    void start()
    {
        start_race();
        g_input_device = INPUT_KEYBOARD;
    }
    static void press(int key, bool down) { plat::set_key(g_input_keys[key], down); }
    // Steers for the middle lane a few chunks ahead and keeps about 70 km/h.
    static void drive_by_keys()
    {
        const c_obj_main& o = car();
        const D3DVECTOR p = rceng_get_waypoint_position(rceng_wrap_chunk(o.m_chunk + 4), 1, 1);
        const int a = car_drive_angle_to_point(g_player_object, p.x, p.y, p.z);
        press(0, a > 30);  // left: the point lies at a larger heading
        press(1, a < -30); // right
        const float v = o.m_velocity[2];
        press(2, v < 19);
        press(3, v > 24);
    }
};

TEST_F(PlayerCar, ATestDriverOnTheKeysCompletesALap)
{
    race_run::in_own_process(
        [&]
        {
            start();
            const int chunks = g_road.m_chunks.m_size;
            g_player_distance = 0;
            float t = 0;
            while (t < 150 && g_player_distance < chunks)
            {
                drive_by_keys();
                frame(1 / 60.0f);
                t += 1 / 60.0f;
                ASSERT_TRUE(std::isfinite(body().m_position.x));
            }
            EXPECT_GE(g_player_distance, chunks) << "after " << t << " s";
            EXPECT_GT(g_player_lights, 0) << "the keyboard scheme switches the lights on";
        });
}

TEST_F(PlayerCar, KeyboardSteeringLimitsAndSnaps)
{
    race_run::in_own_process(
        [&]
        {
            start();
            car().m_velocity[2] = 30;
            g_player_steer = 20;
            press(0, true);
            plr_input_keyboard(g_player_object);
            EXPECT_EQ(g_player_steer, 0.0f) << "left while steering right snaps to 0 first";
            for (int i = 0; i < 200; ++i)
                plr_input_keyboard(g_player_object);
            EXPECT_FLOAT_EQ(g_player_steer, -50.0f) << "at 30 m/s the limit is 50";
            car().m_velocity[2] = 10;
            for (int i = 0; i < 200; ++i)
                plr_input_keyboard(g_player_object);
            EXPECT_FLOAT_EQ(g_player_steer, -80.0f) << "at 10 m/s it is 80";
            press(0, false);
        });
}

TEST_F(PlayerCar, TheBrakeGrowsAtAnyFrameRate)
{
    race_run::in_own_process(
        [&]
        {
            start();
            // 320 per second is below one whole step per frame above 320 frames per
            // second; 40 per second (the joystick's) already at 60.
            g_timer.m_elapsed = 0.002f;
            press(3, true);
            for (int i = 0; i < 50; ++i)
                plr_input_keyboard(g_player_object);
            EXPECT_NEAR(g_player_brake, 32, 1);
            press(3, false);
            plr_input_keyboard(g_player_object);
            EXPECT_EQ(g_player_brake, 0);
        });
}

// At 60 frames a second the keyboard's brake grows by whole steps of 320 x dt:
// 5, 10, 15, ... (a pedal kept as a float would give 16 on the third frame).
TEST_F(PlayerCar, TheKeyboardBrakeGrowsInWholeSteps)
{
    race_run::in_own_process(
        [&]
        {
            start();
            g_timer.m_elapsed = 1 / 60.0f;
            press(3, true);
            for (int frame = 1; frame <= 20; ++frame)
            {
                plr_input_keyboard(g_player_object);
                EXPECT_EQ(g_player_brake, std::min(100, 5 * frame)) << "frame " << frame;
            }
            press(3, false);
            plr_input_keyboard(g_player_object);
            EXPECT_EQ(g_player_brake, 0);
        });
}

// Held, the turbo spends one unit of its reserve every 100 ms and drives the
// boost; an empty reserve drives none.
TEST_F(PlayerCar, TheTurboSpendsItsReserveEveryTenthOfASecond)
{
    race_run::in_own_process(
        [&]
        {
            start();
            set_turbo(2);
            plat::clock_advance(200);
            plr_turbo(g_player_object, 1);
            EXPECT_EQ(get_turbo(), 1);
            EXPECT_EQ(g_turbo_active, 1);
            plat::clock_advance(50);
            plr_turbo(g_player_object, 1);
            EXPECT_EQ(get_turbo(), 1) << "within the 100 ms";
            plat::clock_advance(60);
            plr_turbo(g_player_object, 1);
            EXPECT_EQ(get_turbo(), 0);
            plat::clock_advance(110);
            plr_turbo(g_player_object, 1);
            EXPECT_EQ(get_turbo(), 0);
            EXPECT_EQ(g_turbo_active, 0) << "nothing left";
            plr_turbo(g_player_object, 0);
            EXPECT_EQ(g_turbo_active, 0);
        });
}

// A squealing car smokes from both rear wheels: two puffs at each.
TEST_F(PlayerCar, SquealingTyresSmokeAtBothRearWheels)
{
    race_run::in_own_process(
        [&]
        {
            start();
            g_gfx_clouds = 1;
            g_timer.m_elapsed = 1 / 60.0f;
            for (t_cloud& c : g_clouds)
                c.m_active = 0;
            g_tyre_squeal = 5;
            plat::clock_advance(500);
            update_player_tyre_smoke();
            g_tyre_squeal = 0;
            const c_3dobject& b = body();
            const float cx = b.m_world._11, cz = b.m_world._13; // the car's right axis
            int left = 0, right = 0;
            for (const t_cloud& c : g_clouds)
            {
                if (!c.m_active) continue;
                const float side =
                    (c.m_matrix._41 - b.m_position.x) * cx + (c.m_matrix._43 - b.m_position.z) * cz;
                (side > 0 ? right : left) += 1;
            }
            EXPECT_EQ(left, 2);
            EXPECT_EQ(right, 2);
        });
}

// The player starts on the start chunk behind the grid by the race
// position: driving the track's other way on a road that is not British, on
// the right side's lane numbered by the left side's lane count (clamped by
// the engine to the last lane); otherwise on the lane of the position's
// parity.
void expect_start_lane(const c_obj_main& o)
{
    const int start_chunk = rceng_wrap_chunk(g_start_chunk - g_player_race_position);
    EXPECT_EQ(o.m_chunk, start_chunk);
    const c_chunk& c = g_chunks[g_road.m_chunks[start_chunk]];
    const bool other_way = g_direction == 0 && g_british != 1;
    const int side = other_way || (g_direction != 0 && g_british == 1) ? 1 : 0;
    const int lane = other_way ? c.m_left_count : g_player_race_position & 1;
    EXPECT_EQ(o.m_side, side);
    EXPECT_EQ(o.m_obstacle_waypoint, rceng_get_waypoint_index(start_chunk, lane, side));
}

TEST_F(PlayerCar, TheCarStartsOnTheLaneTheTracksOrientationGives)
{
    race_run::in_own_process(
        [&]
        {
            start();
            expect_start_lane(car());
        });
}

TEST_F(PlayerCar, DrivenTheTracksOwnWayTheCarStartsOnTheLaneOfItsPositionsParity)
{
    race_run::in_own_process(
        [&]
        {
            plat::profile_write_string("ETAPPE", "DIRECTION", "1", "game.ini");
            plat::profile_write_string("PLAYER", "position", "3", "game.ini");
            start();
            ASSERT_EQ(g_direction, 1);
            expect_start_lane(car());
        });
}
} // namespace
