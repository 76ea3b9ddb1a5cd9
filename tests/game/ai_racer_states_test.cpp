// The computer racers of the demo race through their own handler: a racer
// stuck on the road backs out and races on, a finished one spins to a halt
// without throttle, the developer freeze holds them, and the race's set-up
// of the state-machine rows starts every racer afresh.
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "game/ai_fsm.h"
#include "game/ai_map.h"
#include "game/ai_racer.h"
#include "game/ai_rank.h"
#include "game/ai_cops.h"
#include "game/ai_main.h"
#include "tests/common/death.h"
#include "tests/game/race_fixture.h"

#include <algorithm>
#include <cmath>

namespace
{
class RacerStates : public RaceTest
{
  protected:
    static constexpr float dt = 1.0f / 60;
    void start()
    {
        start_race();
        g_ai_frozen = 0; // the racers drive
        g_timer.m_elapsed = dt;
    }
    static c_obj_main& racer(int i) { return main_objects[g_fsm_table[i].m_object]; }
    static float heading_of(int i) { return _d3d_objects[racer(i).m_object3d].m_rotation[1]; }
};

// A racer that counts as stuck while it still rolls forward (pushed along,
// say) brakes first: the reverse time counts only below 2 m/s.
class StuckRacer : public RacerStates, public testing::WithParamInterface<float>
{
};

TEST_P(StuckRacer, BacksOutForTwoAndAHalfSecondsAndRacesOn)
{
    race_run::in_own_process(
        [&]
        {
            start();
            t_fsm_row& r = g_fsm_table[0];
            ASSERT_EQ(r.m_state, AI_STATE_RACER_DRIVE);
            r.m_stuck_timer = 2.5f; // as if it had found no new chunk for 2.5 s
            racer(0).m_velocity[2] = GetParam();
            frame(dt);
            ASSERT_EQ(r.m_state, AI_STATE_REVERSE);
            EXPECT_EQ(r.m_stuck_timer, -3.0f) << "a grace period once it drives again";
            EXPECT_EQ(r.m_reverse_timer, 0);
            EXPECT_EQ(r.m_control.m_throttle, 0);
            EXPECT_GE(r.m_control.m_steering, -49);
            EXPECT_LE(r.m_control.m_steering, 50);
            int frames = 0;
            float slowest = 0, brake = 0;
            for (; r.m_state == AI_STATE_REVERSE && frames < 900; ++frames)
            {
                frame(dt);
                slowest = std::min(slowest, racer(0).m_velocity[2]);
                brake = std::max(brake, r.m_control.m_brake);
            }
            EXPECT_EQ(r.m_state, AI_STATE_RACER_DRIVE);
            // 2.5 s of the reverse timer, counted only while nearly standing.
            EXPECT_GE(frames, 150 + (GetParam() > 2 ? 20 : 0));
            EXPECT_LT(frames, 800);
            EXPECT_LT(slowest, -0.5f) << "it drove backwards";
            EXPECT_EQ(brake, 100);
            EXPECT_GT(r.m_control.m_throttle, 0) << "off again at full throttle";
        });
}

INSTANTIATE_TEST_SUITE_P(Speeds, StuckRacer, testing::Values(0.0f, 15.0f));

TEST_F(RacerStates, AFinishedRacerSpinsToAHaltWithoutThrottle)
{
    race_run::in_own_process(
        [&]
        {
            start();
            t_fsm_row& r = g_fsm_table[1];
            r.m_state = AI_STATE_FINISHED;
            r.m_control.m_steering = 0;
            racer(1).m_velocity[2] = 25;
            const float start_heading = heading_of(1);
            int full_lock = -1;
            for (int i = 0; i < 600; ++i)
            {
                frame(dt);
                ASSERT_EQ(r.m_control.m_throttle, 0) << i;
                ASSERT_EQ(r.m_control.m_handbrake, 1) << i;
                ASSERT_EQ(r.m_state, AI_STATE_FINISHED) << "it stays finished";
                if (full_lock < 0 && r.m_control.m_steering >= 100) full_lock = i;
            }
            // 75 per second from the wheels straight: 4/3 s to full lock.
            EXPECT_NEAR(full_lock, 100 / 75.0f / dt, 2);
            EXPECT_LT(std::fabs(racer(1).m_velocity[2]), 1.0f) << "it has come to a halt";
            EXPECT_GT(std::fabs(std::remainder(heading_of(1) - start_heading, 4096.0f)), 256)
                << "turned as it slid";
        });
}

// A finished racer at rest leaves the road (off, and out of its waypoint's
// list) as soon as the player cannot see it, and after half a minute at
// rest in sight: the field is not left across the lanes past the line.
TEST_F(RacerStates, AFinishedRacerAtRestLeavesTheRoadOutOfSightOrAfterHalfAMinute)
{
    race_run::in_own_process(
        [&]
        {
            start();
            const c_obj_main& player = main_objects[g_player_object];
            const c_3dobject& p = _d3d_objects[player.m_object3d];
            const float h = p.m_rotation[1] * 2 * 3.14159265f / 4096;
            // Racer 1 ten metres behind the player's car, racer 2 ten ahead.
            for (int i : {1, 2})
            {
                const float along = i == 1 ? -100.0f : 100.0f;
                D3DVECTOR& at = _d3d_objects[racer(i).m_object3d].m_position;
                at.x = p.m_position.x - along * std::sin(h);
                at.z = p.m_position.z + along * std::cos(h);
                racer(i).m_chunk = player.m_chunk;
                g_fsm_table[i].m_state = AI_STATE_FINISHED;
            }
            auto at_rest_frames = [&](int n)
            {
                for (int f = 0; f < n; ++f)
                    for (int i : {1, 2})
                        if (racer(i).m_active)
                        {
                            racer(i).m_velocity[2] = 0;
                            ai_racer_handler(g_fsm_table[i].m_object);
                        }
            };
            auto listed = [&](int i)
            {
                const c_waypoint& w = g_driver_map[racer(i).m_obstacle_waypoint];
                for (int k = 0; k < w.m_obstacle_count; ++k)
                    if (w.get_obstacle(k) == g_fsm_table[i].m_object) return true;
                return false;
            };
            ASSERT_TRUE(listed(1));
            at_rest_frames(1);
            EXPECT_EQ(racer(1).m_active, 0) << "behind the player, out of sight";
            EXPECT_FALSE(listed(1));
            EXPECT_EQ(racer(2).m_active, 1);
            at_rest_frames(static_cast<int>(29 / dt));
            EXPECT_EQ(racer(2).m_active, 1) << "in sight, not yet half a minute at rest";
            at_rest_frames(static_cast<int>(2 / dt));
            EXPECT_EQ(racer(2).m_active, 0);
            EXPECT_EQ(g_fsm_table[2].m_state, AI_STATE_FINISHED) << "it stays finished";
        });
}

TEST_F(RacerStates, TheHandlerStepsTheRowUnlessFrozenAndRunsTheBoosts)
{
    race_run::in_own_process(
        [&]
        {
            start();
            const int car = g_fsm_table[2].m_object;
            t_fsm_row& r = g_fsm_table[2];
            // Frozen: no step, the car coasts down by 2 dt of its speeds.
            g_ai_frozen = 1;
            r.m_stuck_timer = 2.5f;
            c_obj_main& m = main_objects[car];
            m.m_velocity[2] = 10, m.m_velocity[0] = 2, m.m_angular_velocity[1] = 1;
            // A boost due at the racer's progress in percent now.
            r.m_boosts[0] = {
                ai_state_of(car).m_progress * 100 / (g_road.m_chunks.m_size * g_nr_laps), 3};
            const float divisor = r.m_control.m_corner_divisor;
            ai_racer_handler(car);
            EXPECT_EQ(r.m_state, AI_STATE_RACER_DRIVE);
            EXPECT_FLOAT_EQ(m.m_velocity[2], 10 * (1 - 2 * dt));
            EXPECT_FLOAT_EQ(m.m_velocity[0], 2 * (1 - 2 * dt));
            EXPECT_FLOAT_EQ(m.m_angular_velocity[1], 1 * (1 - 2 * dt));
            EXPECT_EQ(r.m_active_boost, 0) << "the boosts run frozen too";
            EXPECT_FLOAT_EQ(r.m_control.m_corner_divisor, divisor + 3);
            // Driving: the state machine takes its step.
            g_ai_frozen = 0;
            ai_racer_handler(car);
            EXPECT_EQ(r.m_state, AI_STATE_REVERSE);
            // A car that drives no racer row.
            EXPECT_FATAL(ai_racer_handler(g_player_object),
                         "Given racer object is not active in Finite State Machine table\n");
        });
}

TEST_F(RacerStates, TheRaceSetUpStartsEveryRowAfresh)
{
    race_run::in_own_process(
        [&]
        {
            start();
            float divisor[FSM_RACER_ROWS], limit[FSM_RACER_ROWS];
            int flags[FSM_RACER_ROWS];
            for (int i = 0; i < FSM_RACER_ROWS; ++i)
            {
                const t_fsm_row& r = g_fsm_table[i];
                divisor[i] = r.m_control.m_corner_divisor;
                flags[i] = r.m_type_flags;
                limit[i] = r.m_tracker.m_speed_limit;
                ASSERT_GT(divisor[i], 0) << i;
                ASSERT_GT(limit[i], 0) << "the limit of its section from the start" << i;
            }
            // A race's worth of changes.
            for (int i = 0; i < FSM_ROWS; ++i)
            {
                t_fsm_row& r = g_fsm_table[i];
                if (i >= FSM_FIRST_POLICE_ROW) r.m_object = g_player_object;
                r.m_state = i < FSM_FIRST_POLICE_ROW ? AI_STATE_ARRESTED : AI_STATE_PURSUE;
                r.m_target = g_player_object;
                r.m_stuck_timer = 5;
                r.m_laps = 2;
                r.m_control.m_throttle = 80;
                r.m_control.m_corner_divisor += 9;
                r.m_tracker.m_previous_chunk = 3;
                r.m_tracker.m_current_chunk = 7;
                r.m_tracker.m_speed_limit = 0;
            }
            g_racer_transitions[0] = t_fsm_transition{};
            g_police_transitions[0] = t_fsm_transition{};
            const int racer_car = g_fsm_table[0].m_object;
            ASSERT_GE(wmap_get_walker(racer_car, 0, 0, 0, 0), 0);
            ai_init_race();
            for (int i = 0; i < FSM_RACER_ROWS; ++i)
            {
                SCOPED_TRACE(i);
                const t_fsm_row& r = g_fsm_table[i];
                EXPECT_EQ(r.m_state, AI_STATE_RACER_DRIVE);
                EXPECT_EQ(r.m_target, -1);
                EXPECT_EQ(r.m_stuck_timer, -10);
                EXPECT_EQ(r.m_laps, 0);
                EXPECT_EQ(r.m_control.m_throttle, 0);
                EXPECT_EQ(r.m_control.m_corner_divisor, divisor[i]) << "read again, not added";
                EXPECT_EQ(r.m_type_flags, flags[i]);
                EXPECT_EQ(r.m_tracker.m_current_chunk, racer(i).m_chunk);
                EXPECT_EQ(r.m_tracker.m_previous_chunk, -1);
                EXPECT_EQ(r.m_tracker.m_speed_limit, limit[i]);
            }
            for (int i = FSM_FIRST_POLICE_ROW; i < FSM_ROWS; ++i)
            {
                SCOPED_TRACE(i);
                EXPECT_EQ(g_fsm_table[i].m_object, -1);
                EXPECT_EQ(g_fsm_table[i].m_control.m_throttle, 0);
                EXPECT_EQ(g_fsm_table[i].m_tracker.m_current_chunk, g_player_chunk);
            }
            EXPECT_EQ(g_racer_transitions[0].m_from, 0);
            EXPECT_EQ(g_police_transitions[0].m_from, AI_STATE_PURSUE);
            EXPECT_EQ(wmap_find_walker(racer_car), -1);
            for (int car : g_roadblock_cars)
            {
                ASSERT_GE(car, 0);
                EXPECT_EQ(main_objects[car].m_active, 0);
            }
        });
}
} // namespace
